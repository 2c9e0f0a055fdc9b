// Linux only: the kernel's arguments joined into the program's command line,
// which CommandLineToArgvW splits back into them. The program's name cannot
// carry a double quote there; the arguments after it come back whatever it
// holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLineText.h"
#include "platform/Platform.h"

namespace {

// The arguments to join and what splitting must give back. The two differ only where the program's
// name holds a double quote, which is dropped.
struct JoinCase {
    const char* name;
    std::vector<std::u16string> arguments;
    std::vector<std::u16string> back;
};

class CommandLineJoin : public ::testing::TestWithParam<JoinCase> {};

TEST_P(CommandLineJoin, SplitsBackIntoTheArguments)
{
    const std::u16string line = posix_command_line::joinArguments(GetParam().arguments);
    int count = -1;
    LPWSTR* split = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(split, nullptr);
    // The strings live in the one block that CommandLineToArgvW allocated, so they are copied out
    // before LocalFree releases it.
    std::vector<std::u16string> got(split, split + count);
    LocalFree(split);
    EXPECT_EQ(got, GetParam().back);
}

// The first item follows simpler rules than the others: a backslash does not escape a quote there,
// so /opt/a"b/osvconvert can only come back as /opt/ab/osvconvert. In later arguments backslashes
// count only before a quote: two backslashes and a quote within an argument are written as five
// backslashes and a quote. An empty argument needs a pair of quotes, or it would vanish, and a tab
// separates arguments just as a blank does.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineJoin,
                         ::testing::Values(JoinCase{"PlainArguments",
                                                    {u"/bin/osvconvert", u"--format", u"xml", u"a.txt"},
                                                    {u"/bin/osvconvert", u"--format", u"xml", u"a.txt"}},
                                           JoinCase{"QuotesBackslashesBlanksAndEmptyArguments",
                                                    {u"/opt/my tools/osvconvert", u"say \"hi\"", u"C:\\dir\\",
                                                     u"", u"a\\\\\"b", u"\t"},
                                                    {u"/opt/my tools/osvconvert", u"say \"hi\"", u"C:\\dir\\",
                                                     u"", u"a\\\\\"b", u"\t"}},
                                           JoinCase{"QuoteInTheProgramName",
                                                    {u"/opt/a\"b/osvconvert", u"-o", u"out"},
                                                    {u"/opt/ab/osvconvert", u"-o", u"out"}},
                                           JoinCase{"QuoteAndBlankInTheProgramName",
                                                    {u"/opt/\"my tools\"/osvconvert", u"--log", u"doc.cks"},
                                                    {u"/opt/my tools/osvconvert", u"--log", u"doc.cks"}}),
                         [](const ::testing::TestParamInfo<JoinCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
