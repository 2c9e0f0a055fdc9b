#include "text/CUtf8String.h"

int encodeUtf16Unit(WCHAR unit, char (&bytes)[3])
{
    const unsigned c = static_cast<unsigned>(unit);
    if (c < 0x80) {
        bytes[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
}

void CUtf8String::appendUtf16(const WCHAR* units, std::int64_t count)
{
    for (std::int64_t i = 0; i < count; ++i) {
        if (length() + 10 >= capacity()) {
            const std::int64_t doubled = 2 * capacity();
            const std::int64_t forUnits = 3 * count + 6;
            reserveOrThrow(doubled > forUnits ? doubled : forUnits);
        }
        char bytes[3];
        append(bytes, encodeUtf16Unit(units[i], bytes));
    }
}
