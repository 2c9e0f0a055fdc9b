// Many engine threads opening, reading and destroying documents at once
// through the built library while the debug log is switched on and off.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "PluginHarness.h"
#include "support/ScratchFolder.h"

namespace {

constexpr int threadCount = 16;
constexpr int documentsPerThread = 200;

std::atomic<int> linesSeen{0};
std::atomic<int> malformedLines{0};

// Runs on whichever thread logs, hence the atomic counters. Relaxed order is enough because only
// the totals matter.
void countLine(const char* line)
{
    linesSeen.fetch_add(1, std::memory_order_relaxed);
    const std::size_t length = std::strlen(line);
    // The length test comes first: for a shorter line, the unsigned length - 2 would wrap around.
    if (length < 2 || line[length - 2] != '\r' || line[length - 1] != '\n')
        malformedLines.fetch_add(1, std::memory_order_relaxed);
}

// Plain integers suffice, as each worker fills an Outcome of its own and the main thread reads
// them after the joins.
struct Outcome {
    int wrongOutputs = 0;
    int failedOpens = 0;
    int wrongInfos = 0;
};

void convertDocuments(const std::string& path, const std::string& text, const std::string& expected,
                      std::int32_t capacity, Outcome& outcome)
{
    for (int i = 0; i < documentsPerThread; ++i) {
        EngineDocument doc(path, text, 107);
        void* handle = doc.open();
        if (handle == nullptr) {
            ++outcome.failedOpens;
            continue;
        }
        // Every other document goes back to the start after its first block.
        std::string out;
        // After the seek, the block read again must equal the first. It enters out once, and the
        // handle then stands just behind it, so readToEnd supplies the rest.
        if (i % 2 == 1) {
            const Block first = readBlock(handle, capacity);
            PositionRecord start = {};
            viewer().seekFn(handle, &start);
            if (readBlock(handle, capacity).bytes != first.bytes) ++outcome.wrongOutputs;
            out = first.bytes;
        }
        out += readToEnd(handle, capacity);
        if (out != expected) ++outcome.wrongOutputs;
        DocInfoRecord info = {};
        info.sizeField = DocInfoRecord::completeSize;
        viewer().infoFn(handle, &info);
        // The size expected is that of the source text, not of the output: 21 lines ending in \n
        // grow by 21 bytes when converted to \r\n.
        if (path != info.fileName || info.size64 != static_cast<std::int64_t>(text.size()))
            ++outcome.wrongInfos;
        viewer().destroyFn(handle);
    }
}

TEST(ViewerThreads, ConvertConcurrentlyWhileTheLogIsSwitched)
{
    ASSERT_TRUE(plugin().isLoaded()) << plugin().error();
    ScratchFolder folder("plugin-threads");
    std::vector<std::string> paths, texts, expected;
    for (int t = 0; t < threadCount; ++t) {
        std::string text, crlf;
        // Thread 0 gets 21 lines and thread 15 gets 36, each naming its thread, so output mixed up
        // between threads cannot match.
        for (int line = 0; line <= 20 + t; ++line) {
            const std::string content = "thread " + std::to_string(t) + " line " + std::to_string(line);
            text += content + "\n";
            crlf += content + "\r\n";
        }
        texts.push_back(text);
        expected.push_back(crlf);
        paths.push_back(writeFile(folder.text(), "doc" + std::to_string(t) + ".txt", text));
    }

    // One document with the log on before the threads start, so lines are seen.
    setPluginLog(&countLine);
    {
        Outcome warmUp;
        convertDocuments(paths[0], texts[0], expected[0], 100, warmUp);
        ASSERT_EQ(warmUp.wrongOutputs + warmUp.failedOpens + warmUp.wrongInfos, 0);
    }
    ASSERT_GT(linesSeen.load(), 0);

    // Sized before the threads start, so the references handed to them stay valid.
    std::vector<Outcome> outcomes(threadCount);
    std::atomic<int> running{threadCount};
    std::vector<std::thread> workers;
    for (int t = 0; t < threadCount; ++t) {
        // t is captured by value because the loop goes on changing it; the rest outlives the
        // workers through the joins below.
        workers.emplace_back([&, t] {
            // Capacities run from 32 for thread 0 to 272 for thread 15, so block boundaries fall
            // differently in each.
            convertDocuments(paths[t], texts[t], expected[t], 32 + 16 * t, outcomes[t]);
            running.fetch_sub(1);
        });
    }
    int switches = 0;
    while (running.load() > 0) {
        // Even counts switch the log off, odd ones on; the first pass ends the logging left on by
        // the warm-up.
        setPluginLog(switches % 2 == 0 ? nullptr : &countLine);
        ++switches;
        std::this_thread::yield();
    }
    for (std::thread& worker : workers) worker.join();
    setPluginLog(nullptr);

    for (int t = 0; t < threadCount; ++t) {
        EXPECT_EQ(outcomes[t].failedOpens, 0) << "thread " << t;
        EXPECT_EQ(outcomes[t].wrongOutputs, 0) << "thread " << t;
        EXPECT_EQ(outcomes[t].wrongInfos, 0) << "thread " << t;
    }
    EXPECT_EQ(malformedLines.load(), 0);
    // Two switches or more mean the log went off and came on again before the loop saw all workers
    // finished.
    EXPECT_GT(switches, 1);
}

}  // namespace
