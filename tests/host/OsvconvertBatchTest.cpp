// osvconvert --batch on a tree of documents, as a child process on both
// platforms: the outputs are the single-file conversions byte for byte, the
// report and the summary say what became of each document, and no
// temporary output is left.
#include <string>
#include <vector>

#include "BatchTree.h"

namespace {

using namespace batchtree;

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
