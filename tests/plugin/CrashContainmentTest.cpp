// Filters that crash, opened through the built library as the engine opens
// them, on both platforms: every guarded call with every kind of fault
// gives a null handle (load, Init) or the text before the fault in a
// finished document, one log line naming the call and the fault, and the
// next document on the same thread converts; a fault the filter handles
// itself changes nothing; a fault inside makeViewer gives null. Threads at
// once: CrashThreadsTest.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "BrokenCalls.h"
#include "CrashDocuments.h"
#include "support/ExpectedFaults.h"

namespace {

class CrashCases : public CrashDocuments,
                   public ::testing::WithParamInterface<std::tuple<BrokenCall, ExpectedFault>> {};

TEST_P(CrashCases, TheDocumentEndsAtTheFaultAndTheThreadGoesOn)
{
    const BrokenCall& call = std::get<0>(GetParam());
    const ExpectedFault& fault = std::get<1>(GetParam());
    // A crashing load's line names no fault.
    const std::string expectedLine = std::string(call.label) == "Load"
                                         ? std::string("LoadIFilter crashed")
                                         : call.name + (" crashed: " + fault.name);
    std::string crashed;
    std::vector<std::string> lines;
    {
        PluginLog log;
        crashed = convert("crash.cks",
                          withLine(call.script, std::string("crash ") + call.call + " " + fault.directive));
        lines = log.messages();
    }
    int seen = 0;
    for (const std::string& line : lines) seen += line == expectedLine ? 1 : 0;
    EXPECT_EQ(seen, 1) << expectedLine;
    // The next document on this thread, converted after the fault.
    const std::string healthy = convert("healthy.cks", "chunk text none\ntext one\n");
    EXPECT_NE(healthy.find("one"), std::string::npos) << healthy;
    if (call.endsThere == nullptr) {
        EXPECT_EQ(crashed, "(no handle)");
    } else {
        EXPECT_EQ(crashed, convert("ends-there.cks", call.endsThere));
    }
}

// Every call with every fault, but a C++ exception in the load: the COM
// server on Windows answers E_FAIL for it, as a COM call must.
std::vector<std::tuple<BrokenCall, ExpectedFault>> crashCases()
{
    std::vector<std::tuple<BrokenCall, ExpectedFault>> cases;
    for (const BrokenCall& call : brokenCalls) {
        for (const ExpectedFault& fault : expectedFaults()) {
            if (std::string(call.label) != "Load" || fault.crash.kind != CrashKind::cxxThrow)
                cases.emplace_back(call, fault);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, CrashCases, ::testing::ValuesIn(crashCases()),
                         [](const ::testing::TestParamInfo<std::tuple<BrokenCall, ExpectedFault>>& info) {
                             return std::string(std::get<0>(info.param).label) +
                                    std::get<1>(info.param).label;
                         });

TEST_F(CrashDocuments, FaultsTheFilterHandlesItselfChangeNothing)
{
    const std::string handled =
        "crash load handled\ncrash init handled\ncrash release handled\nchunk text none\ntext one\n"
        "crash get-text handled\ntext two\ncrash get-chunk handled\nchunk value none propid=2\n"
        "crash get-value handled\nvalue LPWSTR Title\nchunk text eop\ntext three\n";
    const std::string plain =
        "chunk text none\ntext one\ntext two\nchunk value none propid=2\nvalue LPWSTR Title\n"
        "chunk text eop\ntext three\n";
    PluginLog log;
    const std::string converted = convert("handled.cks", handled);
    EXPECT_EQ(converted, convert("plain.cks", plain));
    EXPECT_NE(converted.find("three"), std::string::npos) << converted;
    for (const std::string& line : log.messages()) EXPECT_EQ(line.find("crashed"), std::string::npos) << line;
}

using CrashDocumentsDeathTest = CrashDocuments;

TEST_F(CrashDocumentsDeathTest, AFaultInsideMakeViewerGivesNullAndItsLine)
{
    // In a child process: the half-made document object is lost with the fault.
    EXPECT_EXIT(
        {
            PluginLog log;
            ViewerRequest request = {};
            // An input record the engine never gave: reading it faults.
            request.input = reinterpret_cast<const InputStreamRecord*>(std::uintptr_t{16});
            void* handle = viewer().makeViewerFn(&request);
            int seen = 0;
            for (const std::string& line : log.messages())
                seen += line == "Unknown exception accessing IFilter, returning 0 from makeViewer" ? 1 : 0;
            std::_Exit(handle == nullptr && seen == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
