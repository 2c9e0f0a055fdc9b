// Number-to-text functions that write into caller buffers.
#pragma once

#include <cstddef>
#include <cstdint>

// Room for the digits of any 64-bit value in any radix, and the NUL.
constexpr int maxDigits = 64;
typedef char DigitBuffer[maxDigits + 1];

// Lower-case digits of value in radix 2..36, NUL-terminated; the digit count,
// or 0 for a radix outside that range (digits is then "").
int formatUnsignedDigits(std::uint64_t value, int radix, DigitBuffer& digits);

// Digits of value in radix; a negative value gets "-" in radix 10 and its
// two's-complement pattern otherwise. out is "" on failure.
bool intToText(std::int32_t value, char* out, std::size_t size, int radix);
bool int64ToText(std::int64_t value, char* out, std::size_t size, int radix);

// At most size - 1 bytes and always a NUL when size > 0.
void copyText(char* destination, const char* source, std::size_t size);

// a * c / b in signed 64-bit arithmetic; 0 when any of them is 0.
std::int64_t scaleValue(std::int64_t a, std::int64_t b, std::int64_t c);

// Digits of value padded on the left with padChar to min(width, 64)
// characters, or, without padding, cut to fit width + 1 bytes. True when the
// digits fit the width.
bool formatUnsignedPadded(std::uint32_t value, char* out, int width, char padChar, int radix);
