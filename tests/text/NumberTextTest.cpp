/*
 * Tests helpers that turn integers into text, copy text into sized buffers and scale 64-bit
 * values. The buffers are filled with 'x' or with earlier text first, so a missing terminator or
 * an unwanted write shows up in the comparison.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "text/NumberText.h"

namespace {

struct IntTextCase {
    std::int64_t value;
    bool sixtyFourBit;
    std::size_t size;
    int radix;
    bool ok;
    const char* expected;
};

class IntToText : public ::testing::TestWithParam<IntTextCase> {};

TEST_P(IntToText, WritesTheDigitsOrNothing)
{
    const IntTextCase& c = GetParam();
    char out[80];
    std::memset(out, 'x', sizeof out);
    // The 32-bit row values are narrowed first, so that -1 in radix 16 gives eight digits there
    // and sixteen in the 64-bit form.
    const bool ok = c.sixtyFourBit ? int64ToText(c.value, out, c.size, c.radix)
                                   : intToText(static_cast<std::int32_t>(c.value), out, c.size, c.radix);
    EXPECT_EQ(ok, c.ok);
    EXPECT_STREQ(out, c.expected);
}

// The size includes the NUL: 12345 fails with 5 bytes and fits in 6. A minus sign appears in radix
// 10, while radix 16 shows the bit pattern. Radixes 2 and 36 work, 1 and 37 are refused, and a
// failure leaves an empty string.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntToText,
    ::testing::Values(
        IntTextCase{-123, false, 16, 10, true, "-123"}, IntTextCase{-1, false, 16, 16, true, "ffffffff"},
        IntTextCase{255, false, 16, 2, true, "11111111"}, IntTextCase{35, false, 16, 36, true, "z"},
        IntTextCase{0, false, 16, 10, true, "0"}, IntTextCase{-1, true, 24, 16, true, "ffffffffffffffff"},
        IntTextCase{std::numeric_limits<std::int64_t>::min(), true, 24, 10, true, "-9223372036854775808"},
        IntTextCase{12345, false, 5, 10, false, ""}, IntTextCase{12345, false, 6, 10, true, "12345"},
        IntTextCase{-5, false, 2, 10, false, ""}, IntTextCase{5, false, 16, 1, false, ""},
        IntTextCase{5, false, 16, 37, false, ""}));

TEST(CopyText, AlwaysTerminatesWithinTheSize)
{
    char out[8];
    copyText(out, "abcdefghij", sizeof out);
    EXPECT_STREQ(out, "abcdefg");
    copyText(out, "ab", sizeof out);
    EXPECT_STREQ(out, "ab");
    copyText(out, nullptr, sizeof out);
    EXPECT_STREQ(out, "");
    // Five bytes take the NUL along. The copy with size 0 must then leave the text as it is, while
    // size 1 has room for the NUL alone.
    std::memcpy(out, "keep", 5);
    copyText(out, "zz", 0);
    EXPECT_STREQ(out, "keep");
    copyText(out, "zz", 1);
    EXPECT_STREQ(out, "");
    copyText(nullptr, "zz", 8);
}

struct ScaleCase {
    std::int64_t a, b, c, expected;
};

class ScaleValue : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleValue, MultipliesThenDivides)
{
    EXPECT_EQ(scaleValue(GetParam().a, GetParam().b, GetParam().c), GetParam().expected);
}

// The result is a * c / b, so b is the divisor: 1 * 1000 / 3 = 333 and -7 * 3 / 2 = -10, cut
// towards zero. A divisor of 0 gives 0. The smallest value divided by -1 has no positive
// counterpart in 64 bits and is returned unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, ScaleValue,
                         ::testing::Values(ScaleCase{250, 1000, 1000, 250}, ScaleCase{1, 3, 1000, 333},
                                           ScaleCase{-7, 2, 3, -10}, ScaleCase{0, 5, 5, 0},
                                           ScaleCase{5, 0, 5, 0}, ScaleCase{5, 5, 0, 0},
                                           ScaleCase{std::numeric_limits<std::int64_t>::min(), -1, 1,
                                                     std::numeric_limits<std::int64_t>::min()},
                                           ScaleCase{3000000000LL, 6000000000LL, 1000, 500}));

struct PaddedCase {
    std::uint32_t value;
    int width;
    char pad;
    int radix;
    bool fits;
    const char* expected;
};

class FormatUnsignedPadded : public ::testing::TestWithParam<PaddedCase> {};

TEST_P(FormatUnsignedPadded, PadsOrCuts)
{
    const PaddedCase& c = GetParam();
    char out[80];
    std::memset(out, 'x', sizeof out);
    // Keeps the string comparison inside the array even if no terminator was written.
    out[79] = 0;
    EXPECT_EQ(formatUnsignedPadded(c.value, out, c.width, c.pad, c.radix), c.fits);
    EXPECT_STREQ(out, c.expected);
}

// A number too long for its width keeps its leading digits and returns false, as 12345 in width 3
// gives "123". A pad of 0 adds no visible padding, and the width of 100 is cut to a shorter field.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatUnsignedPadded,
    ::testing::Values(PaddedCase{42, 5, '0', 10, true, "00042"}, PaddedCase{42, 5, ' ', 16, true, "   2a"},
                      PaddedCase{42, 2, '0', 10, true, "42"}, PaddedCase{12345, 3, '0', 10, false, "123"},
                      PaddedCase{42, 5, 0, 10, true, "42"},
                      PaddedCase{7, 100, '.', 10, true,
                                 "..............................................................."
                                 "7"}));

}  // namespace
