// Windows only: the class factory of the chunk-script filter class.
#pragma once

#include <atomic>

#include "platform/Platform.h"

class CChunkScriptClassFactory final : public IClassFactory {
public:
    // A new factory with one reference for the caller.
    static CChunkScriptClassFactory* create();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // No aggregation: CLASS_E_NOAGGREGATION for an outer object.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    CChunkScriptClassFactory();
    ~CChunkScriptClassFactory();

    std::atomic<ULONG> m_references{1};
};
