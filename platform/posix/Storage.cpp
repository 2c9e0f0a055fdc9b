// StgOpenStorageEx over the provider a test installs.
#include <atomic>

#include "StorageProvider.h"

namespace {

// Process-wide opener that setStorageProvider swaps and StgOpenStorageEx forwards to; atomic, so a
// swap can run beside opens on other threads.
std::atomic<OsvStorageOpener> provider{nullptr};

}  // namespace

OsvStorageOpener setStorageProvider(OsvStorageOpener opener)
{
    return provider.exchange(opener);
}

HRESULT WINAPI StgOpenStorageEx(const WCHAR* pwcsName, DWORD grfMode, STGFMT, DWORD, STGOPTIONS*, void*,
                                REFIID riid, void** ppObjectOpen)
{
    // Checked before the name, so that the failures below leave the caller's object null.
    if (ppObjectOpen == nullptr) return STG_E_INVALIDPOINTER;
    *ppObjectOpen = nullptr;
    if (pwcsName == nullptr) return STG_E_INVALIDNAME;
    // Loaded once: the null test and the call use the same opener even if another thread swaps it
    // in between.
    const OsvStorageOpener opener = provider.load();
    if (opener == nullptr) return STG_E_FILENOTFOUND;
    return opener(pwcsName, grfMode, riid, ppObjectOpen);
}
