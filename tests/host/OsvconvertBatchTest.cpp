// osvconvert --batch on a tree of documents, as a child process on both
// platforms: the outputs are the single-file conversions byte for byte, the
// text of a document that did not end well is only ever NAME.partial, the
// report and the summary say what became of each document, shards split a
// tree exactly, and no temporary output is left.
#include <algorithm>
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
        const std::string output = outputOf(path, status, format.extension);
        if (output.empty()) {
            EXPECT_TRUE(line["output"].is_null()) << path;
            EXPECT_EQ(line["output_bytes"], 0) << path;
            EXPECT_TRUE(line["fields"].is_null()) << path;
            continue;
        }
        EXPECT_EQ(line["output"], output) << path;
        written.insert(output);
        // The single-file conversion writes the same text, and says when it is not all.
        const ProgramResult single = runProgram(OSV_OSVCONVERT, {"--format", format.name, source(path)});
        EXPECT_EQ(single.status, status == "converted" ? 0 : exitSomeFailed) << path;
        const std::string bytes = readFile(m_out / fs::u8path(output));
        EXPECT_TRUE(bytes == single.out) << path;
        EXPECT_EQ(line["output_bytes"], bytes.size()) << path;
        const bool titled = std::string(readFile(m_in / fs::u8path(path))) == titleScript;
        const nlohmann::json fields = titled ? nlohmann::json({"Title"}) : nlohmann::json::array();
        EXPECT_EQ(line["fields"], format.marksFields ? fields : nlohmann::json()) << path;
    }
    EXPECT_EQ(lines.size(), expected.size());
    // No temporary name is left, nothing but the outputs was written, and
    // the crashed document's text is there under its partial name only.
    EXPECT_EQ(outputs(m_out), written);
    EXPECT_NE(readFile(m_out / ("crash/crash.cks" + std::string(format.extension) + ".partial"))
                  .find("Before the fault."),
              std::string::npos);

    // Without a terminal there is no progress line.
    EXPECT_EQ(result.err.find('\r'), std::string::npos);
    const std::string summary = "osvconvert: " + std::to_string(expected.size()) + " documents\n" +
                                "  converted    " + std::to_string(counts["converted"]) + "\n" +
                                "  no filter    " + std::to_string(counts["no_filter"]) + "\n" +
                                "  failed       1\n"
                                "    bad.cks: " +
                                expected.at("bad.cks").second + "\n" +
                                "  stopped      0\n"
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

TEST_F(OsvconvertBatch, SkipExistingConvertsOnlyWhatChangedOrIsNotWhole)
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
    // The crashed document has only its partial text, which is no reason to skip it.
    auto expected = expectedStatuses();
    for (auto& entry : expected) {
        const bool again = entry.first == "scripts/nested/deeper/two.cks" || entry.first == ".hidden.cks";
        if (entry.second.first == "converted" && !again) entry.second = {"skipped", ""};
    }
    const auto lines = report(reportFile);
    ASSERT_EQ(lines.size(), expected.size());
    std::size_t skipped = 0;
    for (const auto& entry : expected) {
        EXPECT_EQ(lines.at(entry.first)["status"], entry.second.first) << entry.first;
        skipped += entry.second.first == "skipped" ? 1 : 0;
    }
    EXPECT_EQ(lines.at("scripts/title.cks")["output"], "scripts/title.cks.html");
    EXPECT_EQ(lines.at("scripts/title.cks")["output_bytes"],
              readFile(m_out / "scripts" / "title.cks.html").size());
    EXPECT_NE(readFile(m_out / "scripts" / "nested" / "deeper" / "two.cks.html").find("Changed."),
              std::string::npos);
    EXPECT_NE(result.err.find("\n  skipped      " + std::to_string(skipped) + "\n"), std::string::npos)
        << result.err;
}

TEST_F(OsvconvertBatch, AWholeConversionRemovesThePartialTextOfAnEarlierRun)
{
    ASSERT_EQ(batch({}).status, exitSomeFailed);
    const fs::path partial = m_out / "crash" / "crash.cks.html.partial";
    ASSERT_TRUE(fs::exists(partial));
    // Mended, and newer than the partial text.
    write("crash/crash.cks", bodyScript);
    fs::last_write_time(m_in / "crash" / "crash.cks", fs::last_write_time(partial) + std::chrono::hours(1));
    const fs::path reportFile = m_folder.path() / "again.jsonl";
    batch({"--skip-existing", "--report", reportFile.u8string()});
    const auto lines = report(reportFile);
    EXPECT_EQ(lines.at("crash/crash.cks")["status"], "converted");
    EXPECT_EQ(lines.at("crash/crash.cks")["output"], "crash/crash.cks.html");
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_NE(readFile(m_out / "crash" / "crash.cks.html").find("Body of the document."), std::string::npos);
}

TEST_F(OsvconvertBatch, AnOutputFolderInsideTheInputIsNotInput)
{
    m_out = m_in / "converted";
    ASSERT_EQ(batch({}).status, exitSomeFailed);
    const fs::path reportFile = m_folder.path() / "again.jsonl";
    ASSERT_EQ(batch({"--report", reportFile.u8string()}).status, exitSomeFailed);
    EXPECT_EQ(report(reportFile).size(), treeFiles.size());
}

TEST_F(OsvconvertBatch, OneWorkerTakesTheDocumentsInNameOrderFolderByFolder)
{
    const fs::path reportFile = m_folder.path() / "report.jsonl";
    batch({"-j", "1", "--report", reportFile.u8string()});
    std::vector<std::string> order;
    std::ifstream in(reportFile, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        order.push_back(nlohmann::json::parse(line)["path"].get<std::string>());
    // Names compare by their UTF-8 bytes; a folder's documents come where
    // the folder's name sorts, before the names after it.
    const std::vector<std::string> expected = {".hidden.cks",
                                               "bad.cks",
                                               "caf\xC3\xA9/r\xC3\xA9sum\xC3\xA9 \xC3\xBC.cks",
                                               "crash/crash.cks",
                                               "data/blob.bin",
                                               "notes.txt",
                                               "scripts/nested/deeper/two.cks",
                                               "scripts/title.cks"};
    EXPECT_EQ(order, expected);
}

TEST_F(OsvconvertBatch, ShardsSplitTheTreeExactlyAndTogetherGiveTheWholeRun)
{
    for (int i = 0; i < 40; ++i) write("many/d" + std::to_string(i) + ".cks", bodyScript);
    const fs::path wholeReport = m_folder.path() / "whole.jsonl";
    const fs::path wholeOut = m_folder.path() / "whole";
    ASSERT_EQ(runProgram(OSV_OSVCONVERT, {"--batch", m_in.u8string(), "-o", wholeOut.u8string(), "--report",
                                          wholeReport.u8string()})
                  .status,
              exitSomeFailed);
    // Each line of a report without its time, as a set.
    auto linesOf = [&](const fs::path& file) {
        std::multiset<std::string> lines;
        for (auto& entry : report(file)) {
            entry.second.erase("milliseconds");
            lines.insert(entry.second.dump());
        }
        return lines;
    };
    const std::size_t shards = 3;
    std::multiset<std::string> together;
    std::size_t documents = 0;
    for (std::size_t shard = 0; shard < shards; ++shard) {
        const fs::path shardReport = m_folder.path() / ("shard" + std::to_string(shard) + ".jsonl");
        const ProgramResult result = batch({"--shard", std::to_string(shard) + "/" + std::to_string(shards),
                                            "--report", shardReport.u8string()});
        EXPECT_TRUE(result.status == 0 || result.status == exitSomeFailed) << result.err;
        const std::multiset<std::string> lines = linesOf(shardReport);
        EXPECT_GT(lines.size(), 0u) << shard;
        documents += lines.size();
        together.insert(lines.begin(), lines.end());
    }
    EXPECT_EQ(documents, treeFiles.size() + 40);
    EXPECT_EQ(together, linesOf(wholeReport));
    EXPECT_EQ(outputs(m_out), outputs(wholeOut));
    for (const std::string& output : outputs(wholeOut))
        EXPECT_TRUE(readFile(m_out / fs::u8path(output)) == readFile(wholeOut / fs::u8path(output)))
            << output;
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
                    "osvconvert: cannot create {out}/no/report.jsonl: no such folder\n"},
        RefusalCase{"OutputIsTheInput",
                    {"--batch", "{in}", "-o", "{in}"},
                    exitBadArguments,
                    "osvconvert: the output folder {in} is the input folder: its outputs would be taken as "
                    "input\n"},
        RefusalCase{"ShardPastTheCount",
                    {"--batch", "{in}", "-o", "{out}", "--shard", "3/3"},
                    exitBadArguments,
                    "osvconvert: --shard needs I/N, whole numbers with 0 <= I < N, not \"3/3\"\n"},
        RefusalCase{"NoShards",
                    {"--batch", "{in}", "-o", "{out}", "--shard=0/0"},
                    exitBadArguments,
                    "osvconvert: --shard needs I/N, whole numbers with 0 <= I < N, not \"0/0\"\n"},
        RefusalCase{"ShardNotANumber",
                    {"--batch", "{in}", "-o", "{out}", "--shard", "-1/2"},
                    exitBadArguments,
                    "osvconvert: --shard needs I/N, whole numbers with 0 <= I < N, not \"-1/2\"\n"},
        RefusalCase{"ShardOfOneDocument",
                    {"--shard", "0/2", "{file}"},
                    exitBadArguments,
                    "osvconvert: --shard needs --batch\n"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
