// osvconvert's arguments: formats by name and number, options, and the
// arguments that make no command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/CommandLine.h"
#include "host/OutputFormats.h"

namespace {

// Checks how argument text becomes a command, in two layers. The lower one maps a format name or
// number to its code, a code to a file extension, and lists the formats for the help text. The
// upper one gives whole argument lists to CommandLine::parse and compares either the resulting
// options or the exact error message. Both layers are driven by tables, and the small builder
// functions further down make the expected options from defaults plus the fields a case is about.
struct FormatCase {
    const char* text;
    bool known;
    // Not compared when known is false, so those rows just hold 0.
    std::int32_t code;
};

class OutputFormatName : public ::testing::TestWithParam<FormatCase> {};

TEST_P(OutputFormatName, GivesTheEngineCode)
{
    const FormatCase& c = GetParam();
    // A marker that no row uses as its code. It must still be there after a rejected text, which
    // proves that a failed parse leaves the caller's value alone.
    std::int32_t code = 777;
    EXPECT_EQ(parseOutputFormat(c.text, code), c.known) << c.text;
    EXPECT_EQ(code, c.known ? c.code : 777) << c.text;
}

// Names match in lower case only, so "HTML" is unknown. Numbers are decimal with an optional
// minus: "007" is 7, while "+5", " 5", "12x" and a lone "-" are refused. A number needs no name,
// as 1000 shows, but must fit 32 signed bits: 2147483647 passes and 2147483648 does not. The
// lowest value is written as -2147483647 - 1 because 2147483648 does not fit an int before the
// minus is applied.
INSTANTIATE_TEST_SUITE_P(
    Table, OutputFormatName,
    ::testing::Values(FormatCase{"html", true, 0}, FormatCase{"html-plain", true, 234},
                      FormatCase{"fpml", true, 106}, FormatCase{"rtf", true, 212},
                      FormatCase{"rtf-internal", true, -212}, FormatCase{"xml", true, 108},
                      FormatCase{"utf8", true, 107}, FormatCase{"text", true, 238},
                      FormatCase{"utf8-fields", true, 255}, FormatCase{"ansi", true, 202},
                      FormatCase{"html-escaped", true, 256}, FormatCase{"1000", true, 1000},
                      FormatCase{"-212", true, -212}, FormatCase{"007", true, 7},
                      FormatCase{"2147483647", true, 2147483647},
                      FormatCase{"-2147483648", true, -2147483647 - 1}, FormatCase{"2147483648", false, 0},
                      FormatCase{"HTML", false, 0}, FormatCase{"", false, 0}, FormatCase{"-", false, 0},
                      FormatCase{"12x", false, 0}, FormatCase{"+5", false, 0}, FormatCase{" 5", false, 0}));

TEST(OutputExtension, FollowsTheWriterOfTheCode)
{
    // Codes without a name, here 1000 and -1, fall back to .html. The sign of a code matters for
    // its meaning, yet 212 and -212 share .rtf.
    const std::vector<std::pair<std::int32_t, const char*>> cases = {
        {0, ".html"},   {234, ".html"},  {106, ".html"}, {256, ".html"}, {212, ".rtf"},
        {-212, ".rtf"}, {108, ".xml"},   {107, ".txt"},  {238, ".txt"},  {255, ".txt"},
        {202, ".txt"},  {1000, ".html"}, {-1, ".html"}};
    for (const auto& c : cases) EXPECT_STREQ(outputExtension(c.first), c.second) << c.first;
}

TEST(OutputFormatList, NamesEachFormatWithItsCode)
{
    const std::string list = describeOutputFormats();
    // The spaces are part of the check. Codes are right-aligned to end 20 characters after the
    // start of the name: "html" with 15 spaces and "0", or "rtf-internal" with 4 spaces and
    // "-212". A longer name that widens the column breaks these three searches.
    EXPECT_NE(list.find("  html               0  HTML (the default"), std::string::npos) << list;
    EXPECT_NE(list.find("  rtf-internal    -212  "), std::string::npos) << list;
    EXPECT_NE(list.find("  html-escaped     256  "), std::string::npos) << list;
    // The help text must contain the list word for word, so the two cannot drift apart.
    EXPECT_NE(CommandLine::usage().find(list), std::string::npos);
}

struct ArgumentsCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    std::vector<std::string> arguments;
    // Expected options, or the error when error is not empty.
    CommandOptions options;
    // Also decides which kind of case this is: an empty text means that parsing must succeed.
    std::string error;
};

// Covers a command for one document. The batch, isolation, help and version fields keep their
// defaults, so a case built with this also checks that parsing did not touch them.
CommandOptions with(std::int32_t format, const char* plugin, const char* output, bool log, bool info,
                    const char* file)
{
    CommandOptions options;
    options.outputFormat = format;
    options.plugin = plugin;
    options.output = output;
    options.log = log;
    options.info = info;
    options.file = file;
    return options;
}

// A jobs value of 0 stands for no -j on the command line. The option itself accepts 1 to 1024, so
// 0 cannot be confused with a number the user gave.
CommandOptions batchOf(const char* input, const char* output, int jobs, const char* report, bool skipExisting)
{
    CommandOptions options;
    options.batch = input;
    options.output = output;
    options.jobs = jobs;
    options.report = report;
    options.skipExisting = skipExisting;
    return options;
}

// Takes the options by value and returns the changed copy, so it can wrap the result of either
// with or batchOf.
CommandOptions isolated(CommandOptions options, std::int32_t timeoutMs)
{
    options.isolate = true;
    options.timeoutMs = timeoutMs;
    return options;
}

// Everything else stays at its default, even for "-h a b": help wins over the complaint about two
// documents, and the file field stays empty.
CommandOptions helpOnly()
{
    CommandOptions options;
    options.help = true;
    return options;
}

// The plug-in path is kept because --version can be combined with --plugin.
CommandOptions versionOf(const char* plugin)
{
    CommandOptions options;
    options.version = true;
    options.plugin = plugin;
    return options;
}

class Arguments : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(Arguments, MakeTheCommandOrSayWhyNot)
{
    const ArgumentsCase& c = GetParam();
    CommandLine line;
    const bool parsed = line.parse(c.arguments);
    // Compared before the assertion below, so that an unexpected refusal shows its message. On
    // success the error must be empty.
    EXPECT_EQ(line.error(), c.error);
    // Must stop the test on a mismatch, since the options are only meaningful after a successful
    // parse.
    ASSERT_EQ(parsed, c.error.empty());
    if (!parsed) return;
    const CommandOptions& got = line.options();
    // The fields are compared one by one, so a field added to CommandOptions goes unchecked until
    // it gets a line here.
    EXPECT_EQ(got.outputFormat, c.options.outputFormat);
    EXPECT_EQ(got.plugin, c.options.plugin);
    EXPECT_EQ(got.output, c.options.output);
    EXPECT_EQ(got.log, c.options.log);
    EXPECT_EQ(got.info, c.options.info);
    EXPECT_EQ(got.help, c.options.help);
    EXPECT_EQ(got.version, c.options.version);
    EXPECT_EQ(got.file, c.options.file);
    EXPECT_EQ(got.isolate, c.options.isolate);
    EXPECT_EQ(got.timeoutMs, c.options.timeoutMs);
    EXPECT_EQ(got.batch, c.options.batch);
    EXPECT_EQ(got.jobs, c.options.jobs);
    EXPECT_EQ(got.report, c.options.report);
    EXPECT_EQ(got.skipExisting, c.options.skipExisting);
}

// Values may follow as the next argument, after "=", or joined to -j as in -j16. The next argument
// is taken even when it starts with a dash: "--jobs -3" fails on the range and not as a missing
// value. Messages name the option as it was typed, so -j and --jobs differ. A missing value and an
// empty one also get different messages: "-o" at the end needs a value, while "--output=" needs a
// file name. Numeric limits are tested on both sides, such as 1024 and 1025 for jobs.
INSTANTIATE_TEST_SUITE_P(
    Table, Arguments,
    ::testing::Values(
        ArgumentsCase{"FileAlone", {"doc.txt"}, with(0, "", "", false, false, "doc.txt"), ""},
        ArgumentsCase{"Everything",
                      {"--format", "rtf", "--plugin", "p.so", "-o", "out.rtf", "--log", "--info", "d.txt"},
                      with(212, "p.so", "out.rtf", true, true, "d.txt"),
                      ""},
        ArgumentsCase{"InlineValues",
                      {"--format=-212", "--output=o", "--plugin=p", "d"},
                      with(-212, "p", "o", false, false, "d"),
                      ""},
        ArgumentsCase{"NumberIsACode", {"d", "--format", "255"}, with(255, "", "", false, false, "d"), ""},
        ArgumentsCase{"LastFormatCounts",
                      {"--format", "xml", "--format", "utf8", "d"},
                      with(107, "", "", false, false, "d"),
                      ""},
        ArgumentsCase{"DashesEndOptions", {"--", "--info"}, with(0, "", "", false, false, "--info"), ""},
        ArgumentsCase{"LoneDashIsAFile", {"-"}, with(0, "", "", false, false, "-"), ""},
        ArgumentsCase{"HelpNeedsNoFile", {"--help"}, helpOnly(), ""},
        ArgumentsCase{"ShortHelp", {"-h", "a", "b"}, helpOnly(), ""},
        ArgumentsCase{"VersionNeedsNoFile", {"--version"}, versionOf(""), ""},
        ArgumentsCase{"VersionOfAnotherPlugin", {"--plugin", "p.so", "--version"}, versionOf("p.so"), ""},
        ArgumentsCase{"VersionWithValue", {"--version=1"}, CommandOptions(), "--version takes no value"},
        ArgumentsCase{"NoFile", {"--info"}, CommandOptions(), "no document given (see --help)"},
        ArgumentsCase{"Nothing", {}, CommandOptions(), "no document given (see --help)"},
        ArgumentsCase{"TwoFiles", {"a", "b"}, CommandOptions(), "one document at a time, not 2"},
        ArgumentsCase{
            "UnknownOption", {"--fast", "a"}, CommandOptions(), "unknown option --fast (see --help)"},
        ArgumentsCase{"UnknownFormat",
                      {"--format", "pdf", "a"},
                      CommandOptions(),
                      "unknown output format \"pdf\" (see --help)"},
        ArgumentsCase{"MissingValue", {"a", "--format"}, CommandOptions(), "--format needs a value"},
        ArgumentsCase{"MissingOutput", {"a", "-o"}, CommandOptions(), "-o needs a value"},
        ArgumentsCase{"EmptyOutput", {"a", "--output="}, CommandOptions(), "--output needs a file name"},
        ArgumentsCase{"EmptyPlugin", {"a", "--plugin="}, CommandOptions(), "--plugin needs a path"},
        ArgumentsCase{"FlagWithValue", {"a", "--log=yes"}, CommandOptions(), "--log takes no value"},
        ArgumentsCase{"IsolatedDocument",
                      {"--isolate", "--timeout", "500", "d"},
                      isolated(with(0, "", "", false, false, "d"), 500),
                      ""},
        ArgumentsCase{"Batch", {"--batch", "in", "-o", "out"}, batchOf("in", "out", 0, "", false), ""},
        ArgumentsCase{"BatchWithEverything",
                      {"--batch=in", "--output=out", "-j", "4", "--report", "r.jsonl", "--skip-existing",
                       "--isolate", "--timeout=2147483647"},
                      isolated(batchOf("in", "out", 4, "r.jsonl", true), 2147483647),
                      ""},
        ArgumentsCase{
            "JobsJoined", {"--batch", "in", "-o", "out", "-j16"}, batchOf("in", "out", 16, "", false), ""},
        ArgumentsCase{"JobsLong",
                      {"--batch", "in", "-o", "out", "--jobs=1024"},
                      batchOf("in", "out", 1024, "", false),
                      ""},
        ArgumentsCase{"BatchWithoutOutput", {"--batch", "in"}, CommandOptions(), "--batch needs -o OUT_DIR"},
        ArgumentsCase{"BatchWithADocument",
                      {"--batch", "in", "-o", "out", "d"},
                      CommandOptions(),
                      "--batch converts a folder and takes no document (d)"},
        ArgumentsCase{"BatchWithInfo",
                      {"--batch", "in", "-o", "out", "--info"},
                      CommandOptions(),
                      "--info is for one document, not with --batch"},
        ArgumentsCase{"EmptyBatch", {"--batch=", "-o", "out"}, CommandOptions(), "--batch needs a folder"},
        ArgumentsCase{"NoJobs",
                      {"--batch", "in", "-o", "out", "-j", "0"},
                      CommandOptions(),
                      "-j needs a whole number from 1 to 1024, not \"0\""},
        ArgumentsCase{"TooManyJobs",
                      {"--batch", "in", "-o", "out", "-j1025"},
                      CommandOptions(),
                      "-j needs a whole number from 1 to 1024, not \"1025\""},
        ArgumentsCase{"JobsNotANumber",
                      {"--batch", "in", "-o", "out", "--jobs", "-3"},
                      CommandOptions(),
                      "--jobs needs a whole number from 1 to 1024, not \"-3\""},
        ArgumentsCase{"TimeoutTooLong",
                      {"--timeout", "2147483648", "d"},
                      CommandOptions(),
                      "--timeout needs a whole number from 1 to 2147483647, not \"2147483648\""},
        ArgumentsCase{"EmptyReport",
                      {"--batch", "in", "-o", "out", "--report="},
                      CommandOptions(),
                      "--report needs a file name"},
        ArgumentsCase{"JobsWithoutBatch", {"-j", "2", "d"}, CommandOptions(), "-j needs --batch"},
        ArgumentsCase{
            "ReportWithoutBatch", {"--report", "r", "d"}, CommandOptions(), "--report needs --batch"},
        ArgumentsCase{"SkipExistingWithoutBatch",
                      {"--skip-existing", "d"},
                      CommandOptions(),
                      "--skip-existing needs --batch"}),
    [](const ::testing::TestParamInfo<ArgumentsCase>& info) { return std::string(info.param.name); });

}  // namespace
