#include "isolation/CHostFilter.h"

#include <cstring>
#include <new>

#include "isolation/CFilterHost.h"
#include "isolation/DocumentBound.h"
#include "isolation/FilterHostPool.h"
#include "isolation/HostProtocol.h"
#include "text/DInlineString.h"

using host_protocol::CHostMessageReader;
using host_protocol::Kind;

namespace {

std::uint32_t unitCount(LPCWSTR text)
{
    std::uint32_t count = 0;
    while (text[count] != 0) ++count;
    return count;
}

}  // namespace

HRESULT CHostFilter::load(FilterHostPool& pool, LPCWSTR path, ULONG initFlags, void** filter)
{
    if (filter == nullptr) return E_POINTER;
    *filter = nullptr;
    if (path == nullptr) path = OSV_WIDE("");
    const std::uint32_t length = unitCount(path);
    // Longer than any path a system opens: no filter handles it.
    if (length > (host_protocol::maxPayloadBytes - 16) / sizeof(WCHAR)) return E_FAIL;
    // The host holds to the document's deadline in its own loops too.
    const DDocumentBound* bound = currentDocumentBound();
    CFilterHost* host = nullptr;
    CHostMessageReader reader(nullptr, 0);
    for (;;) {
        bool reused = false;
        host = pool.take("LoadIFilter", reused);
        if (host == nullptr) return E_FAIL;
        host->countDocument();
        host->beginCall();
        host_protocol::CHostMessageWriter& writer = host->writer();
        writer.begin(Kind::load);
        writer.putU32(initFlags);
        writer.putU32(bound != nullptr ? bound->millisecondsLeft() : 0);
        writer.putUnits(path, length);
        if (host->send() && host->receive(Kind::loaded, reader)) break;
        // An idle host can end between the pool's look and the load (killed
        // from outside, say): the document gets a fresh one.
        const bool endedIdle = reused && host->endedWithoutReport();
        if (endedIdle) {
            host->logEndedWhileIdle();
        } else {
            host->logFailure("LoadIFilter");
        }
        pool.giveBack(host);
        if (!endedIdle) return E_FAIL;
    }
    std::int32_t result = E_FAIL;
    std::uint32_t present = 0;
    // A filter comes only with a load that succeeded: nobody would release another.
    if (!reader.getI32(result) || !reader.getU32(present) || present > 1 ||
        (present == 1 && FAILED(result)) || !reader.atEnd()) {
        host->failProtocol("a loaded frame that does not read");
        host->logFailure("LoadIFilter");
        pool.giveBack(host);
        return E_FAIL;
    }
    if (present == 0) {
        // No filter: the host is as good as before.
        pool.giveBack(host);
        return result;
    }
    CHostFilter* made = new (std::nothrow) CHostFilter(pool, host, initFlags);
    if (made == nullptr) {
        // The host holds a filter nobody will release: it cannot serve again.
        host->endFailed("was given up without memory");
        pool.giveBack(host);
        throw std::bad_alloc();
    }
    *filter = static_cast<IFilter*>(made);
    return result;
}

CHostFilter::CHostFilter(FilterHostPool& pool, CFilterHost* host, ULONG initFlags)
    : m_pool(pool), m_host(host), m_initFlags(initFlags)
{
}

CHostFilter::~CHostFilter()
{
    // A document stopped at its bound may leave its host reading ahead
    // without end: the host is ended rather than drained.
    const DDocumentBound* bound = currentDocumentBound();
    if (bound != nullptr && bound->stopped()) m_stopped = true;
    m_host->beginCall();
    // The read-ahead skipped may end with the host's own stop.
    if (!m_broken && !m_stopped && skipReadAhead("Release") && !m_stopped) {
        // The host released the filter after the loop's end by itself.
        if (!m_released) m_host->writer().begin(Kind::release);
        CHostMessageReader reader(nullptr, 0);
        if ((m_released || m_host->send()) && m_host->receive(Kind::released, reader)) {
            std::uint64_t peak = 0;
            if (reader.getU64(peak) && reader.atEnd()) {
                m_host->setPeakMemory(peak);
            } else {
                m_host->failProtocol("a released frame that does not read");
            }
        }
        if (m_host->failed()) m_host->logFailure("Release");
    }
    if (!m_broken && m_stopped) m_host->endFailed("was stopped with its document");
    m_pool.giveBack(m_host);
}

// The first failing call is the one logged. After it, m_broken turns Init, GetChunk, GetText and
// GetValue away before they touch the host.
HRESULT CHostFilter::fail(const char* call)
{
    if (!m_broken) {
        m_broken = true;
        m_host->logFailure(call);
    }
    return E_FAIL;
}

HRESULT CHostFilter::take(Kind kind, const char* call, CHostMessageReader& reader)
{
    std::uint32_t got = 0, length = 0;
    const unsigned char* payload = nullptr;
    if (!m_host->receive(got, payload, length)) return fail(call);
    if (got == static_cast<std::uint32_t>(Kind::stopped))
        return acceptStop(payload, length, call) ? E_ABORT : E_FAIL;
    return m_host->accept(kind, got, payload, length, reader) ? S_OK : fail(call);
}

bool CHostFilter::acceptStop(const unsigned char* payload, std::uint32_t length, const char* call)
{
    CHostMessageReader stopped(payload, length);
    std::uint32_t notMade = 0;
    if (!stopped.getU32(notMade) || host_protocol::callName(notMade) == nullptr || !stopped.atEnd()) {
        unreadable("stopped", call);
        return false;
    }
    DDocumentBound* bound = currentDocumentBound();
    if (bound == nullptr || !bound->deadlineReached()) {
        m_host->failProtocol("a stopped frame before the document's deadline");
        fail(call);
        return false;
    }
    // The host reads no further; the chunk loop stops before its next call,
    // however the ticks of the clock fell for each.
    m_stopped = true;
    bound->expire();
    m_textOpen = false;
    m_valuePending = false;
    m_readingAhead = false;
    return true;
}

// The host is failed first, because fail logs the reason that failProtocol records. For "text"
// that reason holds "a text frame that does not read".
HRESULT CHostFilter::unreadable(const char* frame, const char* call)
{
    DString80 what;
    what.append("a ");
    what.append(frame);
    what.append(" frame that does not read");
    m_host->failProtocol(what.text());
    return fail(call);
}

bool CHostFilter::skipReadAhead(const char* call)
{
    // The chunk loop takes every piece; only another caller leaves some.
    const unsigned char* payload = nullptr;
    std::uint32_t size = 0;
    while (m_textOpen || m_valuePending || m_readingAhead) {
        std::uint32_t kind = 0;
        if (!m_host->receive(kind, payload, size)) {
            fail(call);
            return false;
        }
        CHostMessageReader reader(payload, size);
        std::int32_t result = E_FAIL;
        if (!reader.getI32(result)) {
            unreadable("read-ahead", call);
            return false;
        }
        std::uint32_t claimed = 0;
        if (kind == static_cast<std::uint32_t>(Kind::stopped)) {
            if (!acceptStop(payload, size, call)) return false;
        } else if (kind == static_cast<std::uint32_t>(Kind::text)) {
            if (FAILED(result)) {
                m_textOpen = false;
            } else if (!reader.getU32(claimed)) {
                unreadable("read-ahead", call);
                return false;
            } else if ((m_emptyPieces = claimed == 0 ? m_emptyPieces + 1 : 0) ==
                       host_protocol::emptyTextPieces) {
                m_textOpen = false;
            }
        } else if (kind == static_cast<std::uint32_t>(Kind::value)) {
            m_valuePending = false;
        } else if (kind == static_cast<std::uint32_t>(Kind::chunk)) {
            // Until the chunk call that failed, where the host stopped.
            m_textOpen = false;
            m_valuePending = false;
            if (FAILED(result)) {
                m_readingAhead = false;
                m_released = result == FILTER_E_END_OF_CHUNKS || result == E_FAIL;
            }
        } else {
            unreadable("read-ahead", call);
            return false;
        }
    }
    return true;
}

HRESULT CHostFilter::Init(ULONG grfFlags, ULONG cAttributes, const FULLPROPSPEC*, ULONG* pFlags)
{
    if (m_broken) return E_FAIL;
    // The host ran the Init of the load; no other can be answered.
    if (m_initialised || grfFlags != m_initFlags || cAttributes != 0) return E_UNEXPECTED;
    m_initialised = true;
    m_host->beginCall();
    CHostMessageReader reader(nullptr, 0);
    if (!m_host->receive(Kind::initialized, reader)) return fail("Init");
    std::int32_t result = E_FAIL;
    std::uint32_t flags = 0;
    if (!reader.getI32(result) || !reader.getU32(flags) || !reader.atEnd())
        return unreadable("initialized", "Init");
    if (pFlags != nullptr) *pFlags = flags;
    m_readingAhead = SUCCEEDED(result);
    return result;
}

HRESULT CHostFilter::GetChunk(STAT_CHUNK* pStat)
{
    if (m_broken) return E_FAIL;
    if (m_stopped) return E_ABORT;
    if (pStat == nullptr) return E_INVALIDARG;
    if (!m_initialised) return FILTER_E_ACCESS;
    // After the loop's end the host has released the filter: the end again.
    if (m_released) return m_chunksEnd;
    m_host->beginCall();
    if (m_textOpen || m_valuePending) {
        // What the chunk before left unread; the host is on to this chunk.
        const bool ahead = m_readingAhead;
        m_readingAhead = false;
        if (!skipReadAhead("GetChunk")) return E_FAIL;
        if (m_stopped) return E_ABORT;
        m_readingAhead = ahead;
    }
    if (!m_readingAhead) {
        m_host->writer().begin(Kind::getChunk);
        if (!m_host->send()) return fail("GetChunk");
        m_readingAhead = true;
    }
    CHostMessageReader reader(nullptr, 0);
    const HRESULT taken = take(Kind::chunk, "GetChunk", reader);
    if (taken != S_OK) return taken;
    HRESULT result = E_FAIL;
    if (!host_protocol::getChunk(reader, result, *pStat, m_host->nameBuffer(),
                                 host_protocol::maxNameUnits + 1) ||
        !reader.atEnd())
        return unreadable("chunk", "GetChunk");
    m_textOpen = false;
    m_valuePending = false;
    m_textEnd = FILTER_E_NO_TEXT;
    m_valueEnd = FILTER_E_NO_VALUES;
    if (FAILED(result)) {
        m_readingAhead = false;
        m_released = result == FILTER_E_END_OF_CHUNKS || result == E_FAIL;
        m_chunksEnd = result;
        return result;
    }
    std::uint32_t flags = 0;
    std::memcpy(&flags, &pStat->flags, sizeof flags);
    m_textOpen = (flags & CHUNK_TEXT) != 0;
    m_valuePending = !m_textOpen && (flags & CHUNK_VALUE) != 0;
    m_emptyPieces = 0;
    return result;
}

HRESULT CHostFilter::GetText(ULONG* pcwcBuffer, WCHAR* awcBuffer)
{
    if (m_broken) return E_FAIL;
    if (m_stopped) return E_ABORT;
    if (pcwcBuffer == nullptr || awcBuffer == nullptr) return E_INVALIDARG;
    if (!m_textOpen) {
        *pcwcBuffer = 0;
        return m_textEnd;
    }
    if (*pcwcBuffer != host_protocol::textPieceUnits) return E_INVALIDARG;
    m_host->beginCall();
    CHostMessageReader reader(nullptr, 0);
    const HRESULT taken = take(Kind::text, "GetText", reader);
    if (taken != S_OK) return taken;
    std::int32_t result = E_FAIL;
    std::uint32_t claimed = 0, count = 0;
    if (!reader.getI32(result) || !reader.getU32(claimed) ||
        !reader.getUnits(awcBuffer, host_protocol::textPieceUnits, count) || !reader.atEnd())
        return unreadable("text", "GetText");
    *pcwcBuffer = claimed;
    if (FAILED(result)) {
        m_textOpen = false;
        m_textEnd = result;
    } else if ((m_emptyPieces = claimed == 0 ? m_emptyPieces + 1 : 0) == host_protocol::emptyTextPieces) {
        // The host gave the text up there and read on to the next chunk.
        m_textOpen = false;
        m_textEnd = FILTER_E_NO_MORE_TEXT;
    }
    return result;
}

HRESULT CHostFilter::GetValue(PROPVARIANT** ppPropValue)
{
    if (m_broken) return E_FAIL;
    if (m_stopped) return E_ABORT;
    if (ppPropValue == nullptr) return E_INVALIDARG;
    *ppPropValue = nullptr;
    if (!m_valuePending) return m_valueEnd;
    m_valuePending = false;
    m_valueEnd = FILTER_E_NO_MORE_VALUES;
    m_host->beginCall();
    CHostMessageReader reader(nullptr, 0);
    const HRESULT taken = take(Kind::value, "GetValue", reader);
    if (taken != S_OK) return taken;
    std::int32_t result = E_FAIL;
    PROPVARIANT* value = nullptr;
    if (!reader.getI32(result) || !host_protocol::getValue(reader, value))
        return unreadable("value", "GetValue");
    if (!reader.atEnd()) {
        PropVariantClear(value);
        CoTaskMemFree(value);
        return unreadable("value", "GetValue");
    }
    *ppPropValue = value;
    return result;
}

HRESULT CHostFilter::BindRegion(FILTERREGION, REFIID, void** ppunk)
{
    if (ppunk != nullptr) *ppunk = nullptr;
    return E_NOTIMPL;
}
