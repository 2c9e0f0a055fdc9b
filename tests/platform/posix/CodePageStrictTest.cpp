// Our code page has no best-fit mappings: whatever Windows-1252 lacks is the
// default character, where Windows would pick a look-alike for some.
#include <gtest/gtest.h>

#include <string>

#include "platform/Platform.h"

namespace {

TEST(AnsiCodePageStrict, LookAlikesAreNotSubstituted)
{
    const WCHAR lookAlikes[] = {0x0100, 0x0131, 0x2033, 0xFF21, 0x00A0};
    char out[5];
    BOOL usedDefault = FALSE;
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, lookAlikes, 5, out, 5, "$", &usedDefault), 5);
    EXPECT_EQ(std::string(out, 5), "$$$$\xA0");
    EXPECT_TRUE(usedDefault);
}

TEST(AnsiCodePageStrict, OnlyTheAnsiCodePageAndNoFlags)
{
    WCHAR unit;
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(MultiByteToWideChar(65001, 0, "a", 1, &unit, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 1, "a", 1, &unit, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", 1, &unit, 1), 1);

    char byte;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, &unit, 1, &byte, 1, nullptr, nullptr), 1);
    const WCHAR outside = 0x4E2D;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, &outside, 1, &byte, 1, nullptr, nullptr), 1);
    EXPECT_EQ(byte, '?');
}

}  // namespace

namespace {

// The code pages read through the C library take MB_ERR_INVALID_CHARS only,
// and have no characters in the user-defined areas, which Windows maps to
// private use (the library shows both as U+FFFD).
TEST(NamedCodePageStrict, OnlyFailingOnUnknownBytesAndNoUserDefinedArea)
{
    WCHAR units[2];
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(MultiByteToWideChar(932, 0, "a", 1, units, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    for (const auto& userDefined : {std::make_pair(936u, "\xA1\x40"), std::make_pair(949u, "\xC9\xA1"),
                                    std::make_pair(950u, "\x81\x40")}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(
            MultiByteToWideChar(userDefined.first, MB_ERR_INVALID_CHARS, userDefined.second, 2, units, 2), 0)
            << userDefined.first;
        EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION) << userDefined.first;
    }
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "\x93\xFA\x96\x7B", 4, units, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace
