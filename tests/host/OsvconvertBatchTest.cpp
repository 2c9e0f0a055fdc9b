// osvconvert --batch on a tree of documents, as a child process on both
// platforms: the outputs are the single-file conversions byte for byte, the
// report and the summary say what became of each document, and no
// temporary output is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "converter/ScriptFilterInstalled.h"
#include "support/ExpectedFaults.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int exitSomeFailed = 7;

const char titleScript[] =
    "chunk value none propid=2 guid=f29f85e0-4ff9-1068-ab91-08002b27b3d9\n"
    "value LPWSTR Annual report\n"
    "chunk text eop\n"
    "text First paragraph.\n";
const char bodyScript[] = "chunk text eop\ntext Body of the document.\n";
const char crashScript[] =
    "chunk text eop\n"
    "text Before the fault.\n"
    "chunk text eop\n"
    "crash get-chunk null-write\n";

struct TreeFile {
    const char* path;
    std::string content;
};

// Text documents, chunk scripts, hidden and nested files, non-ASCII names,
// a file no filter takes, one that crashes its filter and one it refuses.
const std::vector<TreeFile> treeFiles = {
    {"notes.txt", "Plain notes & more\n\nSecond paragraph.\n"},
    {".hidden.cks", bodyScript},
    {"scripts/title.cks", titleScript},
    {"scripts/nested/deeper/two.cks", bodyScript},
    {"caf\xC3\xA9/r\xC3\xA9sum\xC3\xA9 \xC3\xBC.cks", titleScript},
    {"data/blob.bin", "no filter takes this"},
    {"crash/crash.cks", crashScript},
    {"bad.cks", "not a directive\n"},
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string nullWriteFault()
{
    for (const ExpectedFault& fault : expectedFaults()) {
        if (fault.label == "NullWrite") return fault.name;
    }
    return "";
}

class OsvconvertBatch : public ::testing::Test {
protected:
    OsvconvertBatch()
        : m_folder("osvconvert-batch"), m_in(m_folder.path() / "in"), m_out(m_folder.path() / "out")
    {
        for (const TreeFile& file : treeFiles) write(file.path, file.content);
        fs::create_directories(m_in / "empty");
    }

    void write(const std::string& relative, const std::string& content) const
    {
        const fs::path path = m_in / fs::u8path(relative);
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    // The path the batch hands the plug-in for a file of the tree.
    std::string source(const std::string& relative) const
    {
        fs::path path = m_in;
        for (const fs::path& part : fs::u8path(relative)) path /= part;
        return path.u8string();
    }

    ProgramResult batch(std::vector<std::string> arguments) const
    {
        const std::vector<std::string> head = {"--batch", m_in.u8string(), "-o", m_out.u8string()};
        arguments.insert(arguments.begin(), head.begin(), head.end());
        return runProgram(OSV_OSVCONVERT, arguments);
    }

    // Every file under an output folder, relative, with "/".
    static std::set<std::string> outputs(const fs::path& folder)
    {
        std::set<std::string> found;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) found.insert(fs::relative(entry.path(), folder).generic_u8string());
        }
        return found;
    }

    // The report's objects by path.
    std::map<std::string, nlohmann::json> report(const fs::path& file) const
    {
        std::map<std::string, nlohmann::json> lines;
        std::ifstream in(file, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            const nlohmann::json object = nlohmann::json::parse(line);
            lines[object["path"].get<std::string>()] = object;
        }
        return lines;
    }

    // What became of each file of the tree: status and log line.
    std::map<std::string, std::pair<std::string, std::string>> expectedStatuses() const
    {
        std::map<std::string, std::pair<std::string, std::string>> expected;
        const std::string converted = "converted";
        for (const TreeFile& file : treeFiles) expected[file.path] = {converted, ""};
        const std::string unregistered = "Open returned REGDB_E_CLASSNOTREG(0x80040154) ";
        expected["data/blob.bin"] = {"no_filter", unregistered + source("data/blob.bin")};
        if (!hasPlainTextFilter()) expected["notes.txt"] = {"no_filter", unregistered + source("notes.txt")};
        expected["crash/crash.cks"] = {"crashed", "GetChunk crashed: " + nullWriteFault()};
        expected["bad.cks"] = {"failed",
                               "Open returned FILTER_E_UNKNOWNFORMAT(0x8004170c) " + source("bad.cks")};
        return expected;
    }

    ScratchFolder m_folder;
    ScriptFilterInstalled m_filter;
    fs::path m_in;
    fs::path m_out;
};

struct FormatCase {
    const char* name;
    const char* extension;
    bool marksFields;
};

class OsvconvertBatchFormat : public OsvconvertBatch, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(OsvconvertBatchFormat, GivesTheSingleFileBytesAReportAndASummary)
{
    const FormatCase& format = GetParam();
    const fs::path reportFile = m_folder.path() / "report.jsonl";
    const ProgramResult result =
        batch({"--format", format.name, "-j", "3", "--report", reportFile.u8string()});
    EXPECT_EQ(result.status, exitSomeFailed) << result.err;
    EXPECT_EQ(result.out, "");

    const auto expected = expectedStatuses();
    const auto lines = report(reportFile);
    std::set<std::string> written;
    std::map<std::string, int> counts;
    for (const auto& entry : expected) {
        const std::string& path = entry.first;
        const std::string& status = entry.second.first;
        ++counts[status];
        ASSERT_EQ(lines.count(path), 1u) << path;
        const nlohmann::json& line = lines.at(path);
        EXPECT_EQ(line["status"], status) << path;
        EXPECT_EQ(line["log"],
                  entry.second.second.empty() ? nlohmann::json() : nlohmann::json(entry.second.second))
            << path;
        EXPECT_TRUE(line["error"].is_null()) << path;
        EXPECT_TRUE(line["milliseconds"].is_number_integer()) << path;
        const bool hasOutput = status == "converted" || status == "crashed";
        if (!hasOutput) {
            EXPECT_EQ(line["output_bytes"], 0) << path;
            EXPECT_TRUE(line["fields"].is_null()) << path;
            continue;
        }
        const std::string output = path + format.extension;
        written.insert(output);
        const ProgramResult single = runProgram(OSV_OSVCONVERT, {"--format", format.name, source(path)});
        EXPECT_EQ(single.status, 0) << path;
        const std::string bytes = readFile(m_out / fs::u8path(output));
        EXPECT_TRUE(bytes == single.out) << path;
        EXPECT_EQ(line["output_bytes"], bytes.size()) << path;
        const bool titled = std::string(readFile(m_in / fs::u8path(path))) == titleScript;
        const nlohmann::json fields = titled ? nlohmann::json({"Title"}) : nlohmann::json::array();
        EXPECT_EQ(line["fields"], format.marksFields ? fields : nlohmann::json()) << path;
    }
    EXPECT_EQ(lines.size(), expected.size());
    // No temporary name is left, and nothing but the outputs was written.
    EXPECT_EQ(outputs(m_out), written);
    EXPECT_NE(readFile(m_out / ("crash/crash.cks" + std::string(format.extension))).find("Before the fault."),
              std::string::npos);

    // Without a terminal there is no progress line.
    EXPECT_EQ(result.err.find('\r'), std::string::npos);
    const std::string summary = "osvconvert: " + std::to_string(expected.size()) + " documents\n" +
                                "  converted    " + std::to_string(counts["converted"]) + "\n" +
                                "  no filter    " + std::to_string(counts["no_filter"]) + "\n" +
                                "  failed       1\n"
                                "    bad.cks: " +
                                expected.at("bad.cks").second + "\n" +
                                "  crashed      1\n"
                                "    crash/crash.cks: " +
                                expected.at("crash/crash.cks").second + "\n" +
                                "  timed out    0\n"
                                "  total time   ";
    EXPECT_EQ(result.err.substr(0, summary.size()), summary);
    EXPECT_EQ(result.err.find('\n', summary.size()), result.err.size() - 1) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, OsvconvertBatchFormat,
    ::testing::Values(FormatCase{"html", ".html", true}, FormatCase{"rtf", ".rtf", false},
                      FormatCase{"utf8-fields", ".txt", true}),
    [](const ::testing::TestParamInfo<FormatCase>& info) {
        return std::string(info.param.name == std::string("utf8-fields") ? "Utf8Fields" : info.param.name);
    });

TEST_F(OsvconvertBatch, SkipExistingConvertsOnlyWhatChanged)
{
    ASSERT_EQ(batch({}).status, exitSomeFailed);
    // One document changes after its output was written, one output is gone.
    write("scripts/nested/deeper/two.cks", "chunk text eop\ntext Changed.\n");
    const fs::path changed = m_in / "scripts" / "nested" / "deeper" / "two.cks";
    fs::last_write_time(changed,
                        fs::last_write_time(m_out / "scripts" / "title.cks.html") + std::chrono::hours(1));
    fs::remove(m_out / ".hidden.cks.html");

    const fs::path reportFile = m_folder.path() / "again.jsonl";
    const ProgramResult result = batch({"--skip-existing", "--report", reportFile.u8string()});
    EXPECT_EQ(result.status, exitSomeFailed) << result.err;
    auto expected = expectedStatuses();
    for (auto& entry : expected) {
        const bool again = entry.first == "scripts/nested/deeper/two.cks" || entry.first == ".hidden.cks";
        if (entry.second.first == "converted" && !again) entry.second = {"skipped", ""};
    }
    // A crashed document's output is kept and is newer than its source too.
    expected["crash/crash.cks"] = {"skipped", ""};
    const auto lines = report(reportFile);
    ASSERT_EQ(lines.size(), expected.size());
    std::size_t skipped = 0;
    for (const auto& entry : expected) {
        EXPECT_EQ(lines.at(entry.first)["status"], entry.second.first) << entry.first;
        skipped += entry.second.first == "skipped" ? 1 : 0;
    }
    EXPECT_EQ(lines.at("scripts/title.cks")["output_bytes"],
              readFile(m_out / "scripts" / "title.cks.html").size());
    EXPECT_NE(readFile(m_out / "scripts" / "nested" / "deeper" / "two.cks.html").find("Changed."),
              std::string::npos);
    EXPECT_NE(result.err.find("\n  skipped      " + std::to_string(skipped) + "\n"), std::string::npos)
        << result.err;
}

TEST_F(OsvconvertBatch, AnOutputFolderInsideTheInputIsNotInput)
{
    m_out = m_in / "converted";
    ASSERT_EQ(batch({}).status, exitSomeFailed);
    const fs::path reportFile = m_folder.path() / "again.jsonl";
    ASSERT_EQ(batch({"--report", reportFile.u8string()}).status, exitSomeFailed);
    EXPECT_EQ(report(reportFile).size(), treeFiles.size());
}

// Named for the ThreadSanitizer preset, whose osvconvert reports any race
// between the workers and fails the run.
TEST_F(OsvconvertBatch, ThreadsConvertManyDocumentsAsOneThreadDoes)
{
    for (int i = 0; i < 60; ++i)
        write("many/d" + std::to_string(i) + ".cks", i % 3 == 0 ? std::string(titleScript) : crashScript);
    const fs::path one = m_folder.path() / "one.jsonl";
    const fs::path many = m_folder.path() / "many.jsonl";
    const fs::path oneOut = m_out;
    ASSERT_EQ(batch({"-j", "1", "--report", one.u8string()}).status, exitSomeFailed);
    m_out = m_folder.path() / "out8";
    const ProgramResult result = batch({"-j", "8", "--report", many.u8string()});
    EXPECT_EQ(result.status, exitSomeFailed) << result.err;
    const auto oneLines = report(one);
    const auto manyLines = report(many);
    ASSERT_EQ(manyLines.size(), oneLines.size());
    for (const auto& line : oneLines) {
        const nlohmann::json& other = manyLines.at(line.first);
        EXPECT_EQ(other["status"], line.second["status"]) << line.first;
        EXPECT_EQ(other["log"], line.second["log"]) << line.first;
        EXPECT_EQ(other["fields"], line.second["fields"]) << line.first;
    }
    EXPECT_EQ(outputs(m_out), outputs(oneOut));
    EXPECT_TRUE(readFile(m_out / "many" / "d0.cks.html") == readFile(oneOut / "many" / "d0.cks.html"));
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;  // {in}, {out} and {file} stand for paths
    int status;
    const char* err;
};

class OsvconvertBatchRefusal : public OsvconvertBatch, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(OsvconvertBatchRefusal, SaysWhyAndExitsWithTheSingleFileStatus)
{
    const fs::path file = m_in / "notes.txt";
    auto expand = [&](std::string text) {
        for (const auto& place : {std::make_pair(std::string("{in}"), m_in.u8string()),
                                  std::make_pair(std::string("{out}"), m_out.u8string()),
                                  std::make_pair(std::string("{file}"), file.u8string())}) {
            for (std::size_t at = text.find(place.first); at != std::string::npos;
                 at = text.find(place.first))
                text.replace(at, place.first.size(), place.second);
        }
        return text;
    };
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments) arguments.push_back(expand(argument));
    const ProgramResult result = runProgram(OSV_OSVCONVERT, arguments);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.err, expand(GetParam().err));
    EXPECT_FALSE(fs::exists(m_out) && GetParam().status != 6);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OsvconvertBatchRefusal,
    ::testing::Values(
        RefusalCase{"NoOutputFolder", {"--batch", "{in}"}, 2, "osvconvert: --batch needs -o OUT_DIR\n"},
        RefusalCase{"MissingInput",
                    {"--batch", "{in}/none", "-o", "{out}"},
                    3,
                    "osvconvert: cannot read the folder {in}/none: no such folder\n"},
        RefusalCase{"InputIsAFile",
                    {"--batch", "{file}", "-o", "{out}"},
                    3,
                    "osvconvert: cannot read the folder {file}: not a folder\n"},
        RefusalCase{"OutputIsAFile",
                    {"--batch", "{in}", "-o", "{file}"},
                    6,
                    "osvconvert: cannot create the folder {file}: a file has the name\n"},
        RefusalCase{"ReportInAMissingFolder",
                    {"--batch", "{in}", "-o", "{out}", "--report", "{out}/no/report.jsonl"},
                    6,
                    "osvconvert: cannot create {out}/no/report.jsonl: no such folder\n"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
