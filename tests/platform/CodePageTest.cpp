// The code-page conversions as the library calls them: the ANSI code page,
// and the code pages property sets name. The same cases run against Windows
// itself (under Wine) and against our POSIX layer.
#include <gtest/gtest.h>

#include <string>

#include "platform/Platform.h"
#include "support/Sha256.h"
#include "text/CodePageText.h"
#include "text/DInlineString.h"

namespace {

using WideText = std::basic_string<WCHAR>;

// Windows-1252 at 80-9F; the five unassigned bytes stand for the C1
// control of the same value.
const WCHAR high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Outside 80-9F a byte and its character have the same number: 0xE9 gives U+00E9, while 0x80 gives
// high[0], U+20AC.
WCHAR expectedUnit(int byte)
{
    return byte >= 0x80 && byte < 0xA0 ? high[byte - 0x80] : static_cast<WCHAR>(byte);
}

TEST(AnsiCodePage, EveryByteWidensAndComesBack)
{
    // An int counter, since an unsigned char could never reach 256 and the loop would not end.
    for (int byte = 1; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        WCHAR unit = 0;
        ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, &in, 1, &unit, 1), 1) << byte;
        EXPECT_EQ(unit, expectedUnit(byte)) << std::hex << byte;

        char out = 0;
        // Starts as TRUE, so the FALSE expected below must be written by the call.
        BOOL usedDefault = TRUE;
        ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, &unit, 1, &out, 1, "$", &usedDefault), 1) << byte;
        // Where char is signed, bytes from 0x80 up are negative; the cast brings them back to
        // 128-255 for the comparison.
        EXPECT_EQ(static_cast<unsigned char>(out), byte) << std::hex << byte;
        EXPECT_FALSE(usedDefault) << std::hex << byte;
    }
}

TEST(AnsiCodePage, CharactersOutsideThePageBecomeTheDefault)
{
    // Each half of the surrogate pair counts as a unit and gets a default of its own. U+0082 and
    // U+009F have no byte, because the page uses 82 and 9F for U+201A and U+0178.
    const WideText outside = {0x4E2D, 0x0416, 0x3042, 0xD83D, 0xDE00, 0x0082, 0x009F};
    std::string out(outside.size(), 'x');
    BOOL usedDefault = FALSE;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, outside.data(), static_cast<int>(outside.size()), &out[0],
                                  static_cast<int>(out.size()), "$", &usedDefault),
              7);
    EXPECT_EQ(out, "$$$$$$$");
    EXPECT_TRUE(usedDefault);
}

TEST(AnsiCodePage, MeasuringAndTerminatedSources)
{
    const WCHAR wide[] = {'a', 0xE9, 0x20AC, 0};
    // No target and a size of 0 only measure. An explicit length of 3 counts just those units; -1
    // reads up to the terminator and counts it too, giving 4.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, 3, nullptr, 0, "$", nullptr), 3);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, "$", nullptr), 4);
    char out[4];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, out, 4, "$", nullptr), 4);
    EXPECT_STREQ(out, "a\xE9\x80");

    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
    WCHAR units[4];
    // The q is no hex digit, so the escape ends at 93. The result is the opening quote, q and the
    // terminator: 3.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x93q", -1, units, 4), 3);
    EXPECT_EQ(WideText(units), WideText({0x201C, 'q'}));
}

TEST(AnsiCodePage, TooSmallTargetFailsWithInsufficientBuffer)
{
    WCHAR units[2];
    // Clears the last error first, so that a code left by an earlier call cannot pass for this
    // one's.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcd", 4, units, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    const WCHAR wide[] = {'a', 'b', 'c'};
    char out[2];
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, 3, out, 2, "$", nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(AnsiCodePage, EmptyOrNullSourceIsAnInvalidParameter)
{
    WCHAR unit;
    SetLastError(ERROR_SUCCESS);
    // A length of 0 is an error and not an empty success, so a caller with empty text has to
    // handle it before the call.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "", 0, &unit, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    char byte;
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, nullptr, 1, &byte, 1, "$", nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace

// The code pages property sets name: the same bytes give the same
// characters (and the same failures) on Windows and in our layer.
namespace {

struct WideningCase {
    const char* label;
    UINT codePage;
    std::string bytes;
    WideText units;  // empty: no character for the bytes
};

void PrintTo(const WideningCase& c, std::ostream* os)
{
    *os << c.label;
}

class NamedCodePage : public testing::TestWithParam<WideningCase> {};

TEST_P(NamedCodePage, WidensOrRefusesTheBytes)
{
    const WideningCase& c = GetParam();
    const int count = static_cast<int>(c.bytes.size());
    WCHAR units[8] = {};
    SetLastError(ERROR_SUCCESS);
    const int measured =
        MultiByteToWideChar(c.codePage, MB_ERR_INVALID_CHARS, c.bytes.data(), count, nullptr, 0);
    const int written =
        MultiByteToWideChar(c.codePage, MB_ERR_INVALID_CHARS, c.bytes.data(), count, units, 8);
    if (c.units.empty()) {
        EXPECT_EQ(measured, 0);
        EXPECT_EQ(written, 0);
        EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    } else {
        EXPECT_EQ(measured, static_cast<int>(c.units.size()));
        ASSERT_EQ(written, static_cast<int>(c.units.size()));
        EXPECT_EQ(WideText(units, static_cast<std::size_t>(written)), c.units);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NamedCodePage,
    testing::Values(WideningCase{"ShiftJisKanji", 932, "\x93\xFA\x96\x7B", {0x65E5, 0x672C}},
                    WideningCase{"ShiftJisHalfWidthKatakana", 932, "\xB1\xDF", {0xFF71, 0xFF9F}},
                    WideningCase{"ShiftJisUserDefined", 932, "\xF0\x40", {0xE000}},
                    WideningCase{"ShiftJisLeadAlone", 932, "ab\x81", {}},
                    WideningCase{"ShiftJisLeadBeforeBlank", 932, "\x81\x20", {}},
                    WideningCase{"ShiftJisEightyIsC1", 932, "\x80", {0x0080}},
                    WideningCase{"GbkEuro", 936, "\x80", {0x20AC}},
                    WideningCase{"GbkHanzi", 936, "\xD6\xD0", {0x4E2D}},
                    WideningCase{"GbkLastByte", 936, "\xFF", {}},
                    WideningCase{"UhcHangul", 949, "\xB0\xA1\x81\x41", {0xAC00, 0xAC02}},
                    WideningCase{"Big5IdeographicSpace", 950, "\xA1\x40\xA4\xA4", {0x3000, 0x4E2D}},
                    WideningCase{"Big5LeadBeforeDigit", 950, "\xA4\x31", {}},
                    WideningCase{"Cyrillic", 1251, "\xC8\xE2\xE0\xED", {0x0418, 0x0432, 0x0430, 0x043D}},
                    WideningCase{"CyrillicUnassignedIsC1", 1251, "\x98", {0x0098}},
                    WideningCase{"CentralEuropean", 1250, "\x8A\xB9\xF8", {0x0160, 0x0105, 0x0159}},
                    WideningCase{"GreekUnassigned", 1253, "\xAA", {}},
                    WideningCase{"GreekUnassignedIsC1", 1253, "\x81", {0x0081}},
                    WideningCase{"TurkishDotlessI", 1254, "\xFD\xDD", {0x0131, 0x0130}},
                    WideningCase{"HebrewHolamHaserForVav", 1255, "\xCA", {0x05BA}},
                    WideningCase{"HebrewUnassigned", 1255, "\xD9", {}},
                    WideningCase{"ArabicEveryByte", 1256, "\x81\x90", {0x067E, 0x06AF}},
                    WideningCase{"BalticUnassigned", 1257, "\xA1", {}},
                    WideningCase{"VietnameseMarkStaysApart", 1258, "a\xEC", {'a', 0x0301}},
                    WideningCase{"Thai", 874, "\xA1\xE0", {0x0E01, 0x0E40}},
                    WideningCase{"ThaiUnassigned", 874, "\xDB", {}},
                    WideningCase{"AnsiUnassignedIsC1", 1252, "\x81\x8D", {0x0081, 0x008D}}),
    [](const testing::TestParamInfo<WideningCase>& info) { return std::string(info.param.label); });

}  // namespace

// What the library makes of a property set's 8-bit text in its code page.
namespace {

struct TextCase {
    const char* label;
    UINT codePage;
    std::string bytes;
    std::string utf8;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.label;
}

class CodePageText : public testing::TestWithParam<TextCase> {};

TEST_P(CodePageText, GivesTheCharactersOrReplacements)
{
    const TextCase& c = GetParam();
    DString80 out;
    out.append("stale");
    ASSERT_TRUE(assignCodePageText(out, c.codePage, c.bytes.c_str()));
    EXPECT_EQ(std::string(out.text(), static_cast<std::size_t>(out.length())), c.utf8);
}

const char fffd[] = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Table, CodePageText,
    testing::Values(
        TextCase{"ShiftJis", 932, "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},
        TextCase{"ShiftJisUserDefinedIsUnknown", 932, "a\xF0\x40z", std::string("a") + fffd + "z"},
        TextCase{"ShiftJisLeadAtTheEnd", 932, "ab\x81", std::string("ab") + fffd},
        TextCase{"ShiftJisLeadBeforeBlankKeepsIt", 932, "\x81 x", std::string(fffd) + " x"},
        TextCase{"ShiftJisPairWithoutCharacter", 932, "\x81\x7Fx", std::string(fffd) + "x"},
        TextCase{"ShiftJisEightyIsUnknown", 932, "\x80", fffd},
        TextCase{"GbkUserDefinedIsUnknown", 936, "\xA1\x40!", std::string(fffd) + "!"},
        TextCase{"UhcUserDefinedIsUnknown", 949, "\xC9\xA1!", std::string(fffd) + "!"},
        TextCase{"Big5UserDefinedIsUnknown", 950, "\x81\x40\xA4\xA4", std::string(fffd) + "\xE4\xB8\xAD"},
        TextCase{"Big5LastByteIsUnknown", 950,
                 "\xFF"
                 "a",
                 std::string(fffd) + "a"},
        TextCase{"Cyrillic", 1251, "\xC8\xE2\xE0\xED", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"},
        TextCase{"CyrillicThatLooksLikeUtf8", 1251, "\xD0\x9F", "\xD0\xA0\xD1\x9F"},
        TextCase{"CyrillicUnassignedIsUnknown", 1251, "a\x98z", std::string("a") + fffd + "z"},
        TextCase{"AnsiUnassignedIsUnknown", 1252, "Caf\xE9\x81", std::string("Caf\xC3\xA9") + fffd},
        TextCase{"GreekUnassigned", 1253, "\xAA\xC1", std::string(fffd) + "\xCE\x91"},
        TextCase{"HebrewPoint", 1255, "\xCA", "\xD6\xBA"},
        TextCase{"VietnameseMark", 1258, "a\xEC", "a\xCC\x81"},
        TextCase{"ThaiUnassigned", 874, "\xDB\xA1", std::string(fffd) + "\xE0\xB8\x81"},
        TextCase{"Utf8Kept", 65001, "Caf\xC3\xA9 \xF0\x9F\x98\x80", "Caf\xC3\xA9 \xF0\x9F\x98\x80"},
        TextCase{"Utf8CutByTheEnd", 65001, "a\xE2\x82", std::string("a") + fffd},
        TextCase{"Utf8CutInside", 65001, "\xF0\x9F\x98x", std::string(fffd) + "x"},
        TextCase{"Utf8Overlong", 65001, "\xC0\x80", std::string(fffd) + fffd},
        TextCase{"Utf8EncodedSurrogate", 65001, "\xED\xA0\x80", std::string(fffd) + fffd + fffd},
        TextCase{"Utf8StrayTrail", 65001,
                 "a\x80"
                 "b",
                 std::string("a") + fffd + "b"},
        TextCase{"LongTextAcrossSlices", 932,
                 std::string(700, 'a') + "\x93\xFA" + std::string(300, '\x85') + "b",
                 std::string(700, 'a') + "\xE6\x97\xA5" +
                     [] {
                         std::string replaced;
                         for (int i = 0; i < 150; ++i) replaced += fffd;
                         return replaced;
                     }() +
                     "b"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.label); });

TEST(CodePageText, OtherCodePagesAreNotRead)
{
    DString80 out;
    for (UINT codePage : {0u, 437u, 1200u, 10000u, 65000u}) {
        out.append("stale");
        EXPECT_FALSE(assignCodePageText(out, codePage, "abc")) << codePage;
        EXPECT_EQ(out.length(), 0) << codePage;
    }
    EXPECT_TRUE(assignCodePageText(out, 932, nullptr));
    EXPECT_EQ(out.length(), 0);
}

// Every byte and every pair of bytes (NUL ends a property's text, so none
// holds one), in every code page read: the digest of what they give, the
// same on Windows and on Linux.
struct DigestCase {
    UINT codePage;
    const char* digest;
};

void PrintTo(const DigestCase& c, std::ostream* os)
{
    *os << c.codePage;
}

class CodePageDigest : public testing::TestWithParam<DigestCase> {};

TEST_P(CodePageDigest, EveryByteAndPairGivesTheSameText)
{
    const UINT codePage = GetParam().codePage;
    std::string all;
    DString80 out;
    char bytes[3] = {0, 0, 0};
    for (int first = 1; first < 256; ++first) {
        bytes[0] = static_cast<char>(first);
        for (int second = 0; second < 256; ++second) {
            bytes[1] = static_cast<char>(second);
            ASSERT_TRUE(assignCodePageText(out, codePage, bytes));
            all.append(out.text(), static_cast<std::size_t>(out.length()));
            all += '\n';
        }
    }
    EXPECT_EQ(sha256Hex(all), GetParam().digest) << codePage;
}

INSTANTIATE_TEST_SUITE_P(
    EveryCodePage, CodePageDigest,
    testing::Values(DigestCase{874, "dd377018a2839c851f84992dcef4b2aa88711eb56359e93e7cf9e843564d685b"},
                    DigestCase{932, "04949e8378ee34d2a500a9ecf7a439759c04f7ec905b3a15f8943fbb867d82de"},
                    DigestCase{936, "44b7f9e515e5d4dda025f2672861ef143f76dac707ff05e0c15db5ba7936d7a9"},
                    DigestCase{949, "6c7359cb6315a363468f65306b3e23be9f430ee32f739f5a1675c5738e2eeb70"},
                    DigestCase{950, "f8bc4fb78c3b128bd5970d10c17f9523fec933ed3211a7a01f390f2ed5992267"},
                    DigestCase{1250, "fcb8e28972920f6436da1c5aec367abe7db8f21d4b60764f7b7d4a55305c5c7e"},
                    DigestCase{1251, "4a84a1c0777c427ac714e62cbfb7e45376c4b5db8c10631be1ce2c8280c8b7bc"},
                    DigestCase{1252, "c99173e61d8f4fad31a925b8bf427e31aa1203ef5765a40000721824bee5d17a"},
                    DigestCase{1253, "193a66140e7e380d9563272a716086d275217e7db9d1afb7d97701552e77ac2a"},
                    DigestCase{1254, "52977019c7b6b05864020548b2ab8788256ad9d376e33f1dd6de4c7b5fa25db5"},
                    DigestCase{1255, "ff4ed41debc9878a327a977f8d7e3ff13c5377d62f832dda0e6a37dd7db0f353"},
                    DigestCase{1256, "5a97d25c4cafac4578263e27e40cc134bf82820b4e35e6622cd106b6ee0a18da"},
                    DigestCase{1257, "3b13e1044efe2a1cbd2b77068313ddd65714ed3a81d3cedcee4bf8a7830bd6e9"},
                    DigestCase{1258, "507b5749d3c5f79dd71b7aa95f73ac84b0a0e0a431a3f455ca450e19a1d82548"}),
    [](const testing::TestParamInfo<DigestCase>& info) {
        return "CodePage" + std::to_string(info.param.codePage);
    });

}  // namespace
