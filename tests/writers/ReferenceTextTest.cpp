// The escapes the writers encode in place: every code point's decimal
// reference against the C library's formatting, the numbers at every
// digit-count boundary up to eight digits, and the bytes past the end,
// which are no output, left inside the room.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "writers/ReferenceText.h"

namespace {

template <typename Put>
std::string encoded(Put put, std::uint32_t value)
{
    char room[referenceRoom + 8];
    std::memset(room, '#', sizeof room);
    const char* const end = put(room, value);
    EXPECT_TRUE(end > room && end <= room + referenceRoom);
    // Nothing stored past the room.
    for (std::size_t i = referenceRoom; i < sizeof room; ++i) EXPECT_EQ(room[i], '#') << value;
    return std::string(room, static_cast<std::size_t>(end - room));
}

std::string printed(const char* format, std::uint32_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

TEST(ReferenceText, EveryCodePointsReferenceIsItsDecimalValue)
{
    for (std::uint32_t c = 0; c <= 0x10FFFF; ++c) {
        char room[referenceRoom];
        const char* const end = putNumericReference(room, c);
        const std::string expected = printed("&#%u;", c);
        ASSERT_EQ(std::string(room, static_cast<std::size_t>(end - room)), expected);
    }
}

TEST(ReferenceText, EveryUnitsRtfWordIsItsDecimalValue)
{
    for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
        char room[referenceRoom];
        const char* const end = putUnicodeWord(room, unit);
        ASSERT_EQ(std::string(room, static_cast<std::size_t>(end - room)), printed("\\u%u\\'3f", unit));
    }
}

class DigitBoundary : public testing::TestWithParam<std::uint32_t> {};

TEST_P(DigitBoundary, GivesTheDecimalDigitsAndStaysInItsRoom)
{
    const std::uint32_t value = GetParam();
    EXPECT_EQ(encoded(putDecimal, value), printed("%u", value));
    EXPECT_EQ(encoded(putNumericReference, value), printed("&#%u;", value));
    if (value <= 0xFFFF) {
        EXPECT_EQ(encoded(putUnicodeWord, value), printed("\\u%u\\'3f", value));
    }
}

INSTANTIATE_TEST_SUITE_P(Values, DigitBoundary,
                         testing::Values(0u, 1u, 9u, 10u, 99u, 100u, 127u, 128u, 999u, 1000u, 9999u, 10000u,
                                         10001u, 65535u, 65536u, 99999u, 100000u, 999999u, 1000000u, 1114111u,
                                         9999999u, 10000000u, 10000001u, 99999999u));

TEST(ReferenceText, MarkupEntitiesAndNothingElse)
{
    auto entity = [](std::uint32_t c) {
        char room[referenceRoom];
        const char* const end = putMarkupEntity(room, c);
        return end == nullptr ? std::string("(none)")
                              : std::string(room, static_cast<std::size_t>(end - room));
    };
    EXPECT_EQ(entity('"'), "&quot;");
    EXPECT_EQ(entity('&'), "&amp;");
    EXPECT_EQ(entity('<'), "&lt;");
    EXPECT_EQ(entity('>'), "&gt;");
    EXPECT_EQ(entity('\''), "(none)");
    EXPECT_EQ(entity('a'), "(none)");
    EXPECT_EQ(entity(0x3C + 0x100), "(none)");
}

}  // namespace
