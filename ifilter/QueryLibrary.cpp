#include "ifilter/QueryLibrary.h"

namespace {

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

LoadIFilterFunction loadIFilterFunction()
{
    static const LoadIFilterFunction loadIFilter = resolveLoadIFilter();
    return loadIFilter;
}
