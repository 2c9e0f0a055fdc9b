// Threads convert faulting and healthy documents through the built library at
// once (the tsan preset's share of the crash containment).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CrashDocuments.h"
#include "support/ExpectedFaults.h"

namespace {

// The expected texts come from conversions made one after another on this thread before the others
// start, so a wrong text later points to documents disturbing each other.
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
    // Even faults strike in get-chunk and odd ones in get-text. Both come right after "text
    // before", so one expected text serves every crashing script.
    for (std::size_t f = 0; f < faults.size(); ++f) {
        const char* call = f % 2 == 0 ? "get-chunk" : "get-text";
        const std::string script = "chunk text none\ntext before\ncrash " + std::string(call) + " " +
                                   faults[f].directive + "\nchunk text eop\ntext after\n";
        crashScripts.push_back(script);
        paths.push_back(m_folder.write("crash" + std::to_string(f) + ".cks", script));
    }
    // Healthy paths follow the crashing ones, so thread t's own document is at faults.size() + t.
    for (int t = 0; t < threadCount; ++t)
        paths.push_back(m_folder.write("healthy" + std::to_string(t) + ".cks", healthyScripts[t]));

    const std::vector<ThreadResult> results = convertOnThreads(
        threadCount, documentsPerThread,
        [&](int t, int i) {
            // Each thread alternates, and neighbouring threads start on opposite kinds. Thread 1
            // at document 2 has sum 3 and takes its healthy script; at document 3 the sum is 4, so
            // it crashes with fault 4 modulo the fault count. The pointers stay valid because no
            // vector grows any more.
            const bool crashing = (i + t) % 2 == 0;
            const std::size_t f = static_cast<std::size_t>(i + t) % faults.size();
            return crashing
                       ? ThreadDocument{&paths[f], &crashScripts[f], &crashedExpected}
                       : ThreadDocument{&paths[faults.size() + t], &healthyScripts[t], &healthyExpected[t]};
        },
        OutputFormatCode::html);
    for (int t = 0; t < threadCount; ++t)
        EXPECT_EQ(results[t].wrong, 0) << "thread " << t << ", first wrong text: " << results[t].firstWrong;
}

}  // namespace
