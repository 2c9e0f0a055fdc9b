// The libraries the layer provides by name.
#include <cstring>
#include <strings.h>

#include "PlatformSurface.h"

struct ModuleRecord {
    const char* name;
};

namespace {

ModuleRecord queryLibrary = {"query.dll"};

}  // namespace

HMODULE LoadLibraryA(LPCSTR name)
{
    if (name != nullptr && strcasecmp(name, queryLibrary.name) == 0) {
        SetLastError(ERROR_SUCCESS);
        return &queryLibrary;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    if (module == &queryLibrary && name != nullptr && std::strcmp(name, "LoadIFilter") == 0) {
        // Callers cast back to the function's own type, as on Windows.
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&LoadIFilter));
    }
    SetLastError(module == &queryLibrary ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module)
{
    if (module == &queryLibrary) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
