// Number formatting of DString: every operation appends.
#include <cstdio>
#include <cstring>

#include "text/DString.h"
#include "text/NumberText.h"

void DString::appendInt(std::int32_t value)
{
    // The longest value, -2147483648, takes 12 bytes with its NUL.
    char text[16];
    intToText(value, text, sizeof text, 10);
    append(text);
}

void DString::appendInt64(std::int64_t value)
{
    // The smallest value has 19 digits and a sign, 21 bytes with the NUL.
    char text[24];
    int64ToText(value, text, sizeof text, 10);
    append(text);
}

void DString::appendUInt(std::uint32_t value)
{
    DigitBuffer digits;
    formatUnsignedDigits(value, 10, digits);
    append(digits);
}

void DString::appendHex(std::int32_t value)
{
    DigitBuffer digits;
    // The cast keeps the 32 bits as they are, so -1 appends ffffffff. appendHexGrouped writes a
    // minus sign and the magnitude instead.
    formatUnsignedDigits(static_cast<std::uint32_t>(value), 16, digits);
    append(digits);
}

void DString::appendZeroPadded(std::uint32_t value, int width)
{
    // A width of maxDigits or more appends nothing.
    if (width >= maxDigits) return;
    DigitBuffer digits;
    const int n = formatUnsignedDigits(value, 10, digits);
    // Width is a minimum: 7 at width 2 gives 07, while 123 is appended whole.
    for (int i = n; i < width; ++i) appendChar('0');
    append(digits);
}

void DString::appendDouble(double value, const char* format)
{
    char text[maxDigits - 1];
    // Longer text is cut to fit and still ends in a NUL. The format must consume exactly one
    // double.
    std::snprintf(text, sizeof text, format ? format : "%g", value);
    append(text);
}

void DString::appendGroupedDigits(const char* digits, int groupSize, const char* separator)
{
    const int n = static_cast<int>(std::strlen(digits));
    for (int j = 0; j < n; ++j) {
        appendChar(digits[j]);
        const int remaining = n - 1 - j;
        // A separator goes in where whole groups remain: in 1234567 with groups of 3, six digits
        // follow the 1 and three follow the 4, giving 1,234,567.
        if (remaining >= groupSize && remaining % groupSize == 0) append(separator);
    }
}

void DString::appendGrouped(std::int64_t value, const char* separator)
{
    if (value < 0) appendChar('-');
    DigitBuffer digits;
    // Negating as unsigned also covers the smallest int64, whose magnitude has no signed form.
    formatUnsignedDigits(value < 0 ? 0 - static_cast<std::uint64_t>(value) : value, 10, digits);
    appendGroupedDigits(digits, 3, separator);
}

void DString::appendHexGrouped(std::int64_t value, const char* separator)
{
    if (value < 0) appendChar('-');
    DigitBuffer digits;
    // -65536 has the digits 10000 and comes out as -1,0000.
    formatUnsignedDigits(value < 0 ? 0 - static_cast<std::uint64_t>(value) : value, 16, digits);
    appendGroupedDigits(digits, 4, separator);
}

void DString::appendDate(int year, int month, int day, char separatorChar)
{
    // Year 45, month 3 and day 7 with '-' give 0045-03-07.
    appendZeroPadded(static_cast<std::uint32_t>(year), 4);
    appendChar(separatorChar);
    appendZeroPadded(static_cast<std::uint32_t>(month), 2);
    appendChar(separatorChar);
    appendZeroPadded(static_cast<std::uint32_t>(day), 2);
}

void DString::appendTime(int hour, int minute, int second)
{
    appendZeroPadded(static_cast<std::uint32_t>(hour), 2);
    appendChar(':');
    appendZeroPadded(static_cast<std::uint32_t>(minute), 2);
    appendChar(':');
    appendZeroPadded(static_cast<std::uint32_t>(second), 2);
}
