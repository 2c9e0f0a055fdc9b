// Filter hosts that attack the library with time and order (HostileHost.cpp)
// or cannot start, in process: each document ends within about its call
// timeout with one line in the log and the outcome that names it, the text
// before kept, no host left running, and the next document converts; a
// spare that fails to start is replaced; osvconvert's batch over a host
// that never reads does not hang. Each host serves one document here, so
// that every document starts one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "converter/ScriptFilterInstalled.h"
#include "diag/DocumentOutcome.h"
#include "isolation/FilterIsolation.h"
#include "support/HostProcesses.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/ViewedDocument.h"

namespace {

constexpr std::uint32_t timeoutMs = OSV_HOSTILE_TEST_TIMEOUT_MS;
const std::string timeoutText = std::to_string(timeoutMs);

struct Viewed : ViewedDocument {
    std::vector<std::string> lines;
    std::chrono::milliseconds took{0};
};

// The lines that tell of a document's host.
std::vector<std::string> hostLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.find("ilter host") != std::string::npos) found.push_back(line);
    }
    return found;
}

class HostileHosts : public ::testing::Test {
protected:
    void TearDown() override
    {
        _putenv_s("OSV_HOSTILE_MODE", "");
        configureFilterIsolation(FilterIsolationSettings());
    }

    // Filters in hosts of program, in mode, a host for documents documents.
    static void isolate(const std::string& program, const char* mode, std::uint32_t documents = 1)
    {
        _putenv_s("OSV_HOSTILE_MODE", mode);
        // Slow modes send a step at a time: 16 steps are ten times the timeout.
        _putenv_s("OSV_HOSTILE_STEP_MS", std::to_string(timeoutMs * 10 / 16).c_str());
        FilterIsolationSettings settings;
        settings.enabled = true;
        settings.timeoutMs = timeoutMs;
        settings.documentsPerHost = documents;
        std::strncpy(settings.hostProgram, program.c_str(), sizeof settings.hostProgram - 1);
        configureFilterIsolation(settings);
    }

    // One document through makeViewer, read to its end, with the log's lines.
    Viewed view(const std::string& name, const std::string& script)
    {
        const std::string path = m_folder.write(name, script);
        Viewed viewed;
        LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        static_cast<ViewedDocument&>(viewed) = viewDocument(path);
        viewed.took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        viewed.lines = log.messages();
        return viewed;
    }

    // The text the real host gives for script.
    std::string healthy(const std::string& script)
    {
        isolate(OSV_REAL_HOST, "");
        const Viewed viewed = view("healthy.cks", script);
        EXPECT_TRUE(viewed.opened);
        EXPECT_EQ(viewed.outcome.status(), OutcomeStatus::converted) << viewed.outcome.reason();
        return viewed.text;
    }

    // How a document ended that the host failed: one line, which the
    // outcome gives as its reason, within about the timeout (the attacks
    // take ten times as long); no host left; and the next document converts.
    void expectFailed(const Viewed& viewed, const std::string& line, OutcomeStatus status, const char* call)
    {
        EXPECT_EQ(hostLines(viewed.lines), std::vector<std::string>{line});
        EXPECT_EQ(viewed.outcome.status(), status) << outcomeStatusName(viewed.outcome.status());
        EXPECT_STREQ(viewed.outcome.call(), call);
        EXPECT_EQ(viewed.outcome.reason(), line);
        EXPECT_LT(viewed.took, std::chrono::milliseconds(3 * timeoutMs));
        EXPECT_TRUE(hostProcesses().empty());
        const std::string text = healthy("chunk text none\ntext next one\n");
        EXPECT_NE(text.find("next one"), std::string::npos) << text;
    }

    ScratchFolder m_folder{"hostile-hosts"};
    ScriptFilterInstalled m_filter;
};

struct HostileCase {
    const char* mode;
    // The document, and what of it is kept (null: it does not open).
    const char* script;
    const char* kept;
    // With {timeout} for the call timeout.
    const char* line;
    OutcomeStatus status;
    const char* call;
};

void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.mode;
}

const char twoChunks[] = "chunk text eop\ntext First.\nchunk text eop\ntext Second.\n";

const HostileCase hostileCases[] = {
    {"trickle", twoChunks, nullptr, "Filter host timed out after {timeout} ms in LoadIFilter",
     OutcomeStatus::timedOut, "LoadIFilter"},
    {"pieces", twoChunks, "", "Filter host timed out after {timeout} ms in GetChunk", OutcomeStatus::timedOut,
     "GetChunk"},
    {"large-frame", twoChunks, "", "Filter host timed out after {timeout} ms in GetChunk",
     OutcomeStatus::timedOut, "GetChunk"},
    {"wrong-order", twoChunks, nullptr,
     "Filter host broke the protocol: a frame of kind 109 instead of 102 in LoadIFilter",
     OutcomeStatus::failed, "LoadIFilter"},
    {"extra-text", twoChunks, "chunk text eop\ntext First.\n",
     "Filter host broke the protocol: a frame of kind 104 instead of 103 in GetChunk", OutcomeStatus::failed,
     "GetChunk"},
    // The host's bytes in the name cannot start a line of the log's own.
    {"forged-fault", twoChunks, "", "Filter host ended: SIGSEGV??GetChunk crashed: SIGBUS in GetChunk",
     OutcomeStatus::crashed, "GetChunk"},
    {"exit-between", twoChunks, nullptr, "Filter host ended: exit code 6 in LoadIFilter",
     OutcomeStatus::crashed, "LoadIFilter"},
    {"exit-before-ready", twoChunks, nullptr, "Filter host could not be started: exit code 9 in LoadIFilter",
     OutcomeStatus::failed, "LoadIFilter"},
};

class HostileHostCases : public HostileHosts, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileHostCases, EndWithinTheTimeoutWithOneLineAndTheirOutcome)
{
    const HostileCase& c = GetParam();
    const std::string kept = c.kept != nullptr ? healthy(c.kept) : "";
    isolate(OSV_HOSTILE_HOST, c.mode);
    const Viewed viewed = view("hostile.cks", c.script);
    EXPECT_EQ(viewed.opened, c.kept != nullptr);
    EXPECT_EQ(viewed.text, kept);
    std::string line = c.line;
    const std::size_t at = line.find("{timeout}");
    if (at != std::string::npos) line.replace(at, 9, timeoutText);
    expectFailed(viewed, line, c.status, c.call);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileHostCases, ::testing::ValuesIn(hostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             std::string name = info.param.mode;
                             for (char& c : name) c = c == '-' ? '_' : c;
                             return name;
                         });

TEST_F(HostileHosts, AProgramThatCannotRunFailsTheDocument)
{
    // A file that is not there, and one that is no program.
    const std::string notThere = (m_folder.path() / "missing" / "osvfilterhost").string();
    const std::string noProgram = m_folder.write("not-a-program", "just text\n");
    for (const std::string& program : {notThere, noProgram}) {
        SCOPED_TRACE(program);
        isolate(program, "");
        const Viewed viewed = view("any.cks", twoChunks);
        EXPECT_FALSE(viewed.opened);
        const std::vector<std::string> lines = hostLines(viewed.lines);
        ASSERT_EQ(lines.size(), 1u);
        const std::string& line = lines[0];
        const std::string head = "Filter host could not be started: ", tail = " in LoadIFilter";
        EXPECT_EQ(line.rfind(head, 0), 0u) << line;
        EXPECT_EQ(line.compare(line.size() - tail.size(), tail.size(), tail), 0) << line;
        expectFailed(viewed, line, OutcomeStatus::failed, "LoadIFilter");
    }
}

TEST_F(HostileHosts, OneThatNeverReadsTimesOutTheWriteThatFindsNoRoom)
{
    // It answers every load at once, so documents convert until the
    // requests it never read fill the channel.
    isolate(OSV_HOSTILE_HOST, "never-reading", 100000);
    const std::string script = "chunk text none\ntext unread\n";
    Viewed last;
    int documents = 0;
    while (documents < 5000) {
        last = view("unread.cks", script);
        ++documents;
        if (last.outcome.status() != OutcomeStatus::converted) break;
        ASSERT_TRUE(last.opened);
        ASSERT_TRUE(hostLines(last.lines).empty()) << hostLines(last.lines)[0];
    }
    EXPECT_GT(documents, 10);
    EXPECT_FALSE(last.opened);
    expectFailed(last, "Filter host timed out after " + timeoutText + " ms in LoadIFilter",
                 OutcomeStatus::timedOut, "LoadIFilter");
}

TEST_F(HostileHosts, ASpareThatFailsToStartIsReplacedByAFreshHost)
{
    // Two documents a host: the spare starts after the first host's first
    // document and is taken for the third, when it has long ended.
    const std::string counter = m_folder.write("starts", "");
    _putenv_s("OSV_HOSTILE_COUNTER", counter.c_str());
    isolate(OSV_HOSTILE_HOST, "spare-fails", 2);
    std::vector<std::string> lines;
    for (const char* text : {"first", "second", "third"}) {
        const Viewed viewed =
            view(std::string(text) + ".cks", std::string("chunk text none\ntext ") + text + "\n");
        EXPECT_TRUE(viewed.opened) << text;
        EXPECT_NE(viewed.text.find(text), std::string::npos) << viewed.text;
        EXPECT_EQ(viewed.outcome.status(), OutcomeStatus::converted) << viewed.outcome.reason();
        for (const std::string& line : hostLines(viewed.lines)) lines.push_back(line);
    }
    EXPECT_EQ(lines, std::vector<std::string>{"Spare filter host failed: could not be started: exit code 9"});
    EXPECT_EQ(m_folder.read("starts"), "3");
}

TEST_F(HostileHosts, ABatchOverAHostThatNeverReadsDoesNotHang)
{
    // Long names fill the channel sooner: a few hundred documents meet a
    // full channel.
    const std::string name(150, 'n');
    const std::filesystem::path in = m_folder.path() / "in";
    std::filesystem::create_directories(in);
    const int documents = 400;
    for (int i = 0; i < documents; ++i)
        std::ofstream(in / (name + std::to_string(i) + ".cks"), std::ios::binary)
            << "chunk text none\ntext x\n";
    const std::filesystem::path report = m_folder.path() / "report.jsonl";
    const ProgramResult result =
        runProgram(OSV_OSVCONVERT,
                   {"--batch", in.string(), "-o", (m_folder.path() / "out").string(), "-j", "1", "--isolate",
                    "--timeout", "2000", "--report", report.string()},
                   {{"OSV_TEST_FILTER_HOST", OSV_HOSTILE_HOST}, {"OSV_HOSTILE_MODE", "never-reading"}});
    // Some documents timed out, the others converted; every one is reported.
    EXPECT_EQ(result.status, 7) << result.err;
    const std::string lines = m_folder.read("report.jsonl");
    int converted = 0, timedOut = 0;
    for (std::size_t at = 0; (at = lines.find("\"status\":\"", at)) != std::string::npos; ++at) {
        const std::string status = lines.substr(at + 10, lines.find('"', at + 10) - at - 10);
        converted += status == "converted";
        timedOut += status == "timed_out";
    }
    EXPECT_GE(timedOut, 1);
    EXPECT_EQ(converted + timedOut, documents) << lines.substr(0, 2000);
    EXPECT_NE(result.err.find("Filter host timed out after 2000 ms in LoadIFilter"), std::string::npos)
        << result.err;
}

}  // namespace
