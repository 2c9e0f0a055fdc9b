// Filters that crash, opened through the built library as the engine opens
// them, on both platforms: every guarded call with every kind of fault
// gives a null handle (load, Init) or the text before the fault in a
// finished document, one log line naming the call and the fault, and the
// next document on the same thread converts; a fault the filter handles
// itself changes nothing; a fault inside makeViewer gives null; threads
// convert faulting and healthy documents at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "PluginHarness.h"
#include "converter/ScriptFilterInstalled.h"
#include "support/ExpectedFaults.h"
#include "support/ScratchFolder.h"

namespace {

constexpr std::int32_t htmlCode = 0;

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

class CrashDocuments : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin().isLoaded()) << plugin().error(); }

    // The whole conversion of a document whose file holds script; "(no
    // handle)" when it does not open.
    std::string convert(const std::string& name, const std::string& script, std::int32_t code = htmlCode)
    {
        EngineDocument doc(m_folder.write(name, script), script, code);
        void* opened = doc.open();
        if (opened == nullptr) return "(no handle)";
        Handle handle(opened);
        return readToEnd(handle.get());
    }

    ScratchFolder m_folder{"plugin-crash"};
    ScriptFilterInstalled m_filter;
};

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

TEST_F(CrashDocuments, ThreadsConvertFaultingAndHealthyDocumentsAtOnce)
{
    constexpr int threadCount = 8;
    constexpr int documentsPerThread = 12;
    const std::vector<ExpectedFault> faults = expectedFaults();
    std::vector<std::string> healthyScripts, healthyExpected, crashScripts;
    for (int t = 0; t < threadCount; ++t) {
        healthyScripts.push_back("chunk text none\ntext thread " + std::to_string(t) +
                                 "\nchunk text eop\ntext end\n");
        healthyExpected.push_back(convert("expected" + std::to_string(t) + ".cks", healthyScripts.back()));
    }
    const std::string crashedExpected = convert("crash-expected.cks", "chunk text none\ntext before\n");
    std::vector<std::string> paths;
    for (std::size_t f = 0; f < faults.size(); ++f) {
        const char* call = f % 2 == 0 ? "get-chunk" : "get-text";
        const std::string script = "chunk text none\ntext before\ncrash " + std::string(call) + " " +
                                   faults[f].directive + "\nchunk text eop\ntext after\n";
        crashScripts.push_back(script);
        paths.push_back(m_folder.write("crash" + std::to_string(f) + ".cks", script));
    }
    for (int t = 0; t < threadCount; ++t)
        paths.push_back(m_folder.write("healthy" + std::to_string(t) + ".cks", healthyScripts[t]));

    std::vector<int> wrong(threadCount, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < documentsPerThread; ++i) {
                const bool crashing = (i + t) % 2 == 0;
                const std::size_t f = static_cast<std::size_t>(i + t) % faults.size();
                const std::string& path = crashing ? paths[f] : paths[faults.size() + t];
                EngineDocument doc(path, crashing ? crashScripts[f] : healthyScripts[t], htmlCode);
                void* opened = doc.open();
                if (opened == nullptr) {
                    ++wrong[t];
                    continue;
                }
                const std::string text = readToEnd(opened);
                viewer().destroyFn(opened);
                if (text != (crashing ? crashedExpected : healthyExpected[t])) ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < threadCount; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
