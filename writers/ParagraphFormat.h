// Layout of one paragraph, filled by the formatter; measures in twips.
#pragma once

#include <cstdint>

constexpr int paragraphTabStopSlots = 32;

struct ParagraphFormat {
    std::int32_t alignCenter;
    std::int32_t alignLeft;
    std::int32_t alignRight;
    std::int32_t alignJustify;
    std::int32_t ownerFlag;
    std::int32_t leftIndent1;
    std::int32_t rightIndent2;
    std::int32_t leftIndent2;
    std::int32_t leftIndent3;
    std::int32_t firstLineIndent1;
    std::int32_t rightIndent1;
    std::int32_t firstLineIndent2;
    std::int32_t tabStops[paragraphTabStopSlots];
    std::int32_t tabStopCount;
    std::int32_t spaceBefore;
    std::int32_t spaceAfter;
    std::int32_t pageBreakBefore;
    std::int32_t pageBreakAfter;
    std::int32_t rightToLeft;
    std::int32_t ownerTable[32];
    std::int32_t leadingTabs;
};

static_assert(sizeof(ParagraphFormat) == 83 * 4, "ParagraphFormat is 83 packed 32-bit fields");
