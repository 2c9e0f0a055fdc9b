/*
 * Drives the built library for the other tests. A document starts as an EngineDocument, whose
 * request leads to its input record. Opening it gives a handle, and readBlock and readToEnd draw
 * the output through the library's callbacks until a block comes back empty. convertDocument joins
 * these steps and convertOnThreads runs it in parallel, while PluginLog routes the library's log
 * into a capture for its own lifetime.
 */
#include "PluginHarness.h"

#include <cstring>
#include <fstream>
#include <thread>

const PluginLibrary& plugin()
{
    // Loaded on the first call; initialization of a local static is thread-safe, so converting
    // threads can share it.
    static const PluginLibrary library(OSV_PLUGIN_FILE);
    return library;
}

const ViewerInfo& viewer()
{
    return plugin().info();
}

EngineDocument::EngineDocument(const std::string& path, const std::string& bytes, std::int32_t outputFormat)
    : m_path(path), m_stream(bytes)
{
    // Both records point into this object, so it must stay where it was built and outlive any use
    // of them.
    m_stream.record().fileName = m_path.c_str();
    std::memset(&m_request, 0, sizeof m_request);
    m_request.input = &m_stream.record();
    m_request.outputFormat = outputFormat;
}

Block readBlock(void* handle, std::int32_t capacity)
{
    // A capacity of zero or less still gets one byte, so the library receives a valid pointer.
    std::vector<char> buffer(capacity > 0 ? static_cast<std::size_t>(capacity) : 1, '\x7f');
    BlockRecord block;
    std::memset(&block, 0, sizeof block);
    // A count of -7 after the call means that the library left the block alone.
    block.count = -7;
    block.capacity = capacity;
    block.buffer = buffer.data();
    viewer().readFn(handle, &block);
    const std::size_t n = block.count > 0 ? static_cast<std::size_t>(block.count) : 0;
    return Block{block.count, block.progress, std::string(buffer.data(), n)};
}

std::string readToEnd(void* handle, std::int32_t capacity)
{
    std::string out;
    // The limit ends the loop even if the reader never reports its end.
    for (int blocks = 0; blocks < 1000000; ++blocks) {
        const Block block = readBlock(handle, capacity);
        if (block.count <= 0) break;
        out += block.bytes;
    }
    return out;
}

std::string convertDocument(const std::string& path, const std::string& bytes, std::int32_t outputFormat)
{
    EngineDocument doc(path, bytes, outputFormat);
    void* opened = doc.open();
    if (opened == nullptr) return "(no handle)";
    Handle handle(opened);
    return readToEnd(handle.get());
}

std::vector<ThreadResult> convertOnThreads(int threadCount, int documentsPerThread,
                                           const std::function<ThreadDocument(int, int)>& pick,
                                           std::int32_t outputFormat)
{
    // Sized before any thread starts: each thread writes only its own element, so no lock is
    // needed.
    std::vector<ThreadResult> results(static_cast<std::size_t>(threadCount));
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < documentsPerThread; ++i) {
                const ThreadDocument document = pick(t, i);
                const std::string text = convertDocument(*document.path, *document.bytes, outputFormat);
                if (text == *document.expected) continue;
                ThreadResult& result = results[static_cast<std::size_t>(t)];
                if (result.wrong++ == 0) result.firstWrong = text;
            }
        });
    }
    // The threads hold references to locals of this function, so they must end before it returns.
    for (std::thread& thread : threads) thread.join();
    return results;
}

std::string writeFile(const std::string& folder, const std::string& name, const std::string& bytes)
{
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

void setPluginLog(void (*line)(const char*))
{
    // The engine's record: the line function in its first 8 bytes.
    struct {
        void (*line)(const char*);
        char rest[24];
    } record = {line, {}};
    viewer().debugLogFn(&record);
}

PluginLog::PluginLog()
{
    setPluginLog(&LogCapture::receive);
}

PluginLog::~PluginLog()
{
    // Runs before m_capture is destroyed, so the library no longer logs into it by then.
    setPluginLog(nullptr);
}

std::vector<std::string> PluginLog::messages() const
{
    return m_capture.messages();
}
