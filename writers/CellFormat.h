// Appearance of a table cell, read by the HTML writers. The owner fields are
// the formatter's own and are not read by any writer.
#pragma once

#include <cstdint>

struct CellFormat {
    std::int32_t ownerField0;
    // Columns the cell covers; 0 and 1 both mean one.
    std::int32_t columnSpan;
    std::int32_t alignCenter;
    std::int32_t ownerField3;
    std::int32_t alignRight;
    std::int32_t ownerField5;
    std::int32_t ownerField6;
    std::int32_t valignTop;
    std::int32_t valignBottom;
    std::int32_t ownerField9;
    std::int32_t ownerField10;
    std::int32_t widthPercent;
};

static_assert(sizeof(CellFormat) == 12 * 4, "CellFormat is twelve packed 32-bit fields");
