#include "filters/win32/CChunkScriptClassFactory.h"

#include <new>

#include "filters/win32/CChunkScriptComFilter.h"
#include "filters/win32/ChunkScriptServer.h"

CChunkScriptClassFactory* CChunkScriptClassFactory::create(const ChunkScriptClass& madeClass)
{
    return new (std::nothrow) CChunkScriptClassFactory(madeClass);
}

CChunkScriptClassFactory::CChunkScriptClassFactory(const ChunkScriptClass& madeClass) : m_class(madeClass)
{
    addServerReference();
}

CChunkScriptClassFactory::~CChunkScriptClassFactory()
{
    releaseServerReference();
}

HRESULT CChunkScriptClassFactory::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CChunkScriptClassFactory::AddRef()
{
    return ++m_references;
}

ULONG CChunkScriptClassFactory::Release()
{
    // Kept in a local because the member is gone after the delete.
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
}

HRESULT CChunkScriptClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    CChunkScriptComFilter* filter = CChunkScriptComFilter::create(m_class);
    if (filter == nullptr) return E_OUTOFMEMORY;
    const HRESULT result = filter->QueryInterface(iid, object);
    static_cast<IFilter*>(filter)->Release();
    return result;
}

HRESULT CChunkScriptClassFactory::LockServer(BOOL lock)
{
    if (lock) {
        addServerReference();
    } else {
        releaseServerReference();
    }
    return S_OK;
}
