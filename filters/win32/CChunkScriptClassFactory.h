// Windows only: the class factory of a chunk-script filter class.
#pragma once

#include <atomic>

#include "platform/Platform.h"

struct ChunkScriptClass;

class CChunkScriptClassFactory final : public IClassFactory {
public:
    // A new factory of objects of the class, with one reference for the caller.
    static CChunkScriptClassFactory* create(const ChunkScriptClass& madeClass);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // No aggregation: CLASS_E_NOAGGREGATION for an outer object.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    explicit CChunkScriptClassFactory(const ChunkScriptClass& madeClass);
    ~CChunkScriptClassFactory();

    std::atomic<ULONG> m_references{1};
    const ChunkScriptClass& m_class;
};
