// Test scaffolding: an IFilter whose one text chunk is a report that it
// writes at its first GetChunk, inside the filter call (the sandbox probes).
#pragma once

#include <cstring>
#include <string>

#include "platform/CFilterObject.h"

class CReportingFilter : public CFilterObject {
public:
    HRESULT STDMETHODCALLTYPE Init(ULONG, ULONG, const FULLPROPSPEC*, ULONG* flags) override
    {
        if (flags != nullptr) *flags = 0;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetChunk(STAT_CHUNK* chunk) override
    {
        if (m_chunked) return FILTER_E_END_OF_CHUNKS;
        m_chunked = true;
        const std::string report = this->report();
        m_report.assign(report.begin(), report.end());
        std::memset(chunk, 0, sizeof *chunk);
        chunk->idChunk = 1;
        chunk->breakType = CHUNK_EOP;
        chunk->flags = CHUNK_TEXT;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetText(ULONG* count, WCHAR* buffer) override
    {
        if (m_given >= m_report.size()) return FILTER_E_NO_MORE_TEXT;
        ULONG units = 0;
        while (units < *count && m_given < m_report.size()) buffer[units++] = m_report[m_given++];
        *count = units;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetValue(PROPVARIANT**) override { return FILTER_E_NO_VALUES; }
    HRESULT STDMETHODCALLTYPE BindRegion(FILTERREGION, REFIID, void**) override { return E_NOTIMPL; }

protected:
    // ASCII lines.
    virtual std::string report() = 0;

private:
    std::basic_string<WCHAR> m_report;
    std::size_t m_given = 0;
    bool m_chunked = false;
};
