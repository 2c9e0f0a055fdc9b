#include "filterhost/CFilterHostServer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ifilter/FilterLoad.h"
#include "ifilter/QueryLibrary.h"
#include "platform/FaultGuard.h"

using host_protocol::Call;
using host_protocol::CHostMessageReader;
using host_protocol::Kind;

namespace {

// Units a text piece of count units carries: the units delivered and,
// while few enough for the chunk loop to log them whole (it logs up to the
// first NUL), those up to the first NUL.
constexpr ULONG unitsLoggedWhole = 64;

// The host's memory is measured after every this many calls into the filter,
// besides after a release and any call that took long; the system's
// hard limit stops one call that allocates without end.
constexpr std::uint32_t callsPerMeasure = 64;

std::uint32_t unitsToSend(const WCHAR* text, ULONG count)
{
    const std::uint32_t room = host_protocol::textPieceUnits;
    std::uint32_t units = count < room ? count : room;
    if (count <= unitsLoggedWhole) {
        while (units < room && text[units] != 0) ++units;
    }
    return units;
}

}  // namespace

CFilterHostServer::CFilterHostServer(DHostChannel& channel) : m_channel(channel), m_outbox(channel)
{
    std::memset(&m_chunk, 0, sizeof m_chunk);
}

bool CFilterHostServer::sendFrame(const unsigned char* frame, std::size_t bytes)
{
    return m_outbox.add(frame, bytes);
}

bool CFilterHostServer::send()
{
    return sendFrame(m_writer.frame(), m_writer.frameBytes());
}

bool CFilterHostServer::readRequest(std::uint32_t& kind)
{
    unsigned char header[host_protocol::headerBytes];
    // Everything answered leaves before the host waits.
    if (!m_outbox.flush()) return false;
    if (m_started) m_idleTimer.idle();
    if (!m_channel.read(header, sizeof header)) return false;
    m_idleTimer.busy();
    std::uint32_t length = 0;
    if (!host_protocol::readHeader(header, kind, length)) std::_Exit(badRequest);
    m_request.resize(length);
    return length == 0 || m_channel.read(m_request.data(), length);
}

int CFilterHostServer::run()
{
    // The host never changes its signal mask: its calls into the filter
    // need not read it each time.
    GuardedCallsScope guardedCalls;
    std::uint32_t kind = 0;
    if (!readRequest(kind)) return endedNormally;
    if (kind != static_cast<std::uint32_t>(Kind::start) || !serveStart()) return badStart;
    while (readRequest(kind)) {
        bool served = false;
        switch (static_cast<Kind>(kind)) {
        case Kind::load: served = serveLoad(); break;
        case Kind::getChunk: served = m_request.empty() && serveChunks(); break;
        case Kind::release: served = m_request.empty() && serveRelease(); break;
        default: return badRequest;
        }
        if (!served) return m_filter == nullptr ? endedNormally : badRequest;
    }
    return endedNormally;
}

bool CFilterHostServer::serveStart()
{
    CHostMessageReader reader(m_request.data(), m_request.size());
    std::uint32_t version = 0, parent = 0, idleMs = 0, sandbox = 0;
    std::uint64_t token = 0, systemLimit = 0;
    if (!reader.getU32(version) || !reader.getU64(token) || !reader.getU32(parent) ||
        !reader.getU64(m_memoryLimit) || !reader.getU64(systemLimit) || !reader.getU32(idleMs) ||
        !reader.getU32(sandbox) || !reader.atEnd())
        return false;
    if (!m_channel.attach(token)) return false;
    if (!endWithParent(parent)) std::_Exit(endedNormally);
    limitOwnMemory(systemLimit);
    // Before any filter loads and before the host's own threads start, so
    // that every thread runs confined.
    std::string error;
    if (sandbox != 0 && !enterSandbox(error)) {
        const std::string reason = "its sandbox could not be set up: " + error;
        m_writer.begin(Kind::refused);
        const std::size_t bytes = std::min<std::size_t>(reason.size(), host_protocol::maxRefusalBytes);
        m_writer.putCounted(reason.c_str(), static_cast<std::uint32_t>(bytes));
        if (send()) m_outbox.flush();
        return false;
    }
    m_outbox.start();
    m_idleTimer.start(idleMs);
    m_started = true;
    // The library compares the version and gives up on another.
    m_writer.begin(Kind::ready);
    m_writer.putU32(host_protocol::version);
    m_writer.putU32(GetCurrentProcessId());
    return send() && version == host_protocol::version;
}

template <typename Body>
bool CFilterHostServer::callFilter(Call call, Body& body)
{
    GuardedFault fault;
    m_outbox.callStarted();
    bool returned = runGuarded(body, fault);
    const bool tookLong = m_outbox.callEnded();
    // A filter on an apartment thread of its own faults there, or is given
    // up on at the document's deadline: the call is answered as one not
    // made, and the library ends the host with its document.
    if (returned && m_calls.end == DApartmentThread::CallEnd::timedOut) {
        m_writer.begin(Kind::stopped);
        m_writer.putU32(static_cast<std::uint32_t>(call));
        return false;
    }
    if (returned && m_calls.end == DApartmentThread::CallEnd::faulted) {
        returned = false;
        fault = m_calls.fault;
    }
    if (!returned) {
        m_writer.begin(Kind::fault);
        m_writer.putU32(static_cast<std::uint32_t>(call));
        m_writer.putCounted(fault.name, static_cast<std::uint32_t>(std::strlen(fault.name)));
        if (send()) m_outbox.flush();
        std::_Exit(endedAfterFault);
    }
    // Before the release is answered, so the library's recycle rule sees
    // each document's peak. A load is not measured by itself: a host kept
    // for another document holds at most half its limit, and growing by the
    // other half takes page faults for milliseconds, a long call.
    if (!tookLong && call != Call::release && ++m_callsUnmeasured < callsPerMeasure) return true;
    m_callsUnmeasured = 0;
    const std::uint64_t peak = peakMemoryBytes();
    m_peakMemory = peak;
    if (m_memoryLimit != 0 && peak > m_memoryLimit) {
        m_writer.begin(Kind::overLimit);
        m_writer.putU32(static_cast<std::uint32_t>(call));
        m_writer.putU64(peak);
        if (send()) m_outbox.flush();
        std::_Exit(endedOverLimit);
    }
    return true;
}

bool CFilterHostServer::serveLoad()
{
    if (m_filter != nullptr) return false;
    CHostMessageReader reader(m_request.data(), m_request.size());
    std::uint32_t initFlags = 0, msLeft = 0, count = 0;
    const unsigned char* units = nullptr;
    if (!reader.getU32(initFlags) || !reader.getU32(msLeft) ||
        !reader.getUnitsInPlace(units, host_protocol::maxPayloadBytes, count) || !reader.atEnd())
        return false;
    // From when the load arrived, on the library's clock: never before its
    // own deadline.
    m_deadline.set(msLeft != 0 ? GetTickCount64() + msLeft : DDeadline::none);
    // The load and Init wait for a filter on a thread of its own without
    // one: the library's call timeout bounds them, as any call.
    const CallDeadline chunksDeadline =
        msLeft != 0 ? CallDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(msLeft))
                    : std::nullopt;
    m_calls.deadline = std::nullopt;
    std::vector<WCHAR> path(count + 1, 0);
    if (count > 0) std::memcpy(path.data(), units, count * sizeof(WCHAR));

    const LoadIFilterFunction loadIFilter = loadIFilterFunction();
    const LPCWSTR pathText = path.data();
    IFilter* loaded = nullptr;
    HRESULT loadResult = E_FAIL;
    // LoadIFilter, or the registry's class where it cannot make the filter,
    // as the library does in process; a fault in either ends the host.
    auto load = [&] { loadFilter(loadIFilter, pathText, true, m_calls, loadResult, loaded); };
    callFilter(Call::load, load);
    // A failed load leaves nothing of ours to release.
    IFilter* const filter = SUCCEEDED(loadResult) ? loaded : nullptr;
    m_writer.begin(Kind::loaded);
    m_writer.putI32(loadResult);
    m_writer.putU32(filter != nullptr ? 1 : 0);
    if (!send()) return false;
    if (filter == nullptr) return true;
    // The library's Init follows every load that gave a filter.
    m_filter = filter;
    std::memset(&m_chunk, 0, sizeof m_chunk);
    HRESULT initResult = E_FAIL;
    ULONG filterFlags = 0;
    auto init = [&] { initResult = filter->Init(initFlags, 0, nullptr, &filterFlags); };
    callFilter(Call::init, init);
    m_writer.begin(Kind::initialized);
    m_writer.putI32(initResult);
    m_writer.putU32(filterFlags);
    if (!send()) return false;
    // After a successful Init the chunk loop asks for chunks: read them ahead.
    m_calls.deadline = chunksDeadline;
    return FAILED(initResult) || serveChunks();
}

bool CFilterHostServer::pastDeadline(Call call)
{
    if (!m_deadline.passed()) return false;
    m_writer.begin(Kind::stopped);
    m_writer.putU32(static_cast<std::uint32_t>(call));
    return true;
}

bool CFilterHostServer::serveChunks()
{
    if (m_filter == nullptr) return false;
    IFilter* const filter = m_filter;
    STAT_CHUNK* const chunk = &m_chunk;
    // What the chunk loop asks after a successful chunk is known: read it
    // ahead, up to the next chunk, until a chunk call fails.
    for (;;) {
        if (pastDeadline(Call::getChunk)) return send();
        HRESULT result = E_FAIL;
        // The record (a name in it) is read inside the guard: it points into the filter.
        auto getChunk = [&] {
            result = filter->GetChunk(chunk);
            m_writer.begin(Kind::chunk);
            host_protocol::putChunk(m_writer, result, *chunk);
        };
        if (!callFilter(Call::getChunk, getChunk)) return send();
        if (!send()) return false;
        // The chunk loop ends at these two and releases the filter next;
        // after other failures it may ask again.
        if (result == FILTER_E_END_OF_CHUNKS || result == E_FAIL) return serveRelease();
        if (FAILED(result)) return true;
        std::uint32_t flags = 0;
        std::memcpy(&flags, &chunk->flags, sizeof flags);
        // A text or value stopped at the deadline ends the read-ahead too.
        bool stopped = false;
        if (flags & CHUNK_TEXT) {
            if (!serveText(stopped)) return false;
        } else if (flags & CHUNK_VALUE) {
            if (!serveValue(stopped)) return false;
        }
        if (stopped) return true;
    }
}

bool CFilterHostServer::serveText(bool& stopped)
{
    IFilter* const filter = m_filter;
    WCHAR* const text = m_text;
    std::uint32_t emptyPieces = 0;
    for (;;) {
        stopped = pastDeadline(Call::getText);
        if (stopped) return send();
        std::memset(m_text, 0, sizeof m_text);
        ULONG count = host_protocol::textPieceUnits;
        HRESULT result = E_FAIL;
        auto getText = [&] { result = filter->GetText(&count, text); };
        stopped = !callFilter(Call::getText, getText);
        if (stopped) return send();
        m_writer.begin(Kind::text);
        m_writer.putI32(result);
        m_writer.putU32(count);
        m_writer.putUnits(text, FAILED(result) ? 0 : unitsToSend(text, count));
        if (!send()) return false;
        if (FAILED(result)) return true;
        // Pieces that never come: the chunk loop gives the text up there.
        emptyPieces = count == 0 ? emptyPieces + 1 : 0;
        if (emptyPieces == host_protocol::emptyTextPieces) return true;
    }
}

bool CFilterHostServer::serveValue(bool& stopped)
{
    stopped = pastDeadline(Call::getValue);
    if (stopped) return send();
    IFilter* const filter = m_filter;
    PROPVARIANT* value = nullptr;
    HRESULT result = E_FAIL;
    // The value is read and freed inside the guard: it is the filter's memory.
    auto getValue = [&] {
        result = filter->GetValue(&value);
        m_writer.begin(Kind::value);
        m_writer.putI32(result);
        const bool present = SUCCEEDED(result) && value != nullptr;
        host_protocol::putValue(m_writer, present ? value : nullptr);
        if (present) {
            PropVariantClear(value);
            CoTaskMemFree(value);
        }
    };
    stopped = !callFilter(Call::getValue, getValue);
    return send();
}

bool CFilterHostServer::serveRelease()
{
    if (m_filter == nullptr) return false;
    IFilter* const filter = m_filter;
    auto release = [filter] { filter->Release(); };
    callFilter(Call::release, release);
    m_filter = nullptr;
    m_writer.begin(Kind::released);
    m_writer.putU64(m_peakMemory);
    return send();
}
