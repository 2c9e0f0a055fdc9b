// Well-formed UTF-8 sequences of more than one byte (RFC 3629): the lead
// bytes C2 to F4, continuation bytes 80 to BF, and the narrower second byte
// after E0 (no overlong form), ED (no surrogate), F0 (no overlong form) and
// F4 (nothing above U+10FFFF). It includes nothing of ours, so that every
// folder may use it.
#pragma once

#include <cstddef>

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
