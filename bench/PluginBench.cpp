// Documents per second through the whole exported interface: a 1 KiB text
// document opened with makeViewer, read in 32000-byte blocks and destroyed,
// on one thread and on several at once. The threads open either the same
// file (own_file:0) or a file each (own_file:1), as an engine converts
// different documents: with one file, the kernel's per-file work (the
// dentry's and inode's reference counts) is shared by every thread and
// grows with them. With idle_thread:1 one more thread of the process waits
// while the documents convert, as an engine's threads do: a process of one
// thread lets the C library (its allocator, its system-call wrappers) and the
// kernel (the descriptor table) skip the locking that threads need.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/HostRecords.h"
#include "host/PluginLibrary.h"
#include "platform/Platform.h"

namespace {

// OSV_PLUGIN_BENCH_LIBRARY names another build of the library, so that two
// builds can be measured alternately on a noisy machine.
const PluginLibrary& plugin()
{
    static const PluginLibrary library([] {
        const char* other = std::getenv("OSV_PLUGIN_BENCH_LIBRARY");
        return std::string(other != nullptr && *other != 0 ? other : OSV_PLUGIN_FILE);
    }());
    return library;
}

constexpr int maxThreads = 8;

// A 1 KiB text file of short lines, there while the process runs.
class BenchDocument {
public:
    explicit BenchDocument(int number)
        : m_path(std::filesystem::temp_directory_path() /
                 ("osv-plugin-bench-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(number) +
                  ".txt"))
    {
        std::string text;
        for (int line = 0; text.size() < 1024; ++line)
            text += "Line " + std::to_string(line) + " of the document.\n";
        text.resize(1024);
        std::ofstream(m_path, std::ios::binary) << text;
    }
    ~BenchDocument()
    {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    std::string path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// A thread that waits until it is destroyed.
class IdleThread {
public:
    IdleThread()
        : m_thread([this] {
              std::unique_lock<std::mutex> lock(m_mutex);
              m_woken.wait(lock, [this] { return m_stop; });
          })
    {
    }
    ~IdleThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_woken.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_woken;
    bool m_stop = false;
    std::thread m_thread;
};

void convertDocuments(benchmark::State& state)
{
    const ViewerInfo& viewer = plugin().info();
    if (!plugin().isLoaded()) {
        state.SkipWithError(plugin().error().c_str());
        return;
    }
    static const std::vector<BenchDocument> documents = [] {
        std::vector<BenchDocument> made;
        made.reserve(maxThreads);
        for (int number = 0; number < maxThreads; ++number) made.emplace_back(number);
        return made;
    }();
    const bool ownFile = state.range(1) != 0;
    const std::string path = documents[ownFile ? state.thread_index() % maxThreads : 0].path();
    InputStreamRecord input;
    std::memset(&input, 0, sizeof input);
    input.fileName = path.c_str();
    input.size32 = 1024;
    input.size64 = 1024;
    input.sizeField = InputStreamRecord::completeSize;
    ViewerRequest request;
    std::memset(&request, 0, sizeof request);
    request.input = &input;
    request.outputFormat = static_cast<std::int32_t>(state.range(0));
    std::vector<char> buffer(32000);
    std::int64_t bytes = 0;
    std::optional<IdleThread> idle;
    if (state.range(2) != 0 && state.thread_index() == 0) idle.emplace();

    for (auto _ : state) {
        void* handle = viewer.makeViewerFn(&request);
        if (handle == nullptr) {
            state.SkipWithError("the document did not open");
            break;
        }
        for (;;) {
            BlockRecord block = {};
            block.capacity = static_cast<std::int32_t>(buffer.size());
            block.buffer = buffer.data();
            viewer.readFn(handle, &block);
            if (block.count <= 0) break;
            bytes += block.count;
        }
        viewer.destroyFn(handle);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(bytes);
}

// 0: HTML, 107: UTF-8 text.
BENCHMARK(convertDocuments)
    ->ArgNames({"format", "own_file", "idle_thread"})
    ->Args({0, 0, 0})
    ->Args({107, 0, 0})
    ->UseRealTime();
BENCHMARK(convertDocuments)
    ->ArgNames({"format", "own_file", "idle_thread"})
    ->Args({0, 0, 0})
    ->Args({0, 1, 0})
    ->Threads(1)
    ->Threads(2)
    ->Threads(4)
    ->Threads(8)
    ->UseRealTime();
BENCHMARK(convertDocuments)
    ->ArgNames({"format", "own_file", "idle_thread"})
    ->Args({0, 0, 1})
    ->Args({0, 1, 1})
    ->Threads(1)
    ->UseRealTime();

}  // namespace
