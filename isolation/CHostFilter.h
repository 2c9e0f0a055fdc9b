// The library's side of a filter in a host: an IFilter of ours that
// forwards each call to the host, so that the chunk loop runs as it does in
// process. The host runs Init with the load and reads ahead what the loop
// asks next (isolation/HostProtocol.h): the chunks, their text pieces or
// values, and the release after the loop's end; the calls here take the
// answers in order from the host's frames, with the same units, results and
// values as the filter's own.
// When the host fails, its failure is logged once, this call and every
// later one answer E_FAIL, and the host is ended; the next document gets
// another. When the host stops at the document's deadline instead of
// answering, this call and every later one answer E_ABORT. A host whose
// document stopped at its bound (isolation/DocumentBound.h) may be reading
// ahead without end: it is ended, never drained or given another document.
#pragma once

#include <cstdint>

#include "isolation/HostProtocol.h"
#include "platform/CFilterObject.h"
#include "platform/Platform.h"

class CFilterHost;
class FilterHostPool;

class CHostFilter final : public CFilterObject {
public:
    // LoadIFilter in a host of pool: the load's result; filter receives a
    // CHostFilter, with one reference, when a filter loaded. The host runs
    // Init with initFlags right after, which is the Init this filter
    // answers. E_FAIL when no host could serve the load.
    static HRESULT load(FilterHostPool& pool, LPCWSTR path, ULONG initFlags, void** filter);

    HRESULT STDMETHODCALLTYPE Init(ULONG grfFlags, ULONG cAttributes, const FULLPROPSPEC* aAttributes,
                                   ULONG* pFlags) override;
    HRESULT STDMETHODCALLTYPE GetChunk(STAT_CHUNK* pStat) override;
    // Offers of other sizes than the chunk loop's answer E_INVALIDARG.
    HRESULT STDMETHODCALLTYPE GetText(ULONG* pcwcBuffer, WCHAR* awcBuffer) override;
    HRESULT STDMETHODCALLTYPE GetValue(PROPVARIANT** ppPropValue) override;
    HRESULT STDMETHODCALLTYPE BindRegion(FILTERREGION origPos, REFIID riid, void** ppunk) override;

private:
    CHostFilter(FilterHostPool& pool, CFilterHost* host, ULONG initFlags);
    // Releases the host's filter and gives the host back.
    ~CHostFilter() override;

    // Logs the host's failure in call, once; E_FAIL.
    HRESULT fail(const char* call);
    // The host's frame of kind for call, in reader: S_OK; E_ABORT when the
    // host stopped at the document's deadline instead; E_FAIL when it
    // failed (logged).
    HRESULT take(host_protocol::Kind kind, const char* call, host_protocol::CHostMessageReader& reader);
    // A frame of the host's that does not read (named as "a <frame> frame"):
    // the host has failed, in call; E_FAIL.
    HRESULT unreadable(const char* frame, const char* call);
    // The host's stopped frame for call: true when it reads and the
    // document's deadline has come (the host holds to it on the same
    // clock); else the host has failed.
    bool acceptStop(const unsigned char* payload, std::uint32_t length, const char* call);
    // Takes what the host read ahead for the chunk before and did not serve.
    bool skipReadAhead(const char* call);

    FilterHostPool& m_pool;
    CFilterHost* m_host;
    const ULONG m_initFlags;
    bool m_initialised = false;
    bool m_broken = false;
    // The host stopped at the document's deadline.
    bool m_stopped = false;
    // Successful text pieces in a row without units.
    std::uint32_t m_emptyPieces = 0;
    // The host reads ahead: Init or a chunk call succeeded, none has failed since.
    bool m_readingAhead = false;
    // The chunk loop's end: the host released the filter after it.
    bool m_released = false;
    HRESULT m_chunksEnd = S_OK;
    bool m_textOpen = false;
    HRESULT m_textEnd = FILTER_E_NO_TEXT;
    bool m_valuePending = false;
    HRESULT m_valueEnd = FILTER_E_NO_VALUES;
};
