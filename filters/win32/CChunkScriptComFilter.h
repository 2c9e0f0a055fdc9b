// Windows only: the chunk-script filter as a COM object. IPersistFile::Load
// reads the script from a file, IPersistStream::Load from a stream, either
// of them the script itself or a compound file with the script in its
// "ChunkScript" stream (whose property sets the caller then reads: Init
// adds IFILTER_FLAGS_OLE_PROPERTIES); the IFilter calls go to the script
// filter made from it. Objects of a stream-only class refuse IPersistFile.
#pragma once

#include <atomic>
#include <string>

#include "platform/Platform.h"

struct ChunkScriptClass;

class CChunkScriptComFilter final : public IFilter, public IPersistFile, public IPersistStream {
public:
    // A new object of the class with one reference for the caller.
    static CChunkScriptComFilter* create(const ChunkScriptClass& madeClass);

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

    // IPersistFile and IPersistStream: only loading; the filter never writes
    // its document.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClassID) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR pszFileName, DWORD dwMode) override;
    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR pszFileName, BOOL fRemember) override;
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR pszFileName) override;
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* ppszFileName) override;
    HRESULT STDMETHODCALLTYPE Load(IStream* pStm) override;
    HRESULT STDMETHODCALLTYPE Save(IStream* pStm, BOOL fClearDirty) override;
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* pcbSize) override;

private:
    explicit CChunkScriptComFilter(const ChunkScriptClass& madeClass);
    ~CChunkScriptComFilter();

    void releaseScript();
    // The script filter of script, read from path (empty for a stream).
    HRESULT loadScript(const std::string& script, bool compound, const std::wstring& path);

    std::atomic<ULONG> m_references{1};
    const ChunkScriptClass& m_class;
    IFilter* m_script = nullptr;
    bool m_compound = false;
    std::wstring m_path;
};
