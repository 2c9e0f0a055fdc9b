/*
 * Pins down how a DString manages a byte buffer that may come from the heap, from the caller or
 * from an inline array, and how text moves through it. Capacity leaves out the terminating NUL, so
 * the exact capacities expected here fix the growth rules as well as the text. HeapFailure refuses
 * allocations while it is in scope, which is why the tests that need an earlier buffer build it
 * before the guard. The edit and find behaviour runs from tables, and the UTF-16 tests compare
 * bytes, often as hex so that a mismatch is readable.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "support/FailingHeap.h"
#include "support/TextBytes.h"
#include "text/DFilename.h"
#include "text/DInlineString.h"
#include "text/DString.h"

namespace {

TEST(DStringConstruction, HeapBufferOfTheGivenCapacity)
{
    DString s(1023);
    EXPECT_EQ(s.capacity(), 1023);
    EXPECT_EQ(s.length(), 0);
    EXPECT_TRUE(s.ownsBuffer());
    EXPECT_STREQ(s.text(), "");

    DFilename name;
    EXPECT_EQ(name.capacity(), 1023);
}

TEST(DStringConstruction, RefusedHeapLeavesNoBufferUntilAnAppendGrowsIt)
{
    // Must be declared before the string, since the constructor's own allocation is the one to be
    // refused. The append further down gets its memory, so the default guard has run out by then.
    HeapFailure failure;
    DString s(1023);
    EXPECT_EQ(s.capacity(), 0);
    EXPECT_FALSE(s.ownsBuffer());
    EXPECT_STREQ(s.text(), "");
    // With no buffer at all, the calls that shorten or search must return without touching memory,
    // and text() still has to yield a readable empty string.
    s.truncate(-1);
    s.trimRight();
    EXPECT_EQ(s.find("a", 0), -1);

    s.append("abc");
    EXPECT_EQ(bytesOf(s), "abc");
    // Growth asks for length + count + old capacity, here 0 + 3 + 0 = 3.
    EXPECT_EQ(s.capacity(), 3);
}

TEST(DStringConstruction, CallerBufferIsUsedAndNeverFreed)
{
    char buffer[40];
    // The fill makes sure that the zero found in buffer[0] was written by the constructor.
    std::memset(buffer, 'x', sizeof buffer);
    {
        DString s(buffer, sizeof buffer);
        // One of the 40 bytes is kept for the NUL, leaving 39 for text.
        EXPECT_EQ(s.capacity(), 39);
        EXPECT_FALSE(s.ownsBuffer());
        EXPECT_EQ(buffer[0], 0);
        s.append("hello");
        EXPECT_STREQ(buffer, "hello");
    }
    // The string is gone by now, and its destructor must have left both the caller's memory and
    // the text in it alone.
    EXPECT_STREQ(buffer, "hello");
}

// A buffer of one byte could hold nothing but the NUL, so it is left untouched and the heap is
// used with 512 bytes of room. A null pointer keeps the size that was passed, 2000, as the heap
// capacity.
TEST(DStringConstruction, NullOrTinyCallerBufferMeansHeap)
{
    char one[1] = {'x'};
    DString tiny(one, 1);
    EXPECT_EQ(tiny.capacity(), 512);
    EXPECT_TRUE(tiny.ownsBuffer());
    EXPECT_EQ(one[0], 'x');

    DString none(nullptr, 2000);
    EXPECT_EQ(none.capacity(), 2000);
    EXPECT_TRUE(none.ownsBuffer());
}

// The third argument says that the buffer already holds text, and the fourth says how to read the
// size. With false it is the whole buffer including the NUL, so 4 over "abcdef" leaves capacity 3
// and cuts the text to "abc". With true it counts text bytes alone, so 2 gives length 2 and the
// array needs at least one byte more for the terminator. A size of -1 means measure up to the NUL,
// and the capacity is then that length, not the 16 bytes of the array.
TEST(DStringConstruction, WrappingTextAlreadyInTheBuffer)
{
    char text[16] = "abc";
    DString terminated(text, -1, true, false);
    EXPECT_EQ(terminated.length(), 3);
    EXPECT_EQ(terminated.capacity(), 3);

    char exact[4] = {'w', 'x', 'y', 'z'};
    DString counted(exact, 2, true, true);
    EXPECT_EQ(counted.length(), 2);
    EXPECT_EQ(counted.capacity(), 2);

    char limited[8] = "abcdef";
    DString bounded(limited, 4, true, false);
    EXPECT_EQ(bounded.capacity(), 3);
    EXPECT_EQ(bytesOf(bounded), "abc");

    char unset[8] = "keep";
    DString empty(unset, sizeof unset, false, false);
    EXPECT_EQ(empty.length(), 0);
    EXPECT_EQ(empty.capacity(), 7);
}

TEST(DStringConstruction, CopiesOfTextAndUtf16)
{
    DString copy("abcdef");
    EXPECT_EQ(copy.capacity(), 6);
    EXPECT_EQ(bytesOf(copy), "abcdef");

    DString fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.capacity(), 0);
    EXPECT_STREQ(fromNull.text(), "");

    DString wide(OSV_WIDE("caf\u00e9"));
    // Text that is not plain ASCII is given 5 bytes a unit plus 12, so four units make 32 although
    // the result takes five bytes.
    EXPECT_EQ(wide.capacity(), 5 * 4 + 12);
    EXPECT_EQ(bytesOf(wide), "caf\xC3\xA9");
}

TEST(DStringCapacity, ReserveAllocatesExactlyWhatIsAsked)
{
    DString s(10);
    s.append("abc");
    EXPECT_TRUE(s.reserve(5));
    EXPECT_EQ(s.capacity(), 10);
    EXPECT_TRUE(s.reserve(100));
    EXPECT_EQ(s.capacity(), 100);
    EXPECT_EQ(bytesOf(s), "abc");
}

TEST(DStringCapacity, RefusedGrowthKeepsTheText)
{
    // Filled to its capacity before the guard starts, so that even one more byte has to ask the
    // heap.
    DString s(4);
    s.append("abcd");
    HeapFailure failure(0, 100);
    EXPECT_FALSE(s.reserve(100));
    EXPECT_EQ(s.capacity(), 4);
    EXPECT_THROW(s.reserveOrThrow(100), std::bad_alloc);
    EXPECT_THROW(s.append("e"), std::bad_alloc);
    EXPECT_THROW(s.appendChar('e'), std::bad_alloc);
    EXPECT_THROW(s.appendInt(12345), std::bad_alloc);
    EXPECT_EQ(bytesOf(s), "abcd");
    // Five calls needed memory and five requests were refused, so a refused call does not try
    // again with another size.
    EXPECT_EQ(failure.refusals(), 5);
}

// A full buffer of 255 that takes one more byte grows to 255 + 1 + 255 = 511. At that point the
// text leaves the inline array, and ownsBuffer() turns true.
TEST(DStringCapacity, OneByteDoublesPastAFullInlineBuffer)
{
    DString256 s;
    EXPECT_EQ(s.capacity(), 255);
    EXPECT_FALSE(s.ownsBuffer());
    s.append(std::string(255, 'a').c_str());
    EXPECT_EQ(s.capacity(), 255);
    EXPECT_FALSE(s.ownsBuffer());
    s.appendChar('b');
    EXPECT_EQ(s.capacity(), 511);
    EXPECT_TRUE(s.ownsBuffer());
    EXPECT_EQ(bytesOf(s), std::string(255, 'a') + "b");
}

TEST(DStringCapacity, ManyBytesAddTheOldCapacity)
{
    DString80 s;
    EXPECT_EQ(s.capacity(), 79);
    s.append(std::string(300, 'x').c_str());
    // The same sum with an empty string: 0 + 300 + 79 = 379.
    EXPECT_EQ(s.capacity(), 379);
    EXPECT_EQ(s.length(), 300);
}

TEST(DStringContent, AppendOfItsOwnTextSurvivesGrowth)
{
    DString s(4);
    s.append("abcd");
    // The source lies in the buffer that growth replaces, so the old bytes must stay readable
    // until they have been copied.
    s.append(s.text());
    EXPECT_EQ(bytesOf(s), "abcdabcd");
    // Bytes 6 and 7 are the closing "cd", which checks the counted form with a source inside the
    // string.
    s.append(s.text() + 6, 2);
    EXPECT_EQ(bytesOf(s), "abcdabcdcd");
}

TEST(DStringContent, AssignSkipsItselfAndCopiesOthers)
{
    DString s("abc");
    // Source and target are the same memory here, so clearing the target first would lose the
    // text.
    s.assign(s.text());
    EXPECT_EQ(bytesOf(s), "abc");
    s.assign(s);
    EXPECT_EQ(bytesOf(s), "abc");

    DString80 other;
    other.append("a longer text");
    s.assign(other);
    EXPECT_EQ(bytesOf(s), "a longer text");
    // The source has 13 bytes and assign grows to the length plus one, without the old capacity
    // that append adds.
    EXPECT_EQ(s.capacity(), 14);

    DString empty(10);
    s.assign(empty);
    EXPECT_EQ(bytesOf(s), "");
    s.assign("xy");
    EXPECT_EQ(bytesOf(s), "xy");
}

// One row of the edit table. The edit is a plain function pointer, so its lambda cannot capture
// anything, and the name becomes part of the test's name, so it must be unique and hold no blanks
// or punctuation.
struct EditCase {
    const char* name;
    const char* start;
    void (*edit)(DString&);
    const char* expected;
};

class DStringEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(DStringEdit, GivesTheExpectedText)
{
    DString s(GetParam().start);
    GetParam().edit(s);
    EXPECT_EQ(bytesOf(s), GetParam().expected);
    // Catches an edit that changes the length without moving the NUL, or the reverse.
    EXPECT_EQ(std::strlen(s.text()), static_cast<std::size_t>(s.length()));
}

// A negative truncate counts from the end (6 - 3 = 3) and stops at zero. Remove ignores a position
// outside the text, while a count that is too large cuts up to the end. ReplaceAll leaves the text
// alone when the replacement contains the searched text, as "a" to "aa" does. It goes on after
// each replacement without rereading it: "aab" with "ab" to "b" gives "ab", and that new "ab" is
// not matched again.
INSTANTIATE_TEST_SUITE_P(
    Cases, DStringEdit,
    ::testing::Values(
        EditCase{"TruncateFromEnd", "abcdef", [](DString& s) { s.truncate(-3); }, "abc"},
        EditCase{"TruncateBelowZero", "abcdef", [](DString& s) { s.truncate(-10); }, ""},
        EditCase{"TruncateBeyondLength", "abcdef", [](DString& s) { s.truncate(10); }, "abcdef"},
        EditCase{"TruncateKeeps", "abcdef", [](DString& s) { s.truncate(2); }, "ab"},
        EditCase{"RemoveMiddle", "abcdef", [](DString& s) { s.remove(1, 2); }, "adef"},
        EditCase{"RemovePastEnd", "abcdef", [](DString& s) { s.remove(4, 10); }, "abcd"},
        EditCase{"RemoveNegativePosition", "abcdef", [](DString& s) { s.remove(-1, 2); }, "abcdef"},
        EditCase{"RemoveAtLength", "abcdef", [](DString& s) { s.remove(6, 1); }, "abcdef"},
        EditCase{"RemoveZeroCount", "abcdef", [](DString& s) { s.remove(0, 0); }, "abcdef"},
        EditCase{"ReplaceCommentEnd", "a-->b-->", [](DString& s) { s.replaceAll("-->", "--]"); }, "a--]b--]"},
        EditCase{"ReplacementContainingTheText", "banana", [](DString& s) { s.replaceAll("a", "aa"); },
                 "banana"},
        EditCase{"ReplaceLonger", "a.b.c", [](DString& s) { s.replaceAll(".", "::"); }, "a::b::c"},
        EditCase{"ReplaceShorter", "x<br>y<br>", [](DString& s) { s.replaceAll("<br>", "\n"); }, "x\ny\n"},
        EditCase{"ReplaceWithNothing", "a--b--", [](DString& s) { s.replaceAll("--", ""); }, "ab"},
        EditCase{"ReplaceMatchesAcrossTheReplacement", "aab", [](DString& s) { s.replaceAll("ab", "b"); },
                 "ab"},
        EditCase{"TrimRightBlanks", "abc \t\r\n\v\f", [](DString& s) { s.trimRight(); }, "abc"},
        EditCase{"TrimRightAllBlank", "   ", [](DString& s) { s.trimRight(); }, ""},
        EditCase{"ClearEmpties", "abc", [](DString& s) { s.clear(); }, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DStringContent, TrimRightFirstMeasuresUpToTheNul)
{
    char buffer[17] = "ab  ";
    DString s(buffer, 16, true, true);  // length 16 counts the bytes after the NUL
    // The last counted byte is a NUL, which is no blank, so trimming from the length of 16 would
    // stop at once. Measuring first gives 4, and the two blanks before the NUL then go.
    s.trimRight();
    EXPECT_EQ(s.length(), 2);
    EXPECT_STREQ(s.text(), "ab");
}

struct FindCase {
    const char* text;
    const char* needle;
    std::int64_t start;
    std::int64_t expected;
};

class DStringFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(DStringFind, ReturnsTheFirstPositionFromStart)
{
    DString s(GetParam().text);
    EXPECT_EQ(s.find(GetParam().needle, GetParam().start), GetParam().expected);
}

// In "abcdcd" the needle "cd" stands at 2 and 4, so a start of 3 gives 4 and a start of 5 gives
// -1. Positions count from the beginning of the text, not from the start. An empty or null needle
// is never found, not even at 0.
INSTANTIATE_TEST_SUITE_P(Cases, DStringFind,
                         ::testing::Values(FindCase{"abcdcd", "cd", 3, 4}, FindCase{"abcdcd", "cd", 0, 2},
                                           FindCase{"abcdcd", "cd", 5, -1}, FindCase{"abcdcd", "", 0, -1},
                                           FindCase{"abcdcd", nullptr, 0, -1},
                                           FindCase{"abcdcd", "abcdcdx", 0, -1},
                                           FindCase{"abcdcd", "abcdcd", 0, 0}));

TEST(DStringUtf16, AsciiIsCopiedByteForByte)
{
    DString80 s;
    s.assignUtf16(OSV_WIDE("abc"));
    EXPECT_EQ(bytesOf(s), "abc");
    EXPECT_EQ(s.capacity(), 79);

    const WideText hundred(100, 'q');
    s.assignUtf16(hundred.c_str(), 100);
    // ASCII needs one byte a unit, so the request is the count plus one, 101, and not the larger
    // estimate used for other text.
    EXPECT_EQ(s.capacity(), 101);
    EXPECT_EQ(bytesOf(s), std::string(100, 'q'));
}

TEST(DStringUtf16, OtherTextGoesThroughTheConverter)
{
    DString80 s;
    s.assignUtf16(OSV_WIDE("\u00e9"));
    EXPECT_EQ(hexOf(bytesOf(s)), "c3 a9");

    const WideText mixed = WideText(20, 'a') + WCHAR(0x20AC);
    s.assignUtf16(mixed.c_str(), -1);
    // One euro sign among 21 units is enough to switch to the larger estimate: 5 * 21 + 12 = 117.
    EXPECT_EQ(s.capacity(), 5 * 21 + 12);
    EXPECT_EQ(bytesOf(s), std::string(20, 'a') + "\xE2\x82\xAC");

    const WCHAR counted[] = {0xE9, 0x41, 0x42};
    s.assignUtf16(counted, 2);
    // The literal is split because a hex escape takes in all hex digits that follow, and the A
    // would be read as part of it.
    EXPECT_EQ(bytesOf(s),
              "\xC3\xA9"
              "A");
}

TEST(DStringUtf16, NullOrEmptySourceGivesEmptyText)
{
    DString s("old");
    s.assignUtf16(nullptr, 5);
    EXPECT_EQ(bytesOf(s), "");
    s.assign("old");
    s.assignUtf16(OSV_WIDE(""));
    EXPECT_EQ(bytesOf(s), "");
}

TEST(DStringUtf16, RefusedGrowthKeepsOldTextOrConvertsWhatFits)
{
    DString s(6);
    s.append("before");
    const WideText ascii(50, 'z');
    const WideText accented(50, 0xE9);
    // Two refusals, one for each assignment below. Refused ASCII leaves the old text, whereas
    // refused accented text is converted into the six bytes at hand, which hold three characters
    // of two bytes.
    HeapFailure failure(0, 2);
    s.assignUtf16(ascii.c_str(), 50);
    EXPECT_EQ(bytesOf(s), "before");
    s.assignUtf16(accented.c_str(), 50);
    EXPECT_EQ(hexOf(bytesOf(s)), "c3 a9 c3 a9 c3 a9");
}

TEST(DStringUtf16, TextWithoutNulGivesTheSameBytesWithoutTheScan)
{
    // Plain ASCII, a long run on both sides of another character, a surrogate pair followed by
    // unpaired halves, and a single unit. The result of assignUtf16 serves as the reference for
    // all four.
    const WideText texts[] = {WideText(40, 'a'), WideText(20, 'a') + WCHAR(0x20AC) + WideText(20, 'b'),
                              WideText{0x61, 0xD83D, 0xDE00, 0xDC00, 0xD83D}, WideText(1, 0xE9)};
    for (const WideText& text : texts) {
        DString80 expected;
        expected.assignUtf16(text.c_str(), static_cast<std::int64_t>(text.size()));
        DString80 s;
        s.assign("old");
        s.assignUtf16WithoutNul(text.c_str(), static_cast<std::int64_t>(text.size()));
        EXPECT_EQ(hexOf(bytesOf(s)), hexOf(bytesOf(expected)));
        EXPECT_EQ(s.length(), expected.length());
    }
    DString s("old");
    s.assignUtf16WithoutNul(nullptr, 3);
    EXPECT_EQ(bytesOf(s), "");
    // Refused growth: what fits of the conversion, its length counted.
    DString small(6);
    const WideText accented(50, 0xE9);
    HeapFailure failure(0, 1);
    small.assignUtf16WithoutNul(accented.c_str(), 50);
    EXPECT_EQ(hexOf(bytesOf(small)), "c3 a9 c3 a9 c3 a9");
    EXPECT_EQ(small.length(), 6);
}

TEST(DStringUtf16, AnsiFormReplacesWhatTheCodePageLacks)
{
    DString s(1023);
    s.assignUtf16AsAnsi(OSV_WIDE("caf\u00e9 \u20ac \u4e2d"), -1);
    // The accent and the euro sign each have a single byte in the code page, E9 and 80. U+4E2D has
    // none and turns into '$'.
    EXPECT_EQ(hexOf(bytesOf(s)), hexOf("caf\xE9 \x80 $"));

    const WCHAR counted[] = {0x41, 0x42, 0x43};
    s.assignUtf16AsAnsi(counted, 2);
    EXPECT_EQ(bytesOf(s), "AB");
    s.assignUtf16AsAnsi(nullptr, -1);
    EXPECT_EQ(bytesOf(s), "");
}

TEST(DStringEnvironment, ReadsValuesOfAnyLength)
{
    const std::string longValue(300, 'v');
    ASSERT_EQ(_putenv_s("OSV_TEST_LONG", longValue.c_str()), 0);
    ASSERT_EQ(_putenv_s("OSV_TEST_SHORT", "short"), 0);
    ASSERT_EQ(_putenv_s("OSV_TEST_BLANK", "  \t"), 0);

    DString80 s;
    const char* value = s.getEnv("OSV_TEST_LONG");
    // A fatal check, because building a std::string from null on the next line would be undefined.
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::string(value), longValue);
    EXPECT_EQ(s.length(), 300);

    DString small(4);
    EXPECT_STREQ(small.getEnv("OSV_TEST_SHORT"), "short");
    // Five bytes would do for the value, but the string is given at least 256 before it is read.
    EXPECT_GE(small.capacity(), 256);

    // A value of blanks counts as not set: the result is null, and the long text read before is
    // cleared as well.
    EXPECT_EQ(s.getEnv("OSV_TEST_BLANK"), nullptr);
    EXPECT_EQ(s.getEnv("OSV_TEST_NEVER_SET"), nullptr);
    EXPECT_EQ(s.length(), 0);
    EXPECT_EQ(s.getEnv("  "), nullptr);
    EXPECT_EQ(s.getEnv(""), nullptr);
    EXPECT_EQ(s.getEnv(nullptr), nullptr);

    // An empty value removes the variable, so that later tests in this process do not see it.
    _putenv_s("OSV_TEST_LONG", "");
    _putenv_s("OSV_TEST_SHORT", "");
    _putenv_s("OSV_TEST_BLANK", "");
}

}  // namespace
