/*
 * Turns integers into text through one digit generator, formatUnsignedDigits, on which the signed
 * and padded forms build. Results go into buffers the caller supplies, and those forms return
 * false when the value does not fit. Two helpers stand apart: a bounded text copy and a
 * multiply-then-divide.
 */
#include "text/NumberText.h"

#include <cstring>

int formatUnsignedDigits(std::uint64_t value, int radix, DigitBuffer& digits)
{
    digits[0] = 0;
    if (radix < 2 || radix > 36) return 0;
    char reversed[maxDigits];
    int n = 0;
    // Runs at least once, so 0 gives "0". Digits come lowest first: 26 in radix 16 yields a, then
    // 1, and is turned round to 1a.
    do {
        const int digit = static_cast<int>(value % static_cast<unsigned>(radix));
        reversed[n++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= static_cast<unsigned>(radix);
    } while (value != 0);
    for (int i = 0; i < n; ++i) digits[i] = reversed[n - 1 - i];
    digits[n] = 0;
    return n;
}

namespace {

bool signedToText(std::int64_t value, std::uint64_t pattern, char* out, std::size_t size, int radix)
{
    if (out == nullptr || size == 0) return false;
    out[0] = 0;
    // Only radix 10 has a sign; other radixes show the bit pattern.
    const bool negative = radix == 10 && value < 0;
    DigitBuffer digits;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : pattern;
    const int n = formatUnsignedDigits(magnitude, radix, digits);
    const std::size_t needed = static_cast<std::size_t>(n) + (negative ? 1 : 0) + 1;
    // Nothing is cut: -123 needs 5 bytes, and with 4 the output stays empty.
    if (n == 0 || needed > size) return false;
    char* at = out;
    if (negative) *at++ = '-';
    std::memcpy(at, digits, static_cast<std::size_t>(n) + 1);
    return true;
}

}  // namespace

bool intToText(std::int32_t value, char* out, std::size_t size, int radix)
{
    // Going through 32 bits keeps -1 in radix 16 at eight f digits, where int64ToText gives
    // sixteen.
    return signedToText(value, static_cast<std::uint32_t>(value), out, size, radix);
}

bool int64ToText(std::int64_t value, char* out, std::size_t size, int radix)
{
    return signedToText(value, static_cast<std::uint64_t>(value), out, size, radix);
}

void copyText(char* destination, const char* source, std::size_t size)
{
    if (destination == nullptr || size == 0) return;
    std::size_t n = 0;
    // A null source gives an empty text; "hello" with size 4 gives "hel".
    if (source != nullptr) {
        while (n + 1 < size && source[n] != 0) ++n;
        std::memcpy(destination, source, n);
    }
    destination[n] = 0;
}

std::int64_t scaleValue(std::int64_t a, std::int64_t b, std::int64_t c)
{
    if (a == 0 || b == 0 || c == 0) return 0;
    // Two's-complement wrap instead of undefined overflow.
    const std::uint64_t product = static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(c);
    // Dividing the smallest int64 by -1 would overflow, so this divisor is handled by negation.
    if (b == -1) return static_cast<std::int64_t>(0 - product);
    return static_cast<std::int64_t>(product) / b;
}

bool formatUnsignedPadded(std::uint32_t value, char* out, int width, char padChar, int radix)
{
    DigitBuffer digits;
    const int n = formatUnsignedDigits(value, radix, digits);
    const int limit = width < maxDigits ? width : maxDigits;
    // A null out only asks whether the width is enough.
    if (out == nullptr) return limit >= n;
    // 5 at width 3 with pad '0' gives 005 and true. 1234 at width 3 is cut to 123 and gives false.
    if (padChar != 0 && n < limit) {
        const int pad = limit - n;
        std::memset(out, padChar, static_cast<std::size_t>(pad));
        std::memcpy(out + pad, digits, static_cast<std::size_t>(n) + 1);
    } else if (width >= 0) {
        copyText(out, digits, static_cast<std::size_t>(width < maxDigits ? width + 1 : maxDigits + 1));
    }
    return limit >= n;
}
