/*
 * Checks the conversions between ANSI text and UTF-8, and the encoding of UTF-16 units into a
 * string that starts in the caller's buffer. Results are compared as hex, so a failure shows the
 * exact bytes.
 */
#include <gtest/gtest.h>

#include "support/TextBytes.h"
#include "text/CUiStringFromUtf8.h"
#include "text/CUtf8String.h"
#include "text/DUtf8StringFromUiString.h"

namespace {

TEST(DUtf8StringFromUiString, AnsiTextBecomesUtf8)
{
    // In code page 1252 these bytes are é, the euro sign and œ, which take two, three and two
    // bytes in UTF-8.
    DUtf8StringFromUiString s("caf\xE9 \x80 \x9c");
    EXPECT_EQ(s.capacity(), 1023);
    EXPECT_EQ(hexOf(bytesOf(s)), hexOf("caf\xC3\xA9 \xE2\x82\xAC \xC5\x93"));
    EXPECT_EQ(bytesOf(DUtf8StringFromUiString(nullptr)), "");
}

TEST(CUiStringFromUtf8, Utf8BecomesAnsiWithReplacements)
{
    // The last character is Chinese and has no place in the ANSI code page, so a "$" stands in for
    // it.
    CUiStringFromUtf8 s("caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD");
    EXPECT_EQ(s.capacity(), 1023);
    EXPECT_EQ(hexOf(bytesOf(s)), hexOf("caf\xE9 \x80 $"));
    // Ill-formed UTF-8 ends the text.
    EXPECT_EQ(bytesOf(CUiStringFromUtf8("ok\xFFgone")), "ok");
}

struct UnitCase {
    WCHAR unit;
    const char* bytes;
};

class CUtf8StringUnit : public ::testing::TestWithParam<UnitCase> {};

// A surrogate is encoded like any other unit: 0xD83D splits into D, 20 and 3D, giving ED A0 BD.
// With three bytes at most, the 16-byte buffer suffices and must not be replaced.
TEST_P(CUtf8StringUnit, EncodesEachUnitAlone)
{
    char buffer[16];
    CUtf8String s(buffer, sizeof buffer);
    s.appendUtf16(&GetParam().unit, 1);
    EXPECT_EQ(hexOf(bytesOf(s)), hexOf(GetParam().bytes));
    EXPECT_FALSE(s.ownsBuffer());
}

INSTANTIATE_TEST_SUITE_P(Cases, CUtf8StringUnit,
                         ::testing::Values(UnitCase{0x41, "A"}, UnitCase{0x01, "\x01"},
                                           UnitCase{0xE9, "\xC3\xA9"}, UnitCase{0x20AC, "\xE2\x82\xAC"},
                                           UnitCase{0xD83D, "\xED\xA0\xBD"},
                                           UnitCase{0xDE00, "\xED\xB8\x80"}));

TEST(CUtf8String, KeepsTenBytesOfHeadroom)
{
    char buffer[16];
    CUtf8String s(buffer, sizeof buffer);
    // Five units of two bytes make 10, which would fit in 16, but not with ten bytes to spare; the
    // string therefore moves to a buffer of its own.
    const WCHAR units[] = {0xE9, 0xE9, 0xE9, 0xE9, 0xE9};
    s.appendUtf16(units, 5);
    EXPECT_EQ(s.length(), 10);
    EXPECT_EQ(s.capacity(), 30);
    EXPECT_TRUE(s.ownsBuffer());

    // The halves of a pair are not joined into one four-byte sequence, even in the same call; each
    // gives three bytes. The check skips the 10 bytes already there.
    const WCHAR pair[] = {0xD83D, 0xDE00};
    s.appendUtf16(pair, 2);
    EXPECT_EQ(hexOf(bytesOf(s).substr(10)), "ed a0 bd ed b8 80");
}

}  // namespace
