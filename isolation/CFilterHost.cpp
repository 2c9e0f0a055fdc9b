#include "isolation/CFilterHost.h"

#include <cstring>
#include <new>

#include "diag/DocumentOutcome.h"
#include "diag/Logging.h"
#include "platform/Platform.h"
#include "text/Heap.h"

using host_protocol::Kind;

namespace {

constexpr std::size_t initialBuffer = 256 * 1024;
// Time a host that closed its channel gets to end by itself, so that its
// own exit status is what the log shows.
constexpr std::uint32_t endGraceMs = 1000;
// A process start on a busy machine can take longer than a call may.
constexpr std::uint32_t startBoundMs = 10000;
const char brokenChannel[] = "a channel index out of bounds";

}  // namespace

CFilterHost::CFilterHost(const FilterIsolationSettings& settings, IHostLinks& links)
    : m_settings(settings), m_links(links), m_waitMs(settings.timeoutMs), m_process(links.makeLink())
{
}

CFilterHost::~CFilterHost()
{
    m_process->end(0);
    heapFree(m_buffer);
    heapFree(m_name);
}

WCHAR* CFilterHost::nameBuffer()
{
    if (m_name == nullptr) {
        // Allocated at first use and kept until the destructor, with one unit more for the
        // terminator. Later calls return the same memory, so a new name overwrites the previous
        // one.
        m_name = static_cast<WCHAR*>(heapAllocate((host_protocol::maxNameUnits + 1) * sizeof(WCHAR)));
        if (m_name == nullptr) throw std::bad_alloc();
    }
    return m_name;
}

void CFilterHost::beginCall()
{
    m_waitMs = m_settings.timeoutMs;
    m_deadlineSet = false;
}

std::uint32_t CFilterHost::timeLeft()
{
    const std::uint64_t now = m_links.nowMs();
    if (!m_deadlineSet) {
        m_deadline = now + m_waitMs;
        m_deadlineSet = true;
    }
    return m_deadline > now ? static_cast<std::uint32_t>(m_deadline - now) : 0;
}

bool CFilterHost::launch(const char* program)
{
    m_waitMs = m_settings.timeoutMs > startBoundMs ? m_settings.timeoutMs : startBoundMs;
    m_deadlineSet = false;
    std::string error;
    if (!m_process->start(program, m_settings.systemLimitBytes(), m_settings.sandbox, error)) {
        m_failed = true;
        m_failure.assign("could not be started: ");
        m_failure.append(error.c_str());
        return false;
    }
    m_writer.begin(Kind::start);
    m_writer.putU32(host_protocol::version);
    m_writer.putU64(m_process->channelToken());
    m_writer.putU32(GetCurrentProcessId());
    m_writer.putU64(m_settings.memoryLimitBytes);
    m_writer.putU64(m_settings.systemLimitBytes());
    m_writer.putU32(m_settings.idleMs);
    m_writer.putU32(m_settings.sandbox ? 1 : 0);
    return send();
}

bool CFilterHost::awaitReady()
{
    m_waitMs = m_settings.timeoutMs > startBoundMs ? m_settings.timeoutMs : startBoundMs;
    m_deadlineSet = false;
    std::uint32_t kind = 0, length = 0;
    const unsigned char* payload = nullptr;
    if (!receive(kind, payload, length)) {
        if (m_endedWithoutReport) {
            // It never served: its end is no document's crash.
            m_failureStatus = OutcomeStatus::failed;
            m_failure.assign("could not be started: ");
            m_failure.append(m_process->describeEnd().c_str());
        }
        return false;
    }
    if (kind == static_cast<std::uint32_t>(Kind::refused)) {
        takeRefusal(payload, length);
        return false;
    }
    if (kind != static_cast<std::uint32_t>(Kind::ready)) {
        failWrongKind(kind, Kind::ready);
        return false;
    }
    host_protocol::CHostMessageReader reader(payload, length);
    std::uint32_t version = 0, processId = 0;
    if (!reader.getU32(version) || !reader.getU32(processId) || !reader.atEnd()) {
        failProtocol("a ready frame that does not read");
        return false;
    }
    if (version != host_protocol::version) {
        DString80 what;
        what.append("protocol version ");
        what.appendUInt(version);
        what.append(" instead of ");
        what.appendUInt(host_protocol::version);
        failProtocol(what.text());
        return false;
    }
    return true;
}

void CFilterHost::fail(const char* what, const char* detail)
{
    if (m_failed) return;
    m_failed = true;
    m_failure.assign(what);
    if (detail != nullptr) m_failure.append(detail);
    m_process->end(0);
}

void CFilterHost::failEnded()
{
    if (m_failed) return;
    m_failed = true;
    m_endedWithoutReport = true;
    m_failureStatus = OutcomeStatus::crashed;
    m_process->end(endGraceMs);
    m_failure.assign("ended: ");
    m_failure.append(m_process->describeEnd().c_str());
}

void CFilterHost::failTimedOut()
{
    DString80 what;
    what.appendUInt(m_waitMs);
    what.append(" ms");
    m_failureStatus = OutcomeStatus::timedOut;
    fail("timed out after ", what.text());
}

void CFilterHost::failProtocol(const char* what)
{
    fail("broke the protocol: ", what);
}

bool CFilterHost::send()
{
    if (m_failed) return false;
    const std::uint32_t left = timeLeft();
    if (left == 0) {
        failTimedOut();
        return false;
    }
    switch (m_process->write(m_writer.frame(), m_writer.frameBytes(), left)) {
    case DHostProcess::WriteResult::written: return true;
    case DHostProcess::WriteResult::timedOut: failTimedOut(); return false;
    case DHostProcess::WriteResult::ended: failEnded(); return false;
    case DHostProcess::WriteResult::broken: failProtocol(brokenChannel); return false;
    }
    return false;
}

// Makes sure that a frame of the given total size, counted from m_start and including the bytes
// already held, fits in the buffer. Moving or growing invalidates payload pointers handed out
// earlier.
bool CFilterHost::makeRoom(std::size_t bytes)
{
    // With nothing unread, starting again at the front costs no copying.
    if (m_start > 0 && m_start == m_filled) m_start = m_filled = 0;
    // The second test avoids tiny reads at the end of the buffer: with 262144 bytes, m_start
    // 260000 and m_filled 261000, 1144 are free, so the 1000 unread bytes move to the front.
    if (m_capacity - m_start >= bytes && m_capacity - m_filled >= 4096) return true;
    // Frames stay whole in one buffer: move what is left to the front, or grow.
    std::size_t capacity = m_capacity < initialBuffer ? initialBuffer : m_capacity;
    while (capacity < bytes) capacity *= 2;
    if (capacity == m_capacity) {
        // memmove, because the old and new places can overlap.
        std::memmove(m_buffer, m_buffer + m_start, m_filled - m_start);
    } else {
        unsigned char* grown = static_cast<unsigned char*>(heapAllocate(capacity));
        // Thrown before the old buffer is touched, so the unread bytes and the indexes still
        // agree.
        if (grown == nullptr) throw std::bad_alloc();
        if (m_filled > m_start) std::memcpy(grown, m_buffer + m_start, m_filled - m_start);
        heapFree(m_buffer);
        m_buffer = grown;
        m_capacity = capacity;
    }
    // Must come before m_start is zeroed, since it turns m_filled into the count of unread bytes.
    m_filled -= m_start;
    m_start = 0;
    return true;
}

bool CFilterHost::receive(std::uint32_t& kind, const unsigned char*& payload, std::uint32_t& length)
{
    if (m_failed) return false;
    for (;;) {
        const std::size_t held = m_filled - m_start;
        std::size_t wanted = host_protocol::headerBytes;
        if (held >= host_protocol::headerBytes) {
            if (!host_protocol::readHeader(m_buffer + m_start, kind, length)) {
                DString80 what;
                what.append("a frame of ");
                what.appendInt64(length);
                what.append(" bytes");
                failProtocol(what.text());
                return false;
            }
            wanted += length;
            if (held >= wanted) {
                payload = m_buffer + m_start + host_protocol::headerBytes;
                m_start += wanted;
                return takeReport(kind, payload, length);
            }
        }
        makeRoom(wanted);
        // Bytes that keep coming do not stretch the call: its deadline holds.
        const std::uint32_t left = timeLeft();
        if (left == 0) {
            failTimedOut();
            return false;
        }
        std::size_t received = 0;
        switch (m_process->read(m_buffer + m_filled, m_capacity - m_filled, left, received)) {
        case DHostProcess::ReadResult::data: m_filled += received; break;
        case DHostProcess::ReadResult::timedOut: failTimedOut(); return false;
        case DHostProcess::ReadResult::ended: failEnded(); return false;
        case DHostProcess::ReadResult::broken: failProtocol(brokenChannel); return false;
        }
    }
}

bool CFilterHost::takeReport(std::uint32_t kind, const unsigned char* payload, std::uint32_t length)
{
    if (kind != static_cast<std::uint32_t>(Kind::fault) &&
        kind != static_cast<std::uint32_t>(Kind::overLimit))
        return true;
    host_protocol::CHostMessageReader reader(payload, length);
    std::uint32_t call = 0;
    if (!reader.getU32(call) || host_protocol::callName(call) == nullptr) {
        failProtocol("a report that does not read");
        return false;
    }
    DString80 what;
    if (kind == static_cast<std::uint32_t>(Kind::fault)) {
        const char* name = nullptr;
        std::uint32_t count = 0;
        if (!reader.getCounted(name, 63, count) || !reader.atEnd()) {
            failProtocol("a report that does not read");
            return false;
        }
        // A name as the guard gives it ("SIGSEGV"); the host's own bytes
        // must not start lines of their own in the log.
        for (std::uint32_t i = 0; i < count; ++i)
            what.appendChar(name[i] >= 0x20 && name[i] < 0x7F ? name[i] : '?');
        m_faultName.assign(what.text());
    } else {
        std::uint64_t peak = 0;
        if (!reader.getU64(peak) || !reader.atEnd()) {
            failProtocol("a report that does not read");
            return false;
        }
        what.append("memory limit of ");
        what.appendInt64(static_cast<std::int64_t>(m_settings.memoryLimitBytes >> 20));
        what.append(" MiB passed");
    }
    m_failureStatus = OutcomeStatus::crashed;
    fail("ended: ", what.text());
    m_reportedCall = call;
    return false;
}

bool CFilterHost::receive(Kind kind, host_protocol::CHostMessageReader& reader)
{
    std::uint32_t got = 0, length = 0;
    const unsigned char* payload = nullptr;
    return receive(got, payload, length) && accept(kind, got, payload, length, reader);
}

bool CFilterHost::accept(Kind kind, std::uint32_t got, const unsigned char* payload, std::uint32_t length,
                         host_protocol::CHostMessageReader& reader)
{
    if (got == static_cast<std::uint32_t>(kind)) {
        reader = host_protocol::CHostMessageReader(payload, length);
        return true;
    }
    failWrongKind(got, kind);
    return false;
}

void CFilterHost::takeRefusal(const unsigned char* payload, std::uint32_t length)
{
    host_protocol::CHostMessageReader reader(payload, length);
    const char* why = nullptr;
    std::uint32_t count = 0;
    if (!reader.getCounted(why, host_protocol::maxRefusalBytes, count) || !reader.atEnd()) {
        failProtocol("a refusal that does not read");
        return;
    }
    // The host's words go into a log line: printable ASCII only.
    char reason[host_protocol::maxRefusalBytes + 1];
    for (std::uint32_t i = 0; i < count; ++i) reason[i] = why[i] >= 0x20 && why[i] < 0x7F ? why[i] : '?';
    reason[count] = 0;
    fail("could not be started: ", reason);
}

void CFilterHost::failWrongKind(std::uint32_t got, Kind expected)
{
    DString80 what;
    what.append("a frame of kind ");
    what.appendUInt(got);
    what.append(" instead of ");
    what.appendUInt(static_cast<std::uint32_t>(expected));
    failProtocol(what.text());
}

void CFilterHost::logEndedWhileIdle()
{
    if (!isLogEnabled()) return;
    m_process->end(endGraceMs);
    DString256 line;
    line.append("Idle filter host had ended: ");
    line.append(m_process->describeEnd().c_str());
    logLine(line.text());
}

void CFilterHost::logFailure(const char* callName) const
{
    const char* reported = host_protocol::callName(m_reportedCall);
    const char* call = reported != nullptr ? reported : callName;
    DString256 line;
    line.append("Filter host ");
    line.append(m_failure.text());
    line.append(" in ");
    line.append(call);
    logLine(line.text());
    noteOutcome(m_failureStatus, call, S_OK, m_faultName.text(), line.text());
}
