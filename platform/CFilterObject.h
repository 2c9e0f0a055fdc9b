// The IUnknown part of the project's own filters: one interface besides
// IUnknown, reference counted, deleted with its last reference unless the
// filter says otherwise (lastReferenceReleased).
#pragma once

#include <atomic>

#include "platform/Platform.h"

class CFilterObject : public IFilter {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IFilter) {
            *object = static_cast<IFilter*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_references;
        if (left == 0) lastReferenceReleased();
        return left;
    }

protected:
    CFilterObject() = default;
    virtual ~CFilterObject() = default;

    virtual void lastReferenceReleased() { delete this; }

private:
    // The creator holds the first reference.
    std::atomic<ULONG> m_references{1};
};
