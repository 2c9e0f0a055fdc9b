// The ANSI code page conversions as the library calls them. The same cases
// run against Windows itself (under Wine) and against our POSIX layer.
#include <gtest/gtest.h>

#include <string>

#include "platform/Platform.h"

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
