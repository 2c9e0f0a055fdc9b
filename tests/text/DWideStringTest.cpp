/*
 * Checks a UTF-16 string that is filled from UTF-8, from the ANSI code page or from wide text, and
 * edited in place. Its capacity counts units without the NUL and starts at 512, so growth shows
 * only with long input or in a string built from short text. Unlike a string that reports failure,
 * it cuts or ignores text when the heap refuses, and the tests fix both outcomes.
 */
#include <gtest/gtest.h>

#include "support/FailingHeap.h"
#include "support/TextBytes.h"
#include "text/DWideString.h"

namespace {

TEST(DWideStringConstruction, EmptyWithRoomFor512Units)
{
    DWideString s;
    EXPECT_EQ(s.capacity(), 512);
    EXPECT_EQ(s.length(), 0);
    EXPECT_EQ(s.text()[0], 0);
}

TEST(DWideStringConstruction, FromUtf8SizedByItsBytes)
{
    DWideString s("caf\xC3\xA9");
    // Sized from the five source bytes plus one, not from the four units they become. UTF-8 never
    // yields more units than it has bytes, so this is enough without a first pass to count.
    EXPECT_EQ(s.capacity(), 6);
    EXPECT_EQ(unitsOf(s), WideText(OSV_WIDE("caf\u00e9")));
}

TEST(DWideStringConstruction, RefusedHeapFallsBackToThreeUnits)
{
    HeapFailure failure(0, 100);
    DWideString s;
    // Three units remain when the heap refuses, two for text and one for the NUL. Assigning
    // "abcdef" then keeps "ab", and an append that finds no room changes nothing.
    EXPECT_EQ(s.capacity(), 2);
    EXPECT_EQ(s.reserve(10), 0);
    s.assignUtf8("abcdef");
    EXPECT_EQ(unitsOf(s), WideText(OSV_WIDE("ab")));
    s.appendWide(OSV_WIDE("xyz"));
    EXPECT_EQ(unitsOf(s), WideText(OSV_WIDE("ab")));
}

TEST(DWideStringCapacity, ReserveIsExact)
{
    DWideString s;
    s.assignUtf8("keep");
    // Reserve returns the capacity now in force, so a smaller request reports 512 and does not
    // shrink the buffer. Zero means that the growth was refused.
    EXPECT_EQ(s.reserve(100), 512);
    EXPECT_EQ(s.reserve(2000), 2000);
    EXPECT_EQ(unitsOf(s), WideText(OSV_WIDE("keep")));
}

struct Utf8Case {
    const char* name;
    std::string source;
    int byteCount;
    WideText expected;
};

class DWideStringAssignUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(DWideStringAssignUtf8, StoresTheUtf16Form)
{
    DWideString s;
    // Earlier text makes the rows with short or empty results prove that the old content is
    // replaced.
    s.assignUtf8("previous");
    s.assignUtf8(GetParam().source.c_str(), GetParam().byteCount);
    EXPECT_EQ(unitsOf(s), GetParam().expected);
    EXPECT_EQ(s.text()[s.length()], 0);
}

// A byte count of -1 reads up to the NUL. Conversion keeps what came before a bad sequence: in
// "ok\xC3\x28rest" the byte 28 cannot follow C3, so "rest" is lost too.
INSTANTIATE_TEST_SUITE_P(Cases, DWideStringAssignUtf8,
                         ::testing::Values(Utf8Case{"Ascii", "plain", -1, OSV_WIDE("plain")},
                                           Utf8Case{"CountedAscii", "plain", 3, OSV_WIDE("pla")},
                                           Utf8Case{"Mixed", "\xE2\x82\xAC 5", -1, OSV_WIDE("\u20ac 5")},
                                           Utf8Case{"Pair", "\xF0\x9F\x98\x80", -1, {0xD83D, 0xDE00}},
                                           Utf8Case{"IllFormedEndsTheText", "ok\xC3\x28rest", -1,
                                                    OSV_WIDE("ok")},
                                           Utf8Case{"CutSequenceIsDropped", "ab\xE2\x82", -1, OSV_WIDE("ab")},
                                           Utf8Case{"Empty", "", -1, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DWideStringAssignUtf8, GrowsToTheByteCountWhenNeeded)
{
    DWideString s;
    const std::string ascii(1000, 'a');
    s.assignUtf8(ascii.c_str());
    EXPECT_EQ(s.capacity(), 1001);
    EXPECT_EQ(s.length(), 1000);

    DWideString mixed;
    const std::string text = std::string(600, 'b') + "\xC3\xA9";
    mixed.assignUtf8(text.c_str());
    // 602 bytes plus one give 603, while the text has 601 units because the accent takes two
    // bytes.
    EXPECT_EQ(mixed.capacity(), 603);
    EXPECT_EQ(mixed.length(), 601);
    EXPECT_EQ(mixed.text()[600], 0xE9);

    s.assignUtf8(nullptr);
    EXPECT_EQ(s.length(), 0);
}

TEST(DWideStringAnsi, AssignAndAppendWidenTheCodePage)
{
    DWideString s;
    s.assignAnsi("caf\xE9 \x80");
    EXPECT_EQ(unitsOf(s), WideText(OSV_WIDE("caf\u00e9 \u20ac")));
    s.appendAnsi(" \x93q\x94");
    EXPECT_EQ(unitsOf(s), WideText(OSV_WIDE("caf\u00e9 \u20ac \u201cq\u201d")));
    s.assignAnsi("");
    EXPECT_EQ(s.length(), 0);
    s.appendAnsi(nullptr);
    EXPECT_EQ(s.length(), 0);
}

TEST(DWideStringAnsi, GrowsToTheTotalWhenItReachesTheCapacity)
{
    DWideString s;
    const std::string first(500, 'x');
    s.assignAnsi(first.c_str());
    EXPECT_EQ(s.capacity(), 512);
    // 500 + 12 fills the 512 units exactly, since the NUL is not part of the capacity. One more
    // character then grows it to 513, with nothing to spare.
    s.appendAnsi("0123456789ab");
    EXPECT_EQ(s.capacity(), 512);
    EXPECT_EQ(s.length(), 512);
    s.appendAnsi("!");
    EXPECT_EQ(s.capacity(), 513);
    EXPECT_EQ(s.length(), 513);
    EXPECT_EQ(s.text()[512], '!');
}

TEST(DWideStringEdit, AppendGrowsByLengthCountAndCapacity)
{
    DWideString s("abc");
    EXPECT_EQ(s.capacity(), 4);
    s.appendWide(OSV_WIDE("d"));
    EXPECT_EQ(s.capacity(), 4);
    s.appendWide(OSV_WIDE("efgh"), 2);
    // Wide appends add length, count and old capacity, unlike the ANSI form, which grows to the
    // bare total.
    EXPECT_EQ(s.capacity(), 4 + 2 + 4);
    EXPECT_EQ(unitsOf(s), WideText(OSV_WIDE("abcdef")));
}

TEST(DWideStringEdit, InsertAndRemove)
{
    DWideString s("held");
    s.insertWide(OSV_WIDE("llo wor"), 2);
    EXPECT_EQ(unitsOf(s), WideText(OSV_WIDE("hello world")));
    // A position beyond the end appends.
    s.insertWide(OSV_WIDE("!"), 99);
    EXPECT_EQ(unitsOf(s), WideText(OSV_WIDE("hello world!")));
    s.insertWide(OSV_WIDE(""), 0);
    s.insertWide(nullptr, 0);
    EXPECT_EQ(unitsOf(s), WideText(OSV_WIDE("hello world!")));
    s.remove(5, 6);
    EXPECT_EQ(unitsOf(s), WideText(OSV_WIDE("hello!")));
    s.remove(4, 100);
    EXPECT_EQ(unitsOf(s), WideText(OSV_WIDE("hell")));
    // Both positions lie outside the text, as 4 equals the length, so nothing is removed.
    s.remove(-1, 1);
    s.remove(4, 1);
    EXPECT_EQ(unitsOf(s), WideText(OSV_WIDE("hell")));
}

}  // namespace
