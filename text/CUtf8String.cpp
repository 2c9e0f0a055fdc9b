/*
 * Encodes units one by one, growing the buffer as it fills.
 */
#include "text/CUtf8String.h"

#include "text/Utf8Encoder.h"

void CUtf8String::appendUtf16(const WCHAR* units, std::int64_t count)
{
    for (std::int64_t i = 0; i < count; ++i) {
        if (length() + 10 >= capacity()) {
            const std::int64_t doubled = 2 * capacity();
            // Three bytes is the longest UTF-8 form of one unit.
            const std::int64_t forUnits = 3 * count + 6;
            reserveOrThrow(doubled > forUnits ? doubled : forUnits);
        }
        char bytes[4];
        append(bytes, encodeUtf8(units[i], bytes));
    }
}
