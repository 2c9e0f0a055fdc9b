/*
 * Carries a message from the free logging operations to the current log, which adds the thread's
 * number and indentation and hands the line to the host callback, the file and the debugger,
 * whichever are set. A log becomes current when constructed if no other is, and stays so until its
 * destructor runs. The shared currentEnabled flag mirrors that log's own switch. One process-wide
 * critical section guards the thread table, the file and the outputs; nested calls take it again,
 * which Windows allows on the same thread.
 */
#include "diag/DebugLog.h"

#include <cstring>
#include <ctime>
#include <initializer_list>
#include <new>

#include "io/Paths.h"
#include "text/CUiStringFromUtf8.h"
#include "text/DStringList.h"
#include "text/Heap.h"

namespace debug_log_detail {
std::atomic<bool> currentEnabled{false};
}

namespace {

constexpr int appendFlags = 0x406;    // write, create, others may read
constexpr int truncateFlags = 0x426;  // the same, emptied
// Depths 11 to 20 still print ten tabs; a deeper one prints none.
constexpr int maxIndentDepth = 20;
constexpr int maxTabs = 10;
constexpr int initialThreadIds = 32;
const char* const enabledBanner = "Ostrel Engine: Logging enabled";

// Null before any constructor runs, so a log built during static initialisation can already claim
// the place.
std::atomic<DebugLog*> currentLog{nullptr};

// Serialises line output and thread numbering for every log of the process.
class OutputLock {
public:
    OutputLock() { InitializeCriticalSection(&m_section); }
    ~OutputLock() { DeleteCriticalSection(&m_section); }
    void enter() { EnterCriticalSection(&m_section); }
    void leave() { LeaveCriticalSection(&m_section); }

private:
    CRITICAL_SECTION m_section;
};

OutputLock& outputLock()
{
    static OutputLock lock;
    return lock;
}

// Holds the lock for a scope, so that it is released also when threadNumber() throws.
class Locked {
public:
    Locked() { outputLock().enter(); }
    ~Locked() { outputLock().leave(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

// Only a is lowered, and only A to Z, so b must be given in lower case. Both texts must end
// together: "$TRUNC" equals "$trunc", but "$tru" does not.
bool equalsIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        const char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
        if (x != *b) return false;
    }
    return *a == *b;
}

bool isEnvironmentSet(const char* name)
{
    DString256 value;
    return value.getEnv(name) != nullptr;
}

bool isRegistrySwitchOn(const char* keyPath)
{
    if (isBlankText(keyPath)) return false;
    CUiStringFromUtf8 ansiPath(keyPath);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, ansiPath.text(), 0, KEY_READ, &key) != 0) return false;
    DWORD type = 0;
    DWORD value = 0;
    // Offers four bytes, so a longer value of another type makes the query fail, which counts as
    // off.
    DWORD size = sizeof value;
    const LONG status =
        RegQueryValueExA(key, "Debug", nullptr, &type, reinterpret_cast<unsigned char*>(&value), &size);
    RegCloseKey(key);
    return status == 0 && type == REG_DWORD && value != 0;
}

// The folder setting: "%NAME%..." names an environment variable whose value,
// when set, is the folder; otherwise the text stands for itself.
void resolveFolder(const char* folder, DString& out)
{
    out.assign(folder);
    if (folder[0] != '%') return;
    const char* end = std::strchr(folder + 1, '%');
    // For "%TEMP%" the second sign is at index 5, so the length is 5 - 0 - 1 = 4 and the name is
    // TEMP. Without a second sign, all the text after the first is the name.
    const std::int64_t length = end ? end - folder - 1 : static_cast<std::int64_t>(std::strlen(folder + 1));
    DString256 name;
    name.append(folder + 1, length < 255 ? length : 255);
    DString256 value;
    if (value.getEnv(name.text()) != nullptr) out.assign(value);
}

// Flags of 0 leave this log off, so it stays silent until a host callback is installed.
DebugLog processLog(nullptr, nullptr, nullptr, 0);

}  // namespace

DebugLog::DebugLog(const char* fileName, const char* folder, const char* switchArgument, unsigned flags)
    : m_path(1023)
{
    // The lock is created before any log is complete, so it outlives them all.
    outputLock();
    for (std::atomic<std::int32_t>& depth : m_depths) depth.store(0, std::memory_order_relaxed);
    m_threadIds = static_cast<std::uint64_t*>(heapAllocate(sizeof(std::uint64_t) * initialThreadIds));
    // A failed allocation is tolerated here: with capacity 0, threadNumber() allocates the table
    // at its first call.
    m_threadIdCapacity = m_threadIds ? initialThreadIds : 0;

    if (fileName == nullptr || *fileName == 0) fileName = "debug.log";
    if (folder == nullptr || *folder == 0) {
        makeTempPath(m_path, fileName);
    } else {
        resolveFolder(folder, m_path);
        addPathComponent(m_path, fileName);
    }
    m_reopenEachLine = (flags & LOG_REOPEN_EACH_LINE) != 0;
    m_appendMode = (flags & LOG_APPEND) != 0;
    m_echoToDebugger = (flags & LOG_ECHO_DEBUGGER) != 0;

    DebugLog* none = nullptr;
    // Claims the place only if it is empty. This must come before enable(), because setEnabled()
    // updates the shared flag only for the current log.
    currentLog.compare_exchange_strong(none, this);

    m_alive = true;
    // The registry is asked only when the environment flag is absent: flags 0xC000 masked with
    // 0xC000 do not equal 0x8000, so the environment alone decides. switchArgument is thus either
    // a variable name or a key path.
    if ((flags & LOG_ENABLE_NOW) != 0 ||
        ((flags & LOG_ENABLE_IF_ENV) != 0 && isEnvironmentSet(switchArgument)) ||
        ((flags & (LOG_ENABLE_IF_ENV | LOG_ENABLE_IF_REGISTRY)) == LOG_ENABLE_IF_REGISTRY &&
         isRegistrySwitchOn(switchArgument)))
        enable();
}

DebugLog::~DebugLog()
{
    {
        Locked lock;
        m_file.close();
        // Must run while this log is still current, or the shared flag would stay set after the
        // log is gone.
        setEnabled(false);
        m_alive = false;
    }
    DebugLog* self = this;
    currentLog.compare_exchange_strong(self, nullptr);
    heapFree(m_threadIds);
}

DebugLog* DebugLog::current()
{
    return currentLog.load(std::memory_order_acquire);
}

void DebugLog::setEnabled(bool enabled)
{
    m_enabled.store(enabled, std::memory_order_relaxed);
    if (current() == this) debug_log_detail::currentEnabled.store(enabled, std::memory_order_relaxed);
}

void DebugLog::enable()
{
    if (!m_alive) return;
    Locked lock;
    // An output that is already there is enough; no file is opened then.
    if (m_hostCallback.load() != nullptr || m_file.isOpen() || m_echoToDebugger) {
        setEnabled(true);
        OutputDebugStringA(enabledBanner);
        return;
    }
    if (!isBlankText(m_path.text())) openFile(m_appendMode);
}

// Closes and reopens the file with the log disabled meanwhile; it stays disabled if neither the
// path nor the fallback name opens.
bool DebugLog::openFile(bool append)
{
    Locked lock;
    m_file.close();
    setEnabled(false);
    m_appendMode = append;
    const int flags = append ? appendFlags : truncateFlags;
    if (m_file.open(m_path.text(), flags) != 0) {
        // A second name beside the first: the stem, a time stamp, the extension.
        DString80 extension;
        getExtension(m_path, extension);
        if (!extension.isEmpty()) m_path.truncate(-(extension.length() + 1));
        const std::int64_t seconds = static_cast<std::int64_t>(std::time(nullptr)) % 10000;
        const std::int64_t milliseconds =
            static_cast<std::int64_t>(std::clock()) * 1000 / CLOCKS_PER_SEC % 10000;
        // Seconds 1700001234 and 70056 milliseconds leave 1234 and 56, giving 12340056, so
        // debug.log becomes debug12340056.log. The new name stays in m_path for later reopenings.
        m_path.appendInt64(seconds * 10000 + milliseconds);
        if (!extension.isEmpty()) {
            m_path.appendChar('.');
            m_path.append(extension.text());
        }
        m_file.open(m_path.text(), flags);
    }
    if (!m_file.isOpen()) {
        DString256 message;
        message.append("Unable to open log file ");
        message.append(m_path.text());
        message.append(" error= ");
        message.appendUInt(GetLastError());
        OutputDebugStringA(message.text());
        return false;
    }
    if (append) {
        m_file.seek(m_file.getLength());
    } else {
        // The UTF-8 byte order mark and an empty line. Append mode leaves them out, since they
        // belong only at the start of a file.
        static const char header[] = {'\xEF', '\xBB', '\xBF', '\r', '\n'};
        m_file.write(header, sizeof header);
    }
    setEnabled(true);
    return true;
}

void DebugLog::setHostLogCallback(HostLogCallback callback)
{
    Locked lock;
    m_hostCallback.store(callback);
    if (callback != nullptr || m_file.isOpen() || m_echoToDebugger) {
        setEnabled(true);
        OutputDebugStringA(enabledBanner);
    } else {
        setEnabled(false);
    }
}

// Numbers threads from 1 in the order they first log or open a scope. Entries are not removed, so
// a thread that gets a recycled Windows id also gets the old number.
int DebugLog::threadNumber()
{
    const std::uint64_t id = GetCurrentThreadId();
    Locked lock;
    const int count = m_threadCount.load(std::memory_order_relaxed);
    for (int i = 0; i < count && i < m_threadIdCapacity; ++i) {
        if (m_threadIds[i] == id) return i + 1;
    }
    if (count >= m_threadIdCapacity) {
        const int grown = m_threadIdCapacity > 0 ? 2 * m_threadIdCapacity : initialThreadIds;
        auto* fresh = static_cast<std::uint64_t*>(heapAllocate(sizeof(std::uint64_t) * grown));
        // Thrown before the old table is freed, so the numbering survives a failed growth.
        if (fresh == nullptr) throw std::bad_alloc();
        if (m_threadIds) std::memcpy(fresh, m_threadIds, sizeof(std::uint64_t) * count);
        heapFree(m_threadIds);
        m_threadIds = fresh;
        m_threadIdCapacity = grown;
    }
    m_threadIds[count] = id;
    m_threadCount.store(count + 1, std::memory_order_relaxed);
    return count + 1;
}

void DebugLog::addDepth(int delta)
{
    const int number = threadNumber();
    // Numbers 1 to 99 have a slot; threads from 100 on log without indentation.
    if (number < maxThreads) m_depths[number].fetch_add(delta, std::memory_order_relaxed);
}

void DebugLog::writeLine(const char* message)
{
    if (!isEnabled() || !m_alive) return;
    if (message == nullptr) message = "";
    if (equalsIgnoringCase(message, "$trunc")) {
        openFile(false);
        return;
    }
    if (std::strchr(message, '\n') != nullptr) {
        DStringList parts;
        parts.tokenize(message, "\r\n", false);
        for (int i = 0; i < parts.count(); ++i) writeLine(parts.item(i));
        return;
    }
    writeOneLine(message);
}

void DebugLog::writeOneLine(const char* message)
{
    // Comes before the count is read, because it may add this thread: the second thread's first
    // line already carries "[2]".
    const int number = threadNumber();
    DString256 line;
    if (m_threadCount.load(std::memory_order_relaxed) > 1) {
        line.appendChar('[');
        line.appendInt(number);
        line.append("]  ");
    }
    if (number < maxThreads) {
        int depth = m_depths[number].load(std::memory_order_relaxed);
        // A scope entered while the log was off but left while it is on takes the depth to -1,
        // which prints as no indentation.
        if (depth < 0 || depth > maxIndentDepth) depth = 0;
        for (int i = 0; i < depth && i < maxTabs; ++i) line.appendChar('\t');
    }
    line.append(message);
    if (line.isEmpty() || line.text()[line.length() - 1] != '\n') line.append("\r\n");
    // The line is assembled beforehand and handed over whole, so lines of different threads do not
    // mix.
    Locked lock;
    emit(line);
}

void DebugLog::emit(const DString& line)
{
    // Tested again under the lock, as another thread may have disabled the log since writeLine()
    // looked.
    if (!isEnabled() || !m_alive) return;
    if (HostLogCallback callback = m_hostCallback.load()) callback(line.text());
    if (m_file.isOpen()) {
        m_file.write(line.text(), static_cast<std::int32_t>(line.length()));
        // Must append: truncating would drop the lines already written.
        if (m_reopenEachLine && std::strchr(line.text(), '\n') != nullptr) openFile(true);
    }
    if (m_echoToDebugger) OutputDebugStringA(line.text());
}

void setHostLogCallback(HostLogCallback callback)
{
    if (DebugLog* log = DebugLog::current()) log->setHostLogCallback(callback);
}

namespace debug_log_detail {

namespace {

void writeParts(std::initializer_list<const char*> parts)
{
    DebugLog* log = DebugLog::current();
    // The flag and the pointer are separate atomics, so the log may have gone since the flag was
    // read.
    if (log == nullptr) return;
    DString256 line;
    bool first = true;
    for (const char* part : parts) {
        if (!first) line.appendChar(' ');
        line.append(part);
        first = false;
    }
    log->writeLine(line.text());
}

void writeNumber(const char* label, std::int64_t value)
{
    DString256 number;
    number.appendGrouped(value);
    number.append(" (0x");
    number.appendHexGrouped(value, " ");
    number.append(")");
    writeParts({label, number.text()});
}

}  // namespace

void logLine(const char* text)
{
    if (DebugLog* log = DebugLog::current()) log->writeLine(text);
}

void logText(const char* label, const char* text)
{
    writeParts({label, text});
}

void logText3(const char* a, const char* b, const char* c)
{
    writeParts({a, b, c});
}

void logInt(const char* label, std::int32_t value)
{
    writeNumber(label, value);
}

void logUInt(const char* label, std::uint32_t value)
{
    // Widening to 64 bits keeps large values positive: 4294967295 is not shown as -1.
    writeNumber(label, value);
}

void logWide(const char* label, const WCHAR* text1, const WCHAR* text2)
{
    DString first(1023);
    first.assignUtf16(text1);
    DString second(1023);
    second.assignUtf16(text2);
    writeParts({label, first.text(), second.text()});
}

}  // namespace debug_log_detail

DebugLogScope::DebugLogScope(const char* name, const char* detail) : m_name(name ? name : "")
{
    // Copied even while the log is off, since the destructor may find it on. The name is kept only
    // as a pointer and must outlive the scope.
    m_detail.assign(detail);
    if (!isLogEnabled()) return;
    logTag("<");
    // Raised after the opening tag and lowered before the closing one, so both tags stand at the
    // same depth.
    if (DebugLog* log = DebugLog::current()) log->addDepth(1);
}

DebugLogScope::~DebugLogScope()
{
    if (!isLogEnabled()) return;
    DebugLog* log = DebugLog::current();
    if (log == nullptr) return;
    log->addDepth(-1);
    logTag("</");
}

// opening, the name, a blank (also before an empty detail), the detail, ">".
void DebugLogScope::logTag(const char* opening) const
{
    DString256 line;
    line.append(opening);
    line.append(m_name);
    line.appendChar(' ');
    line.append(m_detail.text());
    line.appendChar('>');
    logLine(line.text());
}
