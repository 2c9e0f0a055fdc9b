// Appearance of a table, read by the HTML writers; margins in twips.
#pragma once

#include <cstdint>

struct TableFormat {
    std::int32_t border;
    std::int32_t cellPadding;
    std::int32_t cellSpacing;
    std::int32_t backRed;
    std::int32_t backGreen;
    std::int32_t backBlue;
    std::int32_t hasBackground;
    std::int32_t borderRed;
    std::int32_t borderGreen;
    std::int32_t borderBlue;
    std::int32_t hasBorderColor;
    std::int32_t widthPercent;
    std::int32_t marginTop;
    std::int32_t marginBottom;
};

static_assert(sizeof(TableFormat) == 14 * 4, "TableFormat is 14 packed 32-bit fields");
