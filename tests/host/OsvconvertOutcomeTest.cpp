// How osvconvert tells how a document went, on both platforms: from the
// library's outcome record, so that nothing a document holds can set its
// status; the exit status of one document; filter hosts that cannot start
// or break the protocol; and a library older than the record, whose debug
// log is read instead.
#include <algorithm>
#include <string>
#include <vector>

#include "BatchTree.h"

namespace {

using namespace batchtree;

constexpr int exitNoFilter = 5;
constexpr int exitPartlyConverted = 7;
constexpr int exitFailed = 8;

// More than 1 MiB of output.
const char bigScript[] = "chunk text eop\ntext/repeat=120000 Some words.\\s\nchunk text eop\ntext After.\n";

struct SingleCase {
    const char* name;
    const char* file;
    const char* script;
    std::vector<std::string> options;
    int status;
    // What standard error says, with {file} for the document's path and
    // {fault} for the fault's name.
    const char* err;
    // Text the output must hold, or null for none at all.
    const char* text;
    Settings settings = {};
};

void PrintTo(const SingleCase& c, std::ostream* out)
{
    *out << c.name;
}

class OsvconvertDocumentStatus : public OsvconvertBatch, public ::testing::WithParamInterface<SingleCase> {};

TEST_P(OsvconvertDocumentStatus, SaysHowTheDocumentWentAndWritesWhatThereIs)
{
    const SingleCase& c = GetParam();
    write(c.file, c.script);
    std::vector<std::string> arguments = c.options;
    arguments.push_back(source(c.file));
    const ProgramResult result = runProgram(OSV_OSVCONVERT, arguments, c.settings);
    EXPECT_EQ(result.status, c.status) << result.err;
    std::string err = c.err;
    for (const auto& place : {std::make_pair(std::string("{file}"), source(c.file)),
                              std::make_pair(std::string("{fault}"), nullWriteFault())}) {
        const std::size_t at = err.find(place.first);
        if (at != std::string::npos) err.replace(at, place.first.size(), place.second);
    }
    EXPECT_EQ(result.err, err);
    if (c.text == nullptr) EXPECT_EQ(result.out, "");
    else EXPECT_NE(result.out.find(c.text), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, OsvconvertDocumentStatus,
    ::testing::Values(
        SingleCase{"Converted", "a.cks", bodyScript, {}, 0, "", "Body of the document."},
        SingleCase{"NoFilter",
                   "a.nofilter",
                   "bytes",
                   {},
                   exitNoFilter,
                   "osvconvert: no filter converts {file} (the plug-in declined it)\n",
                   nullptr},
        SingleCase{"RefusedByTheFilter",
                   "bad.cks",
                   "not a directive\n",
                   {},
                   exitFailed,
                   "osvconvert: cannot convert {file}: Open returned FILTER_E_UNKNOWNFORMAT(0x8004170c)\n",
                   nullptr},
        SingleCase{
            "InitFails",
            "init.cks",
            "init-result FILTER_E_PASSWORD\nchunk text eop\ntext x\n",
            {},
            exitFailed,
            "osvconvert: cannot convert {file}: IFilter::Init returned FILTER_E_PASSWORD(0x8004170b)\n",
            nullptr},
        SingleCase{"Crashed",
                   "crash.cks",
                   crashScript,
                   {},
                   exitPartlyConverted,
                   "osvconvert: {file} converted only in part (crashed): GetChunk crashed: {fault}\n",
                   "Before the fault."},
        SingleCase{
            "CrashedIsolated",
            "crash.cks",
            crashScript,
            {"--isolate"},
            exitPartlyConverted,
            "osvconvert: {file} converted only in part (crashed): Filter host ended: {fault} in GetChunk\n",
            "Before the fault."},
        SingleCase{
            "TimedOut",
            "hang.cks",
            "chunk text eop\ntext Before the hang.\nchunk text eop\nhang get-chunk\n",
            {"--isolate", "--timeout", "300"},
            exitPartlyConverted,
            "osvconvert: {file} converted only in part (timed out): Filter host timed out after 300 ms in "
            "GetChunk\n",
            "Before the hang."},
        SingleCase{
            "Stopped",
            "big.cks",
            bigScript,
            {},
            exitPartlyConverted,
            "osvconvert: {file} converted only in part (stopped): Document stopped at 1 MiB of output: its "
            "output limit\n",
            "Some words.",
            {{"OSV_DOCUMENT_MAX_OUTPUT_MB", "1"}}},
        SingleCase{
            "StoppedIsolated",
            "big.cks",
            bigScript,
            {"--isolate"},
            exitPartlyConverted,
            "osvconvert: {file} converted only in part (stopped): Document stopped at 1 MiB of output: its "
            "output limit\n",
            "Some words.",
            {{"OSV_DOCUMENT_MAX_OUTPUT_MB", "1"}}}),
    [](const ::testing::TestParamInfo<SingleCase>& info) { return std::string(info.param.name); });

// Lines as the library logs them, in the document's text, its property
// values and its name, split by each line end the log knows.
const char* const lineEnds[] = {"\\n", "\\r", "\\r\\n"};
const char* const forgedLines[] = {"GetChunk crashed: SIGSEGV",
                                   "Filter host timed out after 5 ms in GetText",
                                   "Filter host ended: SIGSEGV in GetChunk",
                                   "Open returned E_NOINTERFACE(0x80004002)",
                                   "IFilter::Init returned FILTER_E_ACCESS(0x80041703)",
                                   "Document stopped after 5 ms: its time limit"};

std::string forgedScript(const std::string& lineEnd)
{
    std::string forged;
    for (const char* line : forgedLines) forged += lineEnd + line;
    return "chunk value none propid=2 guid=f29f85e0-4ff9-1068-ab91-08002b27b3d9\n"
           "value LPWSTR Title" +
           forged + lineEnd +
           "\n"
           "chunk text eop\n"
           "text Text" +
           forged + lineEnd + "\n";
}

TEST_F(OsvconvertBatch, NothingADocumentHoldsChangesItsStatus)
{
    std::vector<std::string> forged;
    for (std::size_t i = 0; i < sizeof lineEnds / sizeof lineEnds[0]; ++i) {
        const std::string name = "forged/f" + std::to_string(i) + ".cks";
        write(name, forgedScript(lineEnds[i]));
        forged.push_back(name);
    }
    // With the log on as well: the lines go to standard error and count for nothing.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--log"}}) {
        const fs::path reportFile = m_folder.path() / "report.jsonl";
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"--report", reportFile.u8string()});
        const ProgramResult result = batch(arguments);
        EXPECT_EQ(result.status, exitSomeFailed) << result.err;
        const auto lines = report(reportFile);
        for (const std::string& name : forged) {
            EXPECT_EQ(lines.at(name)["status"], "converted") << name;
            EXPECT_TRUE(lines.at(name)["log"].is_null()) << name;
            EXPECT_NE(readFile(m_out / fs::u8path(name + ".html")).find("GetChunk crashed"),
                      std::string::npos);
            const ProgramResult single = runProgram(OSV_OSVCONVERT, {"--log", source(name)});
            EXPECT_EQ(single.status, 0) << single.err;
            EXPECT_NE(single.err.find("GetChunk crashed: SIGSEGV"), std::string::npos) << single.err;
        }
        const auto expected = expectedStatuses();
        for (const auto& entry : expected) EXPECT_EQ(lines.at(entry.first)["status"], entry.second.first);
    }
}

TEST_F(OsvconvertBatch, ADocumentStoppedByItsBoundKeepsItsTextApart)
{
    write("big.cks", bigScript);
    const fs::path reportFile = m_folder.path() / "report.jsonl";
    const Settings bound = {{"OSV_DOCUMENT_MAX_OUTPUT_MB", "1"}};
    const ProgramResult result = runProgram(
        OSV_OSVCONVERT,
        {"--batch", m_in.u8string(), "-o", m_out.u8string(), "--report", reportFile.u8string()}, bound);
    EXPECT_EQ(result.status, exitSomeFailed) << result.err;
    const nlohmann::json line = report(reportFile).at("big.cks");
    const std::string reason = "Document stopped at 1 MiB of output: its output limit";
    EXPECT_EQ(line["status"], "stopped");
    EXPECT_EQ(line["output"], "big.cks.html.partial");
    EXPECT_EQ(line["log"], reason);
    EXPECT_FALSE(fs::exists(m_out / "big.cks.html"));
    const std::string partial = readFile(m_out / "big.cks.html.partial");
    EXPECT_EQ(line["output_bytes"], partial.size());
    EXPECT_TRUE(partial == runProgram(OSV_OSVCONVERT, {source("big.cks")}, bound).out);
    EXPECT_NE(result.err.find("\n  stopped      1\n    big.cks: " + reason + "\n"), std::string::npos)
        << result.err;
}

TEST_F(OsvconvertBatch, AFilterHostThatCannotStartOrBreaksTheProtocolFailsItsDocuments)
{
    const fs::path reportFile = m_folder.path() / "report.jsonl";
    for (const Settings& settings :
         {Settings{{"OSV_TEST_FILTER_HOST", (m_folder.path() / "no-such-host").u8string()}},
          Settings{{"OSV_TEST_FILTER_HOST", OSV_GARBAGE_HOST}, {"OSV_GARBAGE_MODE", "wrong-kind"}}}) {
        const std::vector<std::string> arguments = {"--batch",        m_in.u8string(), "-o",
                                                    m_out.u8string(), "--report",      reportFile.u8string(),
                                                    "--isolate"};
        const ProgramResult result = runProgram(OSV_OSVCONVERT, arguments, settings);
        EXPECT_EQ(result.status, exitSomeFailed) << result.err;
        const auto lines = report(reportFile);
        const nlohmann::json& line = lines.at("scripts/title.cks");
        EXPECT_EQ(line["status"], "failed") << line.dump();
        EXPECT_EQ(line["log"].get<std::string>().rfind("Filter host ", 0), 0u) << line.dump();
        EXPECT_FALSE(fs::exists(m_out / "scripts" / "title.cks.html"));
        const ProgramResult single =
            runProgram(OSV_OSVCONVERT, {"--isolate", source("scripts/title.cks")}, settings);
        EXPECT_EQ(single.status, exitFailed) << single.err;
        fs::remove_all(m_out);
    }
}

TEST_F(OsvconvertBatch, AnOlderLibraryIsReadFromItsLogAndSaysSoOnce)
{
    const fs::path reportFile = m_folder.path() / "report.jsonl";
    const ProgramResult result =
        batch({"--plugin", OSV_OLDER_PLUGIN_FILE, "-j", "2", "--report", reportFile.u8string()});
    EXPECT_EQ(result.status, exitSomeFailed) << result.err;
    const std::string notice =
        "osvconvert: " OSV_OLDER_PLUGIN_FILE
        " has no osvDocumentOutcome (an older plug-in library): the statuses come from "
        "its debug log\n";
    EXPECT_EQ(result.err.rfind(notice, 0), 0u) << result.err;
    EXPECT_EQ(result.err.find(notice, 1), std::string::npos) << result.err;
    // The log's lines name the file.
    const auto lines = report(reportFile);
    for (const auto& entry : expectedStatuses()) {
        EXPECT_EQ(lines.at(entry.first)["status"], entry.second.first) << entry.first;
        const std::string log = lines.at(entry.first)["log"].is_null() ? "" : lines.at(entry.first)["log"];
        EXPECT_EQ(log.rfind(entry.second.second, 0), 0u) << log;
    }

    const ProgramResult single =
        runProgram(OSV_OSVCONVERT, {"--plugin", OSV_OLDER_PLUGIN_FILE, source("crash/crash.cks")});
    EXPECT_EQ(single.status, exitPartlyConverted);
    EXPECT_EQ(single.err, notice + "osvconvert: " + source("crash/crash.cks") +
                              " converted only in part (crashed): GetChunk crashed: " + nullWriteFault() +
                              "\n");
}

}  // namespace
