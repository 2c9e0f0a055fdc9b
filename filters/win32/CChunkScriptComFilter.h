// Windows only: the chunk-script filter as a COM object. IPersistFile::Load
// reads the script from a file, or from the "ChunkScript" stream of a
// compound file (whose property sets the caller then reads: Init adds
// IFILTER_FLAGS_OLE_PROPERTIES), and the IFilter calls go to the script
// filter made from it.
#pragma once

#include <atomic>
#include <string>

#include "platform/Platform.h"

class CChunkScriptComFilter final : public IFilter, public IPersistFile {
public:
    // A new object with one reference for the caller.
    static CChunkScriptComFilter* create();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IFilter: E_UNEXPECTED until a script is loaded.
    HRESULT STDMETHODCALLTYPE Init(ULONG grfFlags, ULONG cAttributes, const FULLPROPSPEC* aAttributes,
                                   ULONG* pFlags) override;
    HRESULT STDMETHODCALLTYPE GetChunk(STAT_CHUNK* pStat) override;
    HRESULT STDMETHODCALLTYPE GetText(ULONG* pcwcBuffer, WCHAR* awcBuffer) override;
    HRESULT STDMETHODCALLTYPE GetValue(PROPVARIANT** ppPropValue) override;
    HRESULT STDMETHODCALLTYPE BindRegion(FILTERREGION origPos, REFIID riid, void** ppunk) override;

    // IPersistFile: only loading; the filter never writes its document.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClassID) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR pszFileName, DWORD dwMode) override;
    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR pszFileName, BOOL fRemember) override;
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR pszFileName) override;
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* ppszFileName) override;

private:
    CChunkScriptComFilter();
    ~CChunkScriptComFilter();

    void releaseScript();

    std::atomic<ULONG> m_references{1};
    IFilter* m_script = nullptr;
    bool m_compound = false;
    std::wstring m_path;
};
