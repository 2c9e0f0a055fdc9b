// osvconvert as a user runs it: exit statuses, messages, the output file,
// the document information and the debug log.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "host/CommandLine.h"
#include "host/PluginLibrary.h"
#include "support/ScratchFolder.h"

namespace {

const std::string plainText = "Hello & <world>\n\nSecond paragraph, caf\xC3\xA9.\n";

class Osvconvert : public ::testing::Test {
protected:
    Osvconvert() : m_folder("osvconvert")
    {
        write("plain.txt", plainText);
        write("empty.txt", "");
        write("unknown.xyz", "no filter takes this");
        write("d\xC3\xA9j\xC3\xA0 vu.txt", plainText);
        std::filesystem::create_directory(m_folder.path() / "sub");
    }

    void write(const std::string& name, const std::string& content) const
    {
        std::ofstream(m_folder.path() / name, std::ios::binary) << content;
    }

    std::string path(const std::string& name) const { return (m_folder.path() / name).string(); }

    // {dir} stands for the scratch folder, {filters} for the filter modules.
    std::string expand(std::string text) const
    {
        for (const auto& place : {std::make_pair(std::string("{dir}"), m_folder.text()),
                                  std::make_pair(std::string("{filters}"), std::string(OSV_FILTERS_DIR))}) {
            for (std::size_t at = text.find(place.first); at != std::string::npos;
                 at = text.find(place.first))
                text.replace(at, place.first.size(), place.second);
        }
        return text;
    }

    ProgramResult run(const std::vector<std::string>& arguments, const Settings& settings = {}) const
    {
        std::vector<std::string> expanded;
        for (const std::string& argument : arguments) expanded.push_back(expand(argument));
        return runProgram(OSV_OSVCONVERT, expanded, settings);
    }

    ScratchFolder m_folder;
};

struct FailureCase {
    const char* name;
    std::vector<std::string> arguments;
    Settings settings;
    int status;
    const char* err;
};

class OsvconvertFailure : public Osvconvert, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OsvconvertFailure, SaysWhatWentWrongAndExitsWithItsStatus)
{
    const FailureCase& c = GetParam();
    const ProgramResult result = run(c.arguments, c.settings);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, expand(c.err));
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, OsvconvertFailure,
    ::testing::Values(
        FailureCase{"MissingFile",
                    {"{dir}/missing.txt"},
                    {},
                    3,
                    "osvconvert: cannot read {dir}/missing.txt: no such file\n"},
        FailureCase{"Folder",
                    {"{dir}/sub"},
                    {},
                    3,
                    "osvconvert: cannot read {dir}/sub: access denied (or a folder)\n"},
        FailureCase{"NoFilter",
                    {"{dir}/unknown.xyz"},
                    {},
                    5,
                    "osvconvert: no filter converts {dir}/unknown.xyz (the plug-in declined it)\n"},
        FailureCase{"NoFilterIsolated",
                    {"--isolate", "{dir}/unknown.xyz"},
                    {},
                    5,
                    "osvconvert: no filter converts {dir}/unknown.xyz (the plug-in declined it)\n"},
        FailureCase{"UnsupportedPlatform",
                    {"--log", "{dir}/plain.txt"},
                    {{"OSV_TEST_NO_QUERY_DLL", "1"}},
                    5,
                    "Unsupported platform, returning (query.dll not found)\n"
                    "osvconvert: no filter converts {dir}/plain.txt (the plug-in declined it)\n"},
        FailureCase{"MissingPlugin",
                    {"--plugin", "{dir}/none.so", "{dir}/plain.txt"},
                    {},
                    4,
                    "osvconvert: cannot load the plug-in library {dir}/none.so (error 126)\n"},
        FailureCase{"NotAPlugin",
                    {"--plugin={filters}/libosv_chunk_script_filter.so", "{dir}/plain.txt"},
                    {},
                    4,
                    "osvconvert: {filters}/libosv_chunk_script_filter.so is not a plug-in library: it has no "
                    "oslMakeViewerInfo\n"},
        FailureCase{"OutputInAMissingFolder",
                    {"-o", "{dir}/no/out.html", "{dir}/plain.txt"},
                    {},
                    6,
                    "osvconvert: cannot create {dir}/no/out.html: no such folder\n"},
        FailureCase{"OutputOnAFullDisk",
                    {"-o", "/dev/full", "{dir}/plain.txt"},
                    {},
                    6,
                    "osvconvert: cannot write /dev/full: the disk is full\n"},
        FailureCase{"OutputIsAFolder",
                    {"-o", "{dir}/sub", "{dir}/plain.txt"},
                    {},
                    6,
                    "osvconvert: cannot create {dir}/sub: access denied (or a folder)\n"},
        FailureCase{"UnknownFormat",
                    {"--format", "pdf", "{dir}/plain.txt"},
                    {},
                    2,
                    "osvconvert: unknown output format \"pdf\" (see --help)\n"},
        FailureCase{"NoDocument", {}, {}, 2, "osvconvert: no document given (see --help)\n"},
        FailureCase{"UnknownOption",
                    {"--verbose", "{dir}/plain.txt"},
                    {},
                    2,
                    "osvconvert: unknown option --verbose (see --help)\n"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(Osvconvert, HelpGoesToStandardOutput)
{
    const ProgramResult result = run({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, CommandLine::usage());
    EXPECT_EQ(result.err, "");
}

TEST_F(Osvconvert, WritesTheTextAsUtf8WithTheWritersLineEnds)
{
    const ProgramResult result = run({"--format", "utf8", "{dir}/plain.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "Hello & <world>\r\n\r\nSecond paragraph, caf\xC3\xA9.\r\n");
}

TEST_F(Osvconvert, NamesChooseTheSameOutputAsTheirCodes)
{
    const std::vector<std::pair<const char*, const char*>> names = {
        {"html", "0"},   {"html-plain", "234"},    {"fpml", "106"},
        {"rtf", "212"},  {"rtf-internal", "-212"}, {"xml", "108"},
        {"utf8", "107"}, {"text", "238"},          {"utf8-fields", "255"},
        {"ansi", "202"}, {"html-escaped", "256"}};
    const std::string html = run({"{dir}/plain.txt"}).out;
    for (const auto& name : names) {
        const ProgramResult byName = run({"--format", name.first, "{dir}/plain.txt"});
        const ProgramResult byCode = run({"--format", name.second, "{dir}/plain.txt"});
        EXPECT_EQ(byName.status, 0) << name.first;
        EXPECT_FALSE(byName.out.empty()) << name.first;
        EXPECT_EQ(byName.out, byCode.out) << name.first;
        EXPECT_EQ(byName.out == html, name.second == std::string("0")) << name.first;
    }
}

TEST_F(Osvconvert, TheOutputFileGetsWhatStandardOutputWouldAndIsReplaced)
{
    write("out.rtf", std::string(100000, 'x'));
    const ProgramResult toFile = run({"--format", "rtf", "-o", "{dir}/out.rtf", "{dir}/plain.txt"});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(toFile.err, "");
    const ProgramResult toOutput = run({"--format", "rtf", "{dir}/plain.txt"});
    EXPECT_EQ(m_folder.read("out.rtf"), toOutput.out);
    EXPECT_EQ(toOutput.out.rfind("{\\rtf", 0), 0u) << toOutput.out;
}

TEST_F(Osvconvert, ManyBlocksArriveWholeAndInOrder)
{
    std::string text;
    std::string expected;
    for (int i = 0; i < 4000; ++i) {
        const std::string paragraph = "Paragraph " + std::to_string(i) + " says something \xE2\x82\xAC.";
        text += paragraph + "\n\n";
        expected += paragraph + "\r\n\r\n";
    }
    write("long.txt", text);
    const ProgramResult result = run({"--format", "utf8", "{dir}/long.txt"});
    EXPECT_EQ(result.status, 0);
    ASSERT_GT(expected.size(), 4u * 32000u);
    EXPECT_EQ(result.out.size(), expected.size());
    EXPECT_TRUE(result.out == expected);
}

TEST_F(Osvconvert, NonAsciiNamesWithBlanksArriveWhole)
{
    const ProgramResult result = run({"--format", "utf8", "{dir}/d\xC3\xA9j\xC3\xA0 vu.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, run({"--format", "utf8", "{dir}/plain.txt"}).out);
}

TEST_F(Osvconvert, AnEmptyDocumentConverts)
{
    const ProgramResult result = run({"--format", "utf8", "{dir}/empty.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");
}

TEST_F(Osvconvert, InfoDescribesTheDocumentAfterTheText)
{
    const ProgramResult result = run({"--info", "--format", "utf8", "{dir}/plain.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(result.out.empty());
    const std::string size = std::to_string(plainText.size());
    const std::string head = "file name:   " + path("plain.txt") + "\n" + "second name: \n" +
                             "size:        " + size + " (32-bit: " + size + ")\n" + "first time:  20";
    EXPECT_EQ(result.err.rfind(head, 0), 0u) << result.err;
    const std::size_t first = result.err.find("first time:  ");
    const std::size_t second = result.err.find("second time: ");
    ASSERT_NE(second, std::string::npos) << result.err;
    EXPECT_EQ(result.err.substr(first + 13, 21), result.err.substr(second + 13, 21));
    const std::string tail =
        "type:        265 IFilter\n"
        "flags:       0x00000000\n"
        "record size: 1632\n";
    ASSERT_GE(result.err.size(), tail.size());
    EXPECT_EQ(result.err.substr(result.err.size() - tail.size()), tail);
}

TEST_F(Osvconvert, LogPutsThePluginsLinesOnStandardError)
{
    const ProgramResult result = run({"--log", "{dir}/plain.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, run({"{dir}/plain.txt"}).out);
    EXPECT_EQ(result.err.rfind("<makeViewerImp IFilter>\n", 0), 0u) << result.err;
    const std::string last = "</makeViewerImp IFilter>\n";
    ASSERT_GE(result.err.size(), last.size());
    EXPECT_EQ(result.err.substr(result.err.size() - last.size()), last);
    EXPECT_NE(result.err.find("\tLoadIFilter " + path("plain.txt") + "\n"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\r'), std::string::npos);
}

TEST_F(Osvconvert, VersionNamesOsvconvertThenThePluginAndItsBuild)
{
    const std::string stamp = PluginLibrary(OSV_PLUGIN_FILE).buildStamp();
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--version"},
          std::vector<std::string>{"--plugin", OSV_PLUGIN_FILE, "--version"}}) {
        const ProgramResult result = run(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, "osvconvert " OSV_LIBRARY_VERSION "\nplug-in library " OSV_LIBRARY_VERSION
                              " (built " +
                                  stamp + "): " OSV_PLUGIN_FILE "\n");
    }
}

TEST_F(Osvconvert, VersionReportsAPluginThatCannotBeLoaded)
{
    const ProgramResult result = run({"--plugin", "{dir}/none.so", "--version"});
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.out, "osvconvert " OSV_LIBRARY_VERSION "\n");
    EXPECT_EQ(result.err, expand("osvconvert: cannot load the plug-in library {dir}/none.so (error 126)\n"));
}

}  // namespace
