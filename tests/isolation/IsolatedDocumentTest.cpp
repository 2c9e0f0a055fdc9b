// Filters in filter hosts, through the built library as the engine drives
// it, with OSV_ISOLATE_FILTERS=1 and a short call timeout (set before the
// library loads): a filter that crashes in each call or hangs in it
// gives a null handle (load, Init) or the text before in a finished
// document, one log line saying what became of its host, no zombie, and a
// next document that converts; a host killed from outside while idle or in
// the middle of a document; a file without a filter; a host outliving the
// thread that started it. Threads at once: IsolatedThreadsTest.cpp.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "BrokenCalls.h"
#include "IsolatedDocuments.h"
#include "support/ExpectedFaults.h"

namespace {

const std::string timedOut = std::string("timed out after ") + OSV_ISOLATED_TEST_TIMEOUT_MS + " ms";

// What breaks the call: a fault, or a hang; and what the log says of it.
struct BreakCase {
    std::string label;
    std::string directive;  // "crash <call> null-write", "hang <call>": <call> stands for the call
    std::string what;       // "ended: SIGSEGV", "timed out after 400 ms"
};

std::string replaced(std::string text, const std::string& mark, const std::string& by)
{
    const std::size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), by);
    return text;
}

// The filter's extension: ".cks", or one whose filter is on an apartment
// thread of its own in the host.
using BrokenCallCase = std::tuple<BrokenCall, BreakCase, ApartmentScriptExtension>;

class BrokenCalls : public IsolatedDocuments, public ::testing::WithParamInterface<BrokenCallCase> {};

TEST_P(BrokenCalls, EndTheHostAndTheDocumentWithTheTextBefore)
{
    const BrokenCall& call = std::get<0>(GetParam());
    const BreakCase& broken = std::get<1>(GetParam());
    const std::string& extension = std::get<2>(GetParam()).extension;
    const std::string directive = replaced(broken.directive, "<call>", call.call);
    const std::string expectedLine = "Filter host " + broken.what + " in " + call.name;
    std::string converted;
    std::vector<std::string> lines;
    {
        PluginLog log;
        converted = convert("broken" + extension, withLine(call.script, directive));
        lines = log.messages();
    }
    EXPECT_EQ(countLines(lines, expectedLine), 1) << expectedLine;
    if (call.endsThere == nullptr) {
        EXPECT_EQ(converted, "(no handle)");
    } else {
        EXPECT_EQ(converted, convert("ends-there.cks", call.endsThere));
    }
    // The broken host is gone; the next document gets another.
    expectNoZombie();
    const std::string healthy = convert("healthy.cks", "chunk text none\ntext one\n");
    EXPECT_NE(healthy.find("one"), std::string::npos) << healthy;
}

std::vector<BrokenCallCase> brokenCases()
{
    std::vector<BreakCase> breaks;
    for (const ExpectedFault& fault : expectedFaults()) {
        breaks.push_back({fault.label, "crash <call> " + fault.directive, "ended: " + fault.name});
    }
    breaks.push_back({"Hang", "hang <call>", timedOut});
    std::vector<BrokenCallCase> cases;
    for (const BrokenCall& call : brokenCalls) {
        for (const BreakCase& broken : breaks) {
            // The COM server on Windows answers E_FAIL for a C++ exception in the load.
            if (std::string(call.label) != "Load" || broken.label != "CxxThrow")
                cases.emplace_back(call, broken, ApartmentScriptExtension{"", ".cks"});
        }
        // On an apartment thread: a fault and a hang.
        for (const ApartmentScriptExtension& extension : apartmentScriptExtensions()) {
            cases.emplace_back(call, breaks.front(), extension);
            cases.emplace_back(call, breaks.back(), extension);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenCalls, ::testing::ValuesIn(brokenCases()),
                         [](const ::testing::TestParamInfo<BrokenCallCase>& info) {
                             return std::string(std::get<0>(info.param).label) +
                                    std::get<1>(info.param).label + std::get<2>(info.param).label;
                         });

TEST_F(IsolatedDocuments, AFileWithoutAFilterIsDeclinedAsInProcess)
{
    PluginLog log;
    const std::string path = m_folder.write("unknown.nofilter", "text");
    EngineDocument doc(path, "text", OutputFormatCode::html);
    EXPECT_EQ(doc.open(), nullptr);
    const std::vector<std::string> lines = log.messages();
    EXPECT_EQ(countLines(lines, "Open returned REGDB_E_CLASSNOTREG(0x80040154) " + path), 1);
    EXPECT_EQ(countLines(lines, "IFilter client could not be constructed"), 1);
    for (const std::string& line : lines) EXPECT_EQ(line.find("Filter host"), std::string::npos) << line;
}

TEST_F(IsolatedDocuments, AHostKilledWhileIdleIsReplaced)
{
    ASSERT_EQ(convert("first.cks", "chunk text none\ntext first\n").find("first") == std::string::npos,
              false);
    std::vector<HostProcess> idle = hostProcesses();
    ASSERT_FALSE(idle.empty());
    for (const HostProcess& host : idle) killProcess(host.id);
    for (const HostProcess& host : idle) ASSERT_TRUE(waitForProcessEnd(host.id, 5000));
    PluginLog log;
    const std::string second = convert("second.cks", "chunk text none\ntext second\n");
    EXPECT_NE(second.find("second"), std::string::npos) << second;
    EXPECT_GE(countLines(log.messages(), std::string("Idle filter host had ended: ") + killedHostEnd()), 1);
}

TEST_F(IsolatedDocuments, AHostKilledInTheMiddleOfADocumentEndsIt)
{
    // The host hangs after the first piece and is killed from outside once
    // the library has that piece, long before the timeout.
    const std::string script = "chunk text none\ntext one\nhang get-text\ntext two\n";
    std::string converted;
    std::vector<std::string> lines;
    {
        PluginLog log;
        std::thread killer([&log] {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (countLines(log.messages(), "Chars:  3 (0x3)") == 0 &&
                   std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            for (const HostProcess& host : hostProcesses()) killProcess(host.id);
        });
        converted = convert("killed.cks", script);
        killer.join();
        lines = log.messages();
    }
    EXPECT_EQ(countLines(lines, std::string("Filter host ended: ") + killedHostEnd() + " in GetText"), 1);
    EXPECT_EQ(converted, convert("ends-there.cks", "chunk text none\ntext one\n"));
}

TEST_F(IsolatedDocuments, AHostOutlivesTheThreadThatStartedIt)
{
    // Linux sends the parent-death signal when the starting thread ends;
    // the pooled host stays for the threads after it.
    std::string first;
    std::thread starter([&] { first = convert("first.cks", "chunk text none\ntext first\n"); });
    starter.join();
    EXPECT_NE(first.find("first"), std::string::npos) << first;
    const std::vector<HostProcess> before = hostProcesses();
    ASSERT_FALSE(before.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const HostProcess& host : before) EXPECT_TRUE(processRuns(host.id)) << "host " << host.id;
    PluginLog log;
    const std::string second = convert("second.cks", "chunk text none\ntext second\n");
    EXPECT_NE(second.find("second"), std::string::npos) << second;
    for (const std::string& line : log.messages())
        EXPECT_EQ(line.find("Filter host"), std::string::npos) << line;
}

}  // namespace
