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

#include "CrashDocuments.h"
#include "support/ExpectedFaults.h"

namespace {

// A guarded call, a script that crashes in it ("%" stands for the fault
// directive), and the script that ends where the fault ends the document;
// none for a document that does not open.
struct CallCase {
    const char* label;
    const char* crashing;
    const char* endsThere;
    const char* linePrefix;  // the log line before the fault's name; "" when the line carries none
    const char* line;
};

const CallCase callCases[] = {
    {"Load", "crash load %\nchunk text none\ntext one\n", nullptr, "", "LoadIFilter crashed"},
    {"Init", "crash init %\nchunk text none\ntext one\n", nullptr, "Init crashed: ", nullptr},
    {"GetChunk", "chunk text none\ntext one\ncrash get-chunk %\nchunk text eop\ntext two\n",
     "chunk text none\ntext one\n", "GetChunk crashed: ", nullptr},
    {"GetText", "chunk text none\ntext one\nchunk text eop\ntext two\ncrash get-text %\ntext three\n",
     "chunk text none\ntext one\nchunk text eop\ntext two\n", "GetText crashed: ", nullptr},
    // The title is still a pending field when the fault comes.
    {"GetValue",
     "chunk text none\ntext one\nchunk value none propid=2\nvalue LPWSTR Title\nchunk value none propid=4\n"
     "crash get-value %\nvalue LPWSTR Author\nchunk text eop\ntext two\n",
     "chunk text none\ntext one\nchunk value none propid=2\nvalue LPWSTR Title\n",
     "GetValue crashed: ", nullptr},
    {"Release", "chunk text none\ntext one\nchunk text eop\ntext two\ncrash release %\n",
     "chunk text none\ntext one\nchunk text eop\ntext two\n", "Release crashed: ", nullptr},
};

std::string withDirective(const char* script, const std::string& directive)
{
    std::string out = script;
    const std::size_t at = out.find('%');
    if (at != std::string::npos) out.replace(at, 1, directive);
    return out;
}

class CrashCases : public CrashDocuments,
                   public ::testing::WithParamInterface<std::tuple<CallCase, ExpectedFault>> {};

TEST_P(CrashCases, TheDocumentEndsAtTheFaultAndTheThreadGoesOn)
{
    const CallCase& call = std::get<0>(GetParam());
    const ExpectedFault& fault = std::get<1>(GetParam());
    const std::string expectedLine = call.line != nullptr ? call.line : call.linePrefix + fault.name;
    std::string crashed;
    std::vector<std::string> lines;
    {
        PluginLog log;
        crashed = convert("crash.cks", withDirective(call.crashing, fault.directive));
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
std::vector<std::tuple<CallCase, ExpectedFault>> crashCases()
{
    std::vector<std::tuple<CallCase, ExpectedFault>> cases;
    for (const CallCase& call : callCases) {
        for (const ExpectedFault& fault : expectedFaults()) {
            if (std::string(call.label) != "Load" || fault.crash.kind != CrashKind::cxxThrow)
                cases.emplace_back(call, fault);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, CrashCases, ::testing::ValuesIn(crashCases()),
                         [](const ::testing::TestParamInfo<std::tuple<CallCase, ExpectedFault>>& info) {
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
