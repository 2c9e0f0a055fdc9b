// The debug log's free operations. Each costs one test while the log is off.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/Platform.h"
#include "text/DInlineString.h"

// The host's line function: one NUL-terminated 8-bit line.
typedef void (*HostLogCallback)(const char* line);

namespace debug_log_detail {
// True while a current log exists and is enabled.
extern std::atomic<bool> currentEnabled;
void logLine(const char* text);
void logText(const char* label, const char* text);
void logText3(const char* a, const char* b, const char* c);
void logInt(const char* label, std::int32_t value);
void logUInt(const char* label, std::uint32_t value);
void logWide(const char* label, const WCHAR* text1, const WCHAR* text2);
}  // namespace debug_log_detail

inline bool isLogEnabled()
{
    return debug_log_detail::currentEnabled.load(std::memory_order_relaxed);
}

inline void logLine(const char* text)
{
    if (isLogEnabled()) debug_log_detail::logLine(text);
}

// label, a blank, text (a null argument counts as empty).
inline void logText(const char* label, const char* text)
{
    if (isLogEnabled()) debug_log_detail::logText(label, text);
}

inline void logText3(const char* a, const char* b, const char* c)
{
    if (isLogEnabled()) debug_log_detail::logText3(a, b, c);
}

// label, the value grouped in decimal, and " (0x" hex in groups of four ")".
inline void logInt(const char* label, std::int32_t value)
{
    if (isLogEnabled()) debug_log_detail::logInt(label, value);
}

inline void logUInt(const char* label, std::uint32_t value)
{
    if (isLogEnabled()) debug_log_detail::logUInt(label, value);
}

inline void logWide(const char* label, const WCHAR* text1, const WCHAR* text2)
{
    if (isLogEnabled()) debug_log_detail::logWide(label, text1, text2);
}

// Installs the host's line function on the current log.
void setHostLogCallback(HostLogCallback callback);

// Logs "<name detail>" on entry and "</name detail>" on exit, indenting what
// the calling thread logs in between.
class DebugLogScope {
public:
    explicit DebugLogScope(const char* name, const char* detail = nullptr);
    ~DebugLogScope();

    DebugLogScope(const DebugLogScope&) = delete;
    DebugLogScope& operator=(const DebugLogScope&) = delete;

private:
    void logTag(const char* opening) const;

    const char* m_name;
    DString256 m_detail;
};
