// The program's own command line and path; the same cases run against
// Windows (under Wine) and against our POSIX layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support/TextBytes.h"

namespace {

// The name becomes the test's suffix; line is the raw command line and arguments is the complete
// expected list, program first.
struct SplitCase {
    const char* name;
    WideText line;
    std::vector<WideText> arguments;
};

class CommandLineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, GivesTheArgumentsByTheWindowsRules)
{
    const SplitCase& c = GetParam();
    // Starts at a value that no successful split can give.
    int count = -1;
    LPWSTR* arguments = CommandLineToArgvW(c.line.c_str(), &count);
    ASSERT_NE(arguments, nullptr);
    std::vector<WideText> got;
    // The strings are copied out here because they live in the same block as the array, which one
    // LocalFree releases below.
    for (int i = 0; i < count; ++i) got.push_back(arguments[i]);
    // As with argv, a null pointer follows the last argument and is not counted.
    EXPECT_EQ(arguments[count], nullptr);
    LocalFree(arguments);
    EXPECT_EQ(got, c.arguments);
}

// Backslashes count as escapes only directly before a quote. An even number halves and the quote
// then opens or closes quoting: two before the closing quote give one backslash and end the
// argument. An odd number halves and leaves a literal quote: three give one backslash and a quote.
// In the program name no backslash escapes anything. Quotes in the middle of an argument join
// their text to it, and trailing blanks add no empty argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineSplit,
    ::testing::Values(SplitCase{"ProgramAlone", OSV_WIDE("prog.exe"), {OSV_WIDE("prog.exe")}},
                      SplitCase{"BlanksSeparate",
                                OSV_WIDE("prog  a\tb   c "),
                                {OSV_WIDE("prog"), OSV_WIDE("a"), OSV_WIDE("b"), OSV_WIDE("c")}},
                      SplitCase{"QuotesKeepBlanks",
                                OSV_WIDE("prog \"a b\" x\"y z\"w"),
                                {OSV_WIDE("prog"), OSV_WIDE("a b"), OSV_WIDE("xy zw")}},
                      SplitCase{"EmptyQuotedArgument",
                                OSV_WIDE("prog \"\" b"),
                                {OSV_WIDE("prog"), OSV_WIDE(""), OSV_WIDE("b")}},
                      SplitCase{"BackslashesAloneAreLiteral",
                                OSV_WIDE("prog a\\\\b\\ c:\\dir\\"),
                                {OSV_WIDE("prog"), OSV_WIDE("a\\\\b\\"), OSV_WIDE("c:\\dir\\")}},
                      SplitCase{"OddBackslashesQuoteAQuote",
                                OSV_WIDE("prog a\\\"b \\\\\\\"c"),
                                {OSV_WIDE("prog"), OSV_WIDE("a\"b"), OSV_WIDE("\\\"c")}},
                      SplitCase{"EvenBackslashesBeforeAQuoteHalve",
                                OSV_WIDE("prog \"a\\\\\" b"),
                                {OSV_WIDE("prog"), OSV_WIDE("a\\"), OSV_WIDE("b")}},
                      SplitCase{"QuotedProgramNameHasNoEscapes",
                                OSV_WIDE("\"c:\\my dir\\prog.exe\" -o x"),
                                {OSV_WIDE("c:\\my dir\\prog.exe"), OSV_WIDE("-o"), OSV_WIDE("x")}},
                      SplitCase{"NonAsciiPassesUnchanged",
                                OSV_WIDE("prog \"d\u00e9j\u00e0 vu.txt\" \u4e2d"),
                                {OSV_WIDE("prog"), OSV_WIDE("d\u00e9j\u00e0 vu.txt"), OSV_WIDE("\u4e2d")}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// The file name of a path, up to its extension: the same on both systems.
WideText stemOf(const WideText& path)
{
    // Takes either separator, so a Windows and a POSIX path both lose their folders.
    const std::size_t slash = path.find_last_of(OSV_WIDE("\\/"));
    WideText name = slash == WideText::npos ? path : path.substr(slash + 1);
    // Searched only after the folders are gone, so a dot in a folder's name cuts nothing. Only the
    // last dot counts: a.b.exe gives a.b, and a name without a dot stays whole.
    const std::size_t dot = name.rfind(u'.');
    return dot == WideText::npos ? name : name.substr(0, dot);
}

TEST(ProgramPath, NamesThisProgram)
{
    WCHAR buffer[1024];
    SetLastError(12345);
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 1024);
    // 0 would mean failure and 1024 a path that was cut; only a length in between is a complete
    // path.
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, 1024u);
    // The length returned leaves out the terminator.
    EXPECT_EQ(WideText(buffer).size(), length);
    EXPECT_EQ(stemOf(buffer), OSV_WIDE("osv_platform_tests"));
}

TEST(ProgramPath, TooSmallABufferIsCutAndSaysSo)
{
    WCHAR full[1024];
    const DWORD length = GetModuleFileNameW(nullptr, full, 1024);
    WCHAR small[8];
    SetLastError(0);
    // A cut path returns the buffer's size, not the length needed, so a caller finds out by
    // comparing the result with the size it passed.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 8), 8u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Whether the last unit is the path's or a NUL differs between versions.
    EXPECT_EQ(WideText(small, 7), WideText(full, 7));
    // Makes sure that the path really was too long for eight units, as the checks above assume.
    EXPECT_GT(length, 8u);
}

TEST(ProgramCommandLine, SplitsIntoThisProgramFirst)
{
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    ASSERT_NE(arguments, nullptr);
    ASSERT_GE(count, 1);
    // The first argument is whatever the program was started with, perhaps a relative path or one
    // without an extension, so only the stem is compared.
    EXPECT_EQ(stemOf(arguments[0]), OSV_WIDE("osv_platform_tests"));
    // Only the array is freed; the string from GetCommandLineW belongs to the system.
    LocalFree(arguments);
}

}  // namespace
