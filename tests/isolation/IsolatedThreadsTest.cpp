// Engine threads converting through filter hosts at once, healthy and
// crashing documents mixed: each thread takes hosts of its own, every
// document gives its own text, and no more hosts run than threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IsolatedDocuments.h"

namespace {

TEST_F(IsolatedDocuments, ThreadsConvertAtOnceEachWithHostsOfItsOwn)
{
    constexpr int threadCount = 16;
    constexpr int documentsPerThread = 6;
    std::vector<std::string> scripts, expected, paths;
    for (int t = 0; t < threadCount; ++t) {
        scripts.push_back("chunk text none\ntext thread " + std::to_string(t) +
                          "\nchunk text eop\ntext end\n");
        expected.push_back(convert("expected" + std::to_string(t) + ".cks", scripts.back()));
        paths.push_back(m_folder.write("doc" + std::to_string(t) + ".cks", scripts.back()));
    }
    const std::string crash =
        "chunk text none\ntext before\ncrash get-chunk null-write\nchunk text eop\ntext after\n";
    const std::string crashPath = m_folder.write("crash.cks", crash);
    const std::string crashExpected = convert("crash-expected.cks", "chunk text none\ntext before\n");
    const std::vector<ThreadResult> results = convertOnThreads(
        threadCount, documentsPerThread,
        [&](int t, int i) {
            return (i + t) % 3 == 0 ? ThreadDocument{&crashPath, &crash, &crashExpected}
                                    : ThreadDocument{&paths[t], &scripts[t], &expected[t]};
        },
        OutputFormatCode::html);
    for (int t = 0; t < threadCount; ++t)
        EXPECT_EQ(results[t].wrong, 0) << "thread " << t << ", first wrong text: " << results[t].firstWrong;
    EXPECT_LE(hostProcesses().size(), static_cast<std::size_t>(threadCount));
}

}  // namespace
