// Well-formed UTF-8 sequences of more than one byte (RFC 3629): the lead
// bytes C2 to F4, continuation bytes 80 to BF, and the narrower second byte
// after E0 (no overlong form), ED (no surrogate), F0 (no overlong form) and
// F4 (nothing above U+10FFFF). It includes nothing of ours, so that every
// folder may use it. The helpers that the vector kernels use are always
// inlined: a copy built for one processor's instructions must never serve
// code built for another's.
#pragma once

#include <cstddef>
#include <cstdint>

inline bool isUtf8Continuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    return byte >= low && byte <= high;
}

// The length of the well-formed sequence at bytes (left bytes there, a lead
// byte of 0x80 or above first): 2 to 4; 0 when it is ill-formed or cut.
inline int wellFormedSequenceLength(const unsigned char* bytes, std::size_t left)
{
    const unsigned lead = bytes[0];
    if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && isUtf8Continuation(bytes[1]) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        return left >= 3 &&
                       isUtf8Continuation(bytes[1], lead == 0xE0 ? 0xA0 : 0x80, lead == 0xED ? 0x9F : 0xBF) &&
                       isUtf8Continuation(bytes[2])
                   ? 3
                   : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return left >= 4 &&
                       isUtf8Continuation(bytes[1], lead == 0xF0 ? 0x90 : 0x80, lead == 0xF4 ? 0x8F : 0xBF) &&
                       isUtf8Continuation(bytes[2]) && isUtf8Continuation(bytes[3])
                   ? 4
                   : 0;
    }
    return 0;
}

// The character of a well-formed sequence of two, three or four bytes.
[[gnu::always_inline]] inline std::uint32_t utf8Of2(const unsigned char* bytes)
{
    return ((bytes[0] & 0x1Fu) << 6) | (bytes[1] & 0x3Fu);
}
[[gnu::always_inline]] inline std::uint32_t utf8Of3(const unsigned char* bytes)
{
    return ((bytes[0] & 0x0Fu) << 12) | ((bytes[1] & 0x3Fu) << 6) | (bytes[2] & 0x3Fu);
}
[[gnu::always_inline]] inline std::uint32_t utf8Of4(const unsigned char* bytes)
{
    return ((bytes[0] & 0x07u) << 18) | ((bytes[1] & 0x3Fu) << 12) | ((bytes[2] & 0x3Fu) << 6) |
           (bytes[3] & 0x3Fu);
}

// The UTF-16 units of a character above U+FFFF.
[[gnu::always_inline]] inline std::uint16_t highSurrogateOf(std::uint32_t code)
{
    return static_cast<std::uint16_t>(0xD800 + ((code - 0x10000) >> 10));
}
[[gnu::always_inline]] inline std::uint16_t lowSurrogateOf(std::uint32_t code)
{
    return static_cast<std::uint16_t>(0xDC00 + (code & 0x3FF));
}
