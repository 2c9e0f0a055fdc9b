/*
 * Drives the two converters between UTF-16 and UTF-8 and checks the result code, the output and
 * how far both pointers moved. Each call takes the addresses of a source and a target pointer and
 * advances them past what was converted, so a stop leaves them at a character boundary. The
 * directions differ in strictness: an unpaired surrogate is written out as three bytes, but those
 * bytes are refused on the way back. Long ASCII runs are tested at many lengths because they can
 * be handled in blocks.
 */
#include <gtest/gtest.h>

#include "support/TextBytes.h"
#include "text/UnicodeConversion.h"

namespace {

// One row: targetSize is the room in bytes, and consumed counts the source units that must have
// been passed when the call returns.
struct Utf16ToUtf8Case {
    const char* name;
    WideText source;
    std::size_t targetSize;
    std::string expected;
    ConversionResult result;
    std::size_t consumed;
};

class Utf16ToUtf8 : public ::testing::TestWithParam<Utf16ToUtf8Case> {};

TEST_P(Utf16ToUtf8, WritesBytesAndStopsWhereTheRulesSay)
{
    const Utf16ToUtf8Case& c = GetParam();
    // The filler lets the last check tell untouched bytes from written ones, so no expected output
    // may be followed by bytes that differ from it.
    std::string target(c.targetSize, '\x7f');
    const WCHAR* source = c.source.data();
    char* out = &target[0];
    const ConversionResult result =
        convertUtf16ToUtf8(&source, c.source.data() + c.source.size(), &out, &target[0] + c.targetSize);
    EXPECT_EQ(result, c.result);
    // After a stop the source must point at the first unit that was not converted, so that a
    // caller can go on from there.
    EXPECT_EQ(static_cast<std::size_t>(source - c.source.data()), c.consumed);
    const std::string written(target.data(), static_cast<std::size_t>(out - target.data()));
    EXPECT_EQ(hexOf(written), hexOf(c.expected));
    // Nothing is written past the stop point.
    EXPECT_EQ(target.find_first_not_of('\x7f', written.size()), std::string::npos);
}

// A high surrogate as the last unit may be half of a pair, so it stays unread and the result is
// sourceExhausted. Before any unit that is not a low surrogate it is encoded alone: D83D gives ED
// A0 BD. A pair takes four bytes, so after "a" it needs a target of 5; with 4, the source goes
// back in front of both halves. In the long mixed row 40 + 1 + 20 + 3 = 64 units are consumed.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16ToUtf8,
    ::testing::Values(
        Utf16ToUtf8Case{"OneToFourBytes",
                        {0x41, 0xE9, 0x20AC, 0xD83D, 0xDE00},
                        16,
                        "\x41\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                        conversionOk,
                        5},
        Utf16ToUtf8Case{"TrailingHighSurrogateIsNotConsumed", {0x61, 0xD83D}, 16, "a", sourceExhausted, 1},
        Utf16ToUtf8Case{"LoneLowSurrogateIsEncodedAsItself", {0xDC00}, 16, "\xED\xB0\x80", conversionOk, 1},
        Utf16ToUtf8Case{"HighSurrogateBeforeOtherUnitStandsAlone",
                        {0xD83D, 0x61},
                        16,
                        "\xED\xA0\xBD\x61",
                        conversionOk,
                        2},
        Utf16ToUtf8Case{"LargestBmpUnits",
                        {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF},
                        16,
                        "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF",
                        conversionOk,
                        5},
        Utf16ToUtf8Case{"CharacterThatDoesNotFitStops", {0x61, 0xE9}, 2, "a", targetExhausted, 1},
        Utf16ToUtf8Case{
            "PairThatDoesNotFitGoesBackBeforeBothUnits", {0x61, 0xD83D, 0xDE00}, 4, "a", targetExhausted, 1},
        Utf16ToUtf8Case{"EmptySource", {}, 4, "", conversionOk, 0},
        Utf16ToUtf8Case{"PairWithExactRoom", {0x61, 0xD83D, 0xDE00}, 5, "a\xF0\x9F\x98\x80", conversionOk, 3},
        Utf16ToUtf8Case{"HighestPair", {0xDBFF, 0xDFFF}, 4, "\xF4\x8F\xBF\xBF", conversionOk, 2},
        Utf16ToUtf8Case{"HighSurrogateBeforeAPair",
                        {0xD83D, 0xD83D, 0xDE00},
                        16,
                        "\xED\xA0\xBD\xF0\x9F\x98\x80",
                        conversionOk,
                        3},
        // ASCII runs long enough to go a block at a time.
        Utf16ToUtf8Case{
            "LongAsciiRunsAroundOtherCharacters",
            WideText(40, 0x61) + WideText{0xE9} + WideText(20, 0x62) + WideText{0xD83D, 0xDE00, 0x63}, 80,
            std::string(40, 'a') + "\xC3\xA9" + std::string(20, 'b') +
                "\xF0\x9F\x98\x80"
                "c",
            conversionOk, 64},
        Utf16ToUtf8Case{"LongAsciiRunCutByTheTarget", WideText(40, 0x61), 37, std::string(37, 'a'),
                        targetExhausted, 37},
        Utf16ToUtf8Case{"LongAsciiRunEndingInAHighSurrogate", WideText(33, 0x61) + WideText{0xD83D}, 80,
                        std::string(33, 'a'), sourceExhausted, 33}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the opposite direction: here the room is counted in UTF-16 units and consumed in
// source bytes.
struct Utf8ToUtf16Case {
    const char* name;
    std::string source;
    std::size_t targetUnits;
    WideText expected;
    ConversionResult result;
    std::size_t consumed;
};

class Utf8ToUtf16 : public ::testing::TestWithParam<Utf8ToUtf16Case> {};

TEST_P(Utf8ToUtf16, WritesUnitsAndStopsWhereTheRulesSay)
{
    const Utf8ToUtf16Case& c = GetParam();
    // The filled string supplies writable room of exactly the size in the row, and its end is the
    // limit passed to the converter.
    WideText target(c.targetUnits, 0x7777);
    const char* source = c.source.data();
    WCHAR* out = &target[0];
    const ConversionResult result =
        convertUtf8ToUtf16(&source, c.source.data() + c.source.size(), &out, &target[0] + c.targetUnits);
    EXPECT_EQ(result, c.result);
    // For illegal or incomplete input this is the offset of the sequence's first byte, even when a
    // later byte is the bad one.
    EXPECT_EQ(static_cast<std::size_t>(source - c.source.data()), c.consumed);
    EXPECT_EQ(WideText(target.data(), static_cast<std::size_t>(out - target.data())), c.expected);
}

// Sequences that decode to a forbidden value are illegal although their form looks right: E0 9F 80
// would be 7C0, which fits in two bytes, ED A0 80 is the surrogate D800, and F4 90 80 80 is
// 110000, just past the last code point. A sequence that is correct so far but cut by the end
// gives sourceExhausted instead, so a caller can tell missing bytes from bad ones. A four-byte
// character needs two units of room, and with one left neither half is written.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUtf16,
    ::testing::Values(
        Utf8ToUtf16Case{"IllegalByteEndsTheText",
                        "ab\xFF"
                        "cd",
                        8,
                        {0x61, 0x62},
                        sourceIllegal,
                        2},
        Utf8ToUtf16Case{"OverlongNul", "\xC0\x80", 8, {}, sourceIllegal, 0},
        Utf8ToUtf16Case{"OverlongThreeBytes", "\xE0\x9F\x80", 8, {}, sourceIllegal, 0},
        Utf8ToUtf16Case{"EncodedSurrogate", "\xED\xA0\x80", 8, {}, sourceIllegal, 0},
        Utf8ToUtf16Case{"BeyondLastCodePoint", "\xF4\x90\x80\x80", 8, {}, sourceIllegal, 0},
        Utf8ToUtf16Case{"LeadAboveF4", "\xF5\x80\x80\x80", 8, {}, sourceIllegal, 0},
        Utf8ToUtf16Case{"StrayContinuationByte", "a\x80", 8, {0x61}, sourceIllegal, 1},
        Utf8ToUtf16Case{"BadTrailingByte", "\xE2\x28\xA1", 8, {}, sourceIllegal, 0},
        Utf8ToUtf16Case{"SequenceCutByTheEnd", "x\xE2\x82", 8, {0x78}, sourceExhausted, 1},
        Utf8ToUtf16Case{
            "CompleteSequenceAtTheEnd", "caf\xC3\xA9", 8, {0x63, 0x61, 0x66, 0xE9}, conversionOk, 5},
        Utf8ToUtf16Case{"FourBytesBecomeAPair", "\xF0\x9F\x98\x80", 8, {0xD83D, 0xDE00}, conversionOk, 4},
        Utf8ToUtf16Case{"HighestCharacters",
                        "\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
                        8,
                        {0xFFFF, 0xDBFF, 0xDFFF},
                        conversionOk,
                        7},
        Utf8ToUtf16Case{"PairWithOneUnitOfRoom", "a\xF0\x9F\x98\x80", 2, {0x61}, targetExhausted, 1},
        Utf8ToUtf16Case{"FullTarget", "ab", 1, {0x61}, targetExhausted, 1},
        Utf8ToUtf16Case{"PairWithExactRoom", "a\xF0\x9F\x98\x80", 3, {0x61, 0xD83D, 0xDE00}, conversionOk, 5},
        Utf8ToUtf16Case{"OverlongFourBytes", "a\xF0\x8F\xBF\xBF", 8, {0x61}, sourceIllegal, 1},
        Utf8ToUtf16Case{"FourBytesWithABadLastByte", "\xF0\x9F\x98\x28", 8, {}, sourceIllegal, 0},
        Utf8ToUtf16Case{"FourBytesCutByTheEnd", "a\xF0\x9F\x98", 8, {0x61}, sourceExhausted, 1},
        // ASCII runs long enough to go a block at a time.
        Utf8ToUtf16Case{
            "LongAsciiRunsAroundOtherCharacters",
            std::string(40, 'a') + "\xC3\xA9" + std::string(20, 'b') +
                "\xF0\x9F\x98\x80"
                "c",
            80, WideText(40, 0x61) + WideText{0xE9} + WideText(20, 0x62) + WideText{0xD83D, 0xDE00, 0x63},
            conversionOk, 67},
        Utf8ToUtf16Case{"IllegalByteAfterALongAsciiRun", std::string(20, 'a') + "\xFF" + std::string(20, 'b'),
                        80, WideText(20, 0x61), sourceIllegal, 20},
        Utf8ToUtf16Case{"LongAsciiRunCutByTheTarget", std::string(40, 'a'), 33, WideText(33, 0x61),
                        targetExhausted, 33},
        Utf8ToUtf16Case{"SequenceCutByTheEndAfterALongAsciiRun", std::string(30, 'x') + "\xE2\x82", 80,
                        WideText(30, 0x78), sourceExhausted, 30}),
    [](const auto& info) { return std::string(info.param.name); });

// Every length of the ASCII before a character that ends a block, in both
// directions; nothing is written past the units converted.
TEST(UnicodeBlockEdges, AsciiOfEveryLengthBeforeAnotherCharacter)
{
    // Moves the accent through every offset from 0 to 34, so it falls before, on and after the
    // edges of blocks of up to 32 characters.
    for (std::size_t ascii = 0; ascii <= 34; ++ascii) {
        const WideText wide = WideText(ascii, 0x61) + WideText{0xE9} + WideText(17, 0x62);
        const std::string utf8 = std::string(ascii, 'a') + "\xC3\xA9" + std::string(17, 'b');
        // Eight bytes beyond the limit passed to the converter reveal a block write that runs over
        // it.
        std::string bytes(utf8.size() + 8, '\x7f');
        const WCHAR* source = wide.data();
        char* out = &bytes[0];
        // The limit is the exact size of the result, so the last character must be accepted with
        // no room to spare.
        EXPECT_EQ(convertUtf16ToUtf8(&source, wide.data() + wide.size(), &out, &bytes[0] + utf8.size()),
                  conversionOk);
        EXPECT_EQ(bytes, utf8 + std::string(8, '\x7f')) << ascii;
        // One byte of room after the ASCII: the accent does not fit.
        std::string cut(utf8.size(), '\x7f');
        source = wide.data();
        out = &cut[0];
        // The accent takes two bytes and one is left. That byte must keep its filler, since half a
        // character may not be written.
        EXPECT_EQ(convertUtf16ToUtf8(&source, wide.data() + wide.size(), &out, &cut[0] + ascii + 1),
                  targetExhausted);
        EXPECT_EQ(cut, std::string(ascii, 'a') + std::string(utf8.size() - ascii, '\x7f')) << ascii;

        // The target ends with the ASCII: the accent does not fit.
        WideText units(wide.size() + 8, 0x7777);
        const char* in = utf8.data();
        WCHAR* target = &units[0];
        // At offset 0 the target has no room at all, and the call must stop before its first
        // write.
        EXPECT_EQ(convertUtf8ToUtf16(&in, utf8.data() + utf8.size(), &target, &units[0] + ascii),
                  targetExhausted);
        EXPECT_EQ(units, WideText(ascii, 0x61) + WideText(wide.size() + 8 - ascii, 0x7777)) << ascii;
        in = utf8.data();
        target = &units[0];
        // The source and target pointers were moved by the call before, so both had to be set
        // back. The limit now covers the whole string, and the source's end is what stops the
        // conversion.
        EXPECT_EQ(convertUtf8ToUtf16(&in, utf8.data() + utf8.size(), &target, &units[0] + units.size()),
                  conversionOk);
        EXPECT_EQ(units, wide + WideText(8, 0x7777)) << ascii;
    }
}

TEST(UnicodeRoundTrip, UnpairedSurrogateEndsTheWayBack)
{
    // DC00 is a low surrogate with no high one in front of it.
    const WCHAR units[] = {0x61, 0xDC00, 0x62};
    char bytes[16];
    const WCHAR* source = units;
    char* out = bytes;
    ASSERT_EQ(convertUtf16ToUtf8(&source, units + 3, &out, bytes + sizeof bytes), conversionOk);

    WCHAR back[8];
    const char* in = bytes;
    WCHAR* target = back;
    // The end of the input is where the first conversion stopped, as the rest of the array was
    // never set. The three bytes made from DC00 are illegal UTF-8, so just the "a" before them
    // comes back and the "b" after them is not reached.
    EXPECT_EQ(convertUtf8ToUtf16(&in, out, &target, back + 8), sourceIllegal);
    EXPECT_EQ(WideText(back, static_cast<std::size_t>(target - back)), WideText(1, 0x61));
}

}  // namespace
