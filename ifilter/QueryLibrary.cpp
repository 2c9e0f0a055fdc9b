#include "ifilter/QueryLibrary.h"

namespace {

typedef HRESULT(WINAPI* LoadIFilterFunction)(LPCWSTR, IUnknown*, void**);

LoadIFilterFunction resolveLoadIFilter()
{
    HMODULE library = LoadLibraryA("query.dll");
    if (library == nullptr) return nullptr;
    FARPROC found = GetProcAddress(library, "LoadIFilter");
    if (found == nullptr) return nullptr;
    // Through the generic function type, which converts to any other.
    return reinterpret_cast<LoadIFilterFunction>(reinterpret_cast<void (*)()>(found));
}

}  // namespace

HRESULT callLoadIFilter(LPCWSTR path, IUnknown* outer, void** filter)
{
    static const LoadIFilterFunction loadIFilter = resolveLoadIFilter();
    if (loadIFilter == nullptr) return E_FAIL;
    return loadIFilter(path, outer, filter);
}
