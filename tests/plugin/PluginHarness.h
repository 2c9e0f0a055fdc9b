// The built plug-in library driven as the engine drives it: loaded by path,
// documents opened through makeViewer and read through the callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/HostRecords.h"
#include "host/PluginLibrary.h"
#include "support/FakeEngineStream.h"
#include "support/LogCapture.h"

// The library under test, loaded once per process.
const PluginLibrary& plugin();
const ViewerInfo& viewer();

// The engine's records for one document: the input record over the file's
// bytes and a request for outputFormat.
class EngineDocument {
public:
    EngineDocument(const std::string& path, const std::string& bytes, std::int32_t outputFormat);

    InputStreamRecord& input() { return m_stream.record(); }
    ViewerRequest& request() { return m_request; }
    void* open() { return viewer().makeViewerFn(&m_request); }

private:
    std::string m_path;
    FakeEngineStream m_stream;
    ViewerRequest m_request;
};

// Destroys the viewer handle at the end of a test.
class Handle {
public:
    explicit Handle(void* handle) : m_handle(handle) {}
    ~Handle() { viewer().destroyFn(m_handle); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void* get() const { return m_handle; }

private:
    void* m_handle;
};

struct Block {
    std::int32_t count;
    std::int32_t progress;
    std::string bytes;
};

// One viewerRead into a fresh buffer of capacity bytes.
Block readBlock(void* handle, std::int32_t capacity);
// viewerRead until a count of 0; the bytes put together.
std::string readToEnd(void* handle, std::int32_t capacity = 32000);
// The whole conversion of the file at path, which holds bytes; "(no handle)"
// when it does not open.
std::string convertDocument(const std::string& path, const std::string& bytes, std::int32_t outputFormat);

// A document for a converting thread: its file, the bytes it holds, the
// text it must give.
struct ThreadDocument {
    const std::string* path;
    const std::string* bytes;
    const std::string* expected;
};
// What one converting thread got wrong: how many documents did not open or
// gave another text, and the first such text.
struct ThreadResult {
    int wrong = 0;
    std::string firstWrong;
};
// Converts on threadCount threads at once, documentsPerThread documents
// each, picked by pick(thread, index); a result for each thread.
std::vector<ThreadResult> convertOnThreads(int threadCount, int documentsPerThread,
                                           const std::function<ThreadDocument(int, int)>& pick,
                                           std::int32_t outputFormat);

// Writes bytes to name in folder; the file's path.
std::string writeFile(const std::string& folder, const std::string& name, const std::string& bytes);

// While alive, the library's debug log goes to a LogCapture.
class PluginLog {
public:
    PluginLog();
    ~PluginLog();
    PluginLog(const PluginLog&) = delete;
    PluginLog& operator=(const PluginLog&) = delete;

    // The lines without thread number, indentation and line end.
    std::vector<std::string> messages() const;

private:
    LogCapture m_capture;
};

// Hands the library's debug log to line, or switches it off for null.
void setPluginLog(void (*line)(const char*));
