// The process-wide debug log. Everything else logs through the free
// operations of diag/Logging.h and never holds the log itself.
#pragma once

#include <atomic>
#include <cstdint>

#include "diag/Logging.h"
#include "io/DFile.h"
#include "platform/Platform.h"
#include "text/DString.h"

class DebugLog {
public:
    enum Flags : unsigned {
        LOG_REOPEN_EACH_LINE = 0x2,
        LOG_APPEND = 0x4,
        LOG_ECHO_DEBUGGER = 0x10,
        LOG_ENABLE_NOW = 0x2000,
        LOG_ENABLE_IF_ENV = 0x4000,
        LOG_ENABLE_IF_REGISTRY = 0x8000,
    };

    static constexpr int maxThreads = 100;

    DebugLog(const char* fileName, const char* folder, const char* switchArgument, unsigned flags);
    ~DebugLog();

    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    // The log the free operations write to, or null.
    static DebugLog* current();

    bool isEnabled() const { return m_enabled.load(std::memory_order_relaxed); }
    const char* path() const { return m_path.text(); }
    bool isFileOpen() const { return m_file.isOpen(); }
    int threadCount() const { return m_threadCount.load(std::memory_order_relaxed); }

    void setHostLogCallback(HostLogCallback callback);
    // Assembles and emits one message (split at line feeds).
    void writeLine(const char* message);
    // Adds delta to the calling thread's indentation depth.
    void addDepth(int delta);

private:
    void setEnabled(bool enabled);
    void writeOneLine(const char* message);
    void emit(const DString& line);
    int threadNumber();
    bool openFile(bool append);
    void enable();

    std::atomic<std::int32_t> m_depths[maxThreads];
    DFile m_file;
    DString m_path;
    bool m_reopenEachLine = false;
    bool m_appendMode = false;
    std::atomic<bool> m_enabled{false};
    bool m_alive = false;
    bool m_echoToDebugger = false;
    std::atomic<std::int32_t> m_threadCount{0};
    std::uint64_t* m_threadIds = nullptr;
    int m_threadIdCapacity = 0;
    std::atomic<HostLogCallback> m_hostCallback{nullptr};
};
