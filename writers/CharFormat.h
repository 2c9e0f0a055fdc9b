// Formatting of a run of characters. The formatter copies and compares whole
// records, so the layout is fixed and holds no pointers.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int charFormatFontNameSize = 64;

struct CharFormat {
    std::int32_t ownerFlag;
    std::int32_t bold;
    std::int32_t italic;
    std::int32_t underline;
    std::int32_t strikeThrough;
    std::int32_t superscript;
    std::int32_t subscript;
    std::int32_t hidden;
    std::int32_t underline2;
    std::int32_t strikeThrough2;
    std::int32_t rightToLeft;
    // Tenths of a point.
    std::int32_t fontSize;
    char fontName[charFormatFontNameSize];
    std::int32_t red;
    std::int32_t green;
    std::int32_t blue;
    std::uint8_t hasColor;
};

static_assert(sizeof(CharFormat) == 128, "CharFormat is the formatter's 128-byte record");
static_assert(offsetof(CharFormat, fontName) == 48 && offsetof(CharFormat, red) == 112 &&
                  offsetof(CharFormat, hasColor) == 124,
              "CharFormat fields keep their order and offsets");
