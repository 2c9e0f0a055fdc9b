// The text kernels of each vector path the processor has: the UTF-8 check
// stops where the rules say at every position within and across blocks, the
// conversions give the bytes and units of the texts at every offset and
// write nothing past them, and a sweep of generated texts meets the
// reference kernels everywhere (tests/support/KernelDifferences.h).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/KernelDifferences.h"
#include "support/TextBytes.h"
#include "text/TextKernels.h"

namespace {

const VectorPath paths[] = {VectorPath::scalar, VectorPath::sse2, VectorPath::avx2};

std::string pathName(const ::testing::TestParamInfo<VectorPath>& info)
{
    return vectorPathName(info.param);
}

class KernelPath : public ::testing::TestWithParam<VectorPath> {
protected:
    void SetUp() override
    {
        if (!processorHas(GetParam())) GTEST_SKIP() << "the processor has no " << vectorPathName(GetParam());
    }
    const TextKernels& kernels() const { return textKernels(GetParam()); }
};

struct Utf8CheckCase {
    const char* name;
    std::string bytes;
    unsigned stops;
    // Where the check stops within bytes.
    std::size_t stop;
};

void PrintTo(const Utf8CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

const unsigned lines = stopAtLineFeed | stopAtCarriageReturn;
const unsigned formatter = stopAtLineFeed | stopAtC1;

const Utf8CheckCase utf8CheckCases[] = {
    {"OneToFourBytes", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", 0, 10},
    {"ContinuationAlone",
     "ab\x80"
     "cd",
     0, 2},
    {"ContinuationAfterWholeCharacter", "\xC3\xA9\xA9", 0, 2},
    {"OverlongTwoBytes", "\xC0\x80", 0, 0},
    {"OverlongTwoBytesC1", "x\xC1\xBF", 0, 1},
    {"OverlongThreeBytes", "\xE0\x9F\xBF", 0, 0},
    {"FirstThreeBytes", "\xE0\xA0\x80", 0, 3},
    {"EncodedHighSurrogate", "x\xED\xA0\x80", 0, 1},
    {"EncodedLowSurrogate", "x\xED\xBF\xBF", 0, 1},
    {"LastBeforeSurrogates", "\xED\x9F\xBF", 0, 3},
    {"OverlongFourBytes", "\xF0\x8F\xBF\xBF", 0, 0},
    {"FirstFourBytes", "\xF0\x90\x80\x80", 0, 4},
    {"LastCharacter", "\xF4\x8F\xBF\xBF", 0, 4},
    {"BeyondTheLastCharacter", "ab\xF4\x90\x80\x80", 0, 2},
    {"LeadOfNothing", "abc\xF5\x80\x80\x80", 0, 3},
    {"LeadOfFiveBytes", "\xF8\x88\x80\x80\x80", 0, 0},
    {"ByteFF", "a\xFF", 0, 1},
    {"CutByTheEnd", "ab\xE4\xB8", 0, 2},
    {"CutFourBytesByTheEnd", "ab\xF0\x9F\x98", 0, 2},
    {"LeadInsteadOfContinuation", "\xC3\xC3\xA9", 0, 0},
    {"AsciiInsteadOfContinuation",
     "\xE4\xB8"
     "a",
     0, 0},
    {"C1Stops", "a\xC2\x9F", formatter, 1},
    {"C1FirstStops", "a\xC2\x80", formatter, 1},
    {"AfterC1Passes", "a\xC2\xA0", formatter, 3},
    {"C1PassesWithoutTheStop", "a\xC2\x9F", lines, 3},
    {"LineFeedStops", "ab\ncd", formatter, 2},
    {"LineFeedPassesWithoutTheStop", "ab\ncd", 0, 5},
    {"CarriageReturnStops", "ab\rcd", lines, 2},
    {"CarriageReturnPassesForTheFormatter", "ab\rcd", formatter, 5},
    {"NulPasses", std::string("a\0b", 3), lines, 3},
};

class Utf8Check : public ::testing::TestWithParam<std::tuple<VectorPath, Utf8CheckCase>> {};

// Each case after ASCII of every length up to past two blocks of AVX2, and
// before ASCII or nothing.
TEST_P(Utf8Check, StopsWhereTheRulesSayAtEveryPosition)
{
    const VectorPath path = std::get<0>(GetParam());
    const Utf8CheckCase& c = std::get<1>(GetParam());
    if (!processorHas(path)) GTEST_SKIP() << "the processor has no " << vectorPathName(path);
    for (std::size_t before = 0; before <= 70; ++before) {
        for (std::size_t after : {0, 1, 40}) {
            const std::string text = std::string(before, 'x') + c.bytes + std::string(after, 'y');
            const std::size_t expected = before + c.stop + (c.stop == c.bytes.size() ? after : 0);
            EXPECT_EQ(textKernels(path).wellFormedUtf8Length(text.data(), text.size(), c.stops), expected)
                << before << " bytes before, " << after << " after";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Check,
                         ::testing::Combine(::testing::ValuesIn(paths), ::testing::ValuesIn(utf8CheckCases)),
                         [](const auto& info) {
                             return std::string(vectorPathName(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

// Text of every kind, with the ASCII around it of every length: Latin,
// Cyrillic, CJK, the edges of the ranges, a Cyrillic word and CJK longer
// than a block.
const char utf8Text[] =
    "Gr\xC3\xBC\xC3\x9F"
    "e \xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C "
    "\xE4\xB8\xAD\xE6\x96\x87\xE3\x81\xA7\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xE2\x82\xAC "
    "\xD0\x97\xD0\xB4\xD1\x80\xD0\xB0\xD0\xB2\xD1\x81\xD1\x82\xD0\xB2\xD1\x83\xD0\xB9\xD1\x82\xD0\xB5 "
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD"
    "\x97\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82\xE4\xB8\xAD\xE6\x96\x87\xE5"
    "\xAD\x97";
const WCHAR utf16Text[] = {
    'G',    'r',    0x00FC, 0x00DF, 'e',    0x0020, 0x0416, 0x0438, 0x0437, 0x043D, 0x044C, 0x0020, 0x4E2D,
    0x6587, 0x3067, 0x0080, 0x07FF, 0x0800, 0xFFFF, 0x20AC, 0x0020, 0x0417, 0x0434, 0x0440, 0x0430, 0x0432,
    0x0441, 0x0442, 0x0432, 0x0443, 0x0439, 0x0442, 0x0435, 0x0020, 0x65E5, 0x672C, 0x8A9E, 0x3067, 0x3059,
    0x3002, 0x4E2D, 0x6587, 0x5B57, 0x65E5, 0x672C, 0x8A9E, 0x3067, 0x3059, 0x3002, 0x4E2D, 0x6587, 0x5B57};
const char emoji[] = "\xF0\x9F\x98\x80";
const WCHAR emojiUnits[] = {0xD83D, 0xDE00};

TEST_P(KernelPath, ConvertsToUtf8AtEveryOffsetWritingNothingPast)
{
    for (std::size_t before = 0; before <= 40; ++before) {
        for (std::size_t after : {0, 5, 40}) {
            const WideText units = WideText(before, 'x') +
                                   WideText(utf16Text, sizeof utf16Text / sizeof *utf16Text) +
                                   WideText(after, 'y');
            const std::string expected = std::string(before, 'x') + utf8Text + std::string(after, 'y');
            std::vector<char> out(3 * units.size() + 64, '\x7f');
            const std::size_t n = kernels().utf16ToUtf8(reinterpret_cast<const std::uint16_t*>(units.data()),
                                                        units.size(), out.data());
            EXPECT_EQ(hexOf(std::string(out.data(), n)), hexOf(expected))
                << before << " before, " << after << " after";
            EXPECT_EQ(std::string(out.data() + n, out.size() - n), std::string(out.size() - n, '\x7f'));
        }
    }
}

TEST_P(KernelPath, ConvertsToUtf16AtEveryOffsetWritingNothingPast)
{
    for (std::size_t before = 0; before <= 70; ++before) {
        for (std::size_t after : {0, 5, 40}) {
            const std::string bytes =
                std::string(before, 'x') + utf8Text + emoji + utf8Text + std::string(after, 'y');
            const WideText text(utf16Text, sizeof utf16Text / sizeof *utf16Text);
            const WideText expected =
                WideText(before, 'x') + text + WideText(emojiUnits, 2) + text + WideText(after, 'y');
            std::vector<WCHAR> out(bytes.size() + 64, 0x7777);
            const std::size_t n = kernels().utf8ToUtf16(bytes.data(), bytes.size(),
                                                        reinterpret_cast<std::uint16_t*>(out.data()));
            EXPECT_EQ(WideText(out.data(), n), expected) << before << " before, " << after << " after";
            EXPECT_EQ(WideText(out.data() + n, out.size() - n), WideText(out.size() - n, 0x7777));
        }
    }
}

// A pair, a low half alone and a high half alone before ASCII, after ASCII
// of every length: a pair meets every block end.
TEST_P(KernelPath, ConvertsSurrogatesAtEveryPosition)
{
    const WCHAR surrogates[] = {0xD83D, 0xDE00, 0xDC00, 0xD800, 'a', 0x4E2D, 0xDBFF, 0xDFFF};
    const std::string expected =
        "\xF0\x9F\x98\x80\xED\xB0\x80\xED\xA0\x80"
        "a\xE4\xB8\xAD\xF4\x8F\xBF\xBF";
    for (std::size_t before = 0; before <= 40; ++before) {
        const WideText units = WideText(before, 'x') + WideText(surrogates, 8) + WideText(20, 0x00E9);
        std::string utf8 = std::string(before, 'x') + expected;
        for (int i = 0; i < 20; ++i) utf8 += "\xC3\xA9";
        std::vector<char> out(3 * units.size() + 64, '\x7f');
        const std::size_t n = kernels().utf16ToUtf8(reinterpret_cast<const std::uint16_t*>(units.data()),
                                                    units.size(), out.data());
        EXPECT_EQ(hexOf(std::string(out.data(), n)), hexOf(utf8)) << before;
        EXPECT_EQ(std::string(out.data() + n, out.size() - n), std::string(out.size() - n, '\x7f'));
    }
}

TEST_P(KernelPath, NarrowsTheAsciiAtTheStartOfEveryLength)
{
    for (std::size_t ascii = 0; ascii <= 70; ++ascii) {
        for (WCHAR stop : {0x0080, 0x00E9, 0xFF41, 0x0000}) {
            WideText units;
            for (std::size_t i = 0; i < ascii; ++i) units += static_cast<WCHAR>('a' + i % 26);
            // A NUL is ASCII: then all of it is.
            units += stop;
            units += WideText(10, 'z');
            const std::size_t expected = stop == 0 ? units.size() : ascii;
            std::string out(units.size() + 8, '\x7f');
            const std::size_t n = kernels().asciiToBytes(reinterpret_cast<const std::uint16_t*>(units.data()),
                                                         units.size(), &out[0]);
            ASSERT_EQ(n, expected) << ascii;
            for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(out[i], static_cast<char>(units[i])) << i;
            // Past the room of a byte a unit nothing is written.
            EXPECT_EQ(out.substr(units.size()), std::string(out.size() - units.size(), '\x7f'));
        }
    }
}

struct AsciiLinesCase {
    const char* name;
    std::string bytes;
    TextLineState from;
    std::size_t taken;
    TextLineState to;
};

void PrintTo(const AsciiLinesCase& c, std::ostream* os)
{
    *os << c.name;
}

const AsciiLinesCase asciiLinesCases[] = {
    {"LinesOfText", "ab\ncd\ne", {false, false}, 7, {false, false}},
    {"EndsAtALineStart", "ab\n", {false, false}, 3, {true, false}},
    {"EmptyLineStopsAfterIt", "ab\n\ncd", {false, false}, 4, {true, true}},
    {"EmptyLineAtTheStart", "\nab", {true, false}, 1, {true, true}},
    {"AfterAnEmptyLineNothing", "ab", {true, true}, 0, {true, true}},
    {"CarriageReturnStops", "ab\rcd", {false, false}, 2, {false, false}},
    {"NonAsciiStops", "ab\xC3\xA9", {false, false}, 2, {false, false}},
    {"NulIsTaken", std::string("a\0b", 3), {false, false}, 3, {false, false}},
};

class AsciiLines : public ::testing::TestWithParam<std::tuple<VectorPath, AsciiLinesCase>> {};

// Each case after ASCII of every length that leaves its state (text, or text
// and an LF), so that its bytes meet every block edge, and before more ASCII.
TEST_P(AsciiLines, TakesTheAsciiOfTheLinesAtEveryPosition)
{
    const VectorPath path = std::get<0>(GetParam());
    const AsciiLinesCase& c = std::get<1>(GetParam());
    if (!processorHas(path)) GTEST_SKIP() << "the processor has no " << vectorPathName(path);
    // After an empty line nothing is taken: no text before can show it.
    const std::size_t longest = c.from.emptyLineSeen ? 0 : 70;
    for (std::size_t before = 0; before <= longest; ++before) {
        std::string prefix(before, 'x');
        if (c.from.atLineStart && before > 0) prefix.back() = '\n';
        TextLineState state = before == 0 ? c.from : TextLineState{false, false};
        const std::string text = prefix + c.bytes + std::string(40, 'y');
        std::vector<std::uint16_t> out(text.size() + 8, 0x7777);
        const std::size_t taken =
            textKernels(path).asciiLinesToUtf16(text.data(), text.size(), out.data(), state);
        // A case taken whole is followed by the ASCII after it.
        const bool whole = c.taken == c.bytes.size() && !(c.to.atLineStart && c.to.emptyLineSeen);
        EXPECT_EQ(taken, before + c.taken + (whole ? 40 : 0)) << before;
        EXPECT_EQ(state.atLineStart, whole ? false : c.to.atLineStart) << before;
        EXPECT_EQ(state.emptyLineSeen, whole ? false : c.to.emptyLineSeen) << before;
        for (std::size_t i = 0; i < taken; ++i) ASSERT_EQ(out[i], static_cast<unsigned char>(text[i])) << i;
        EXPECT_EQ(out[taken], 0x7777) << before;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AsciiLines,
                         ::testing::Combine(::testing::ValuesIn(paths), ::testing::ValuesIn(asciiLinesCases)),
                         [](const auto& info) {
                             return std::string(vectorPathName(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

// Generated texts of every piece the kernels tell apart, against the
// reference kernels (a fixed generator: every run tries the same texts).
TEST_P(KernelPath, MeetsTheReferenceOnGeneratedTexts)
{
    std::uint32_t seed = 29;
    for (int text = 0; text < 60; ++text) {
        std::vector<std::uint8_t> choices(1 + text % 40);
        for (std::uint8_t& choice : choices) {
            seed = seed * 1103515245u + 12345u;
            choice = static_cast<std::uint8_t>(seed >> 16);
        }
        const std::string utf8 = kernelUtf8(choices.data(), choices.size());
        const std::u16string utf16 = kernelUtf16(choices.data(), choices.size());
        ASSERT_EQ(kernelDifferences(GetParam(), utf8, utf16), "") << "text " << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, KernelPath, ::testing::ValuesIn(paths), pathName);

TEST(VectorPaths, EveryProcessorHasScalarAndSse2)
{
    EXPECT_TRUE(processorHas(VectorPath::scalar));
    EXPECT_TRUE(processorHas(VectorPath::sse2));
    EXPECT_STREQ(vectorPathName(VectorPath::avx2), "avx2");
}

TEST(VectorPaths, TheProcessTakesThePathItIsGiven)
{
    const VectorPath before = vectorPath();
    useVectorPath(VectorPath::scalar);
    EXPECT_EQ(&textKernels(), &textKernels(VectorPath::scalar));
    EXPECT_EQ(vectorPath(), VectorPath::scalar);
    useVectorPath(VectorPath::sse2);
    EXPECT_EQ(vectorPath(), VectorPath::sse2);
    useVectorPath(before);
}

}  // namespace
