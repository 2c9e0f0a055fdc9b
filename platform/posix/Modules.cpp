// The libraries the layer provides by name, and shared libraries loaded by
// path.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <new>
#include <string>
#include <strings.h>
#include <unistd.h>

#include "FilesCommon.h"
#include "PlatformSurface.h"

// What an HMODULE points to. A null library marks the built-in record; records of loaded libraries
// have a null name and live on the heap until FreeLibrary.
struct ModuleRecord {
    const char* name;
    void* library;
};

namespace {

// Its address serves as the handle, so each load gives the same one and it must never be deleted.
ModuleRecord queryLibrary = {"query.dll", nullptr};

// Read on each load. Any text but the empty one withholds the library, even "0".
bool isQueryLibraryWithheld()
{
    const char* withheld = std::getenv("OSV_TEST_NO_QUERY_DLL");
    return withheld != nullptr && *withheld != 0;
}

HMODULE loadSharedLibrary(const std::string& path)
{
    // RTLD_NOW reports unresolved functions here, as a failed load, and not at their first call.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Each load makes a record of its own, even for a library already loaded, so each handle is to
    // be freed once.
    ModuleRecord* module = new (std::nothrow) ModuleRecord{nullptr, library};
    if (module == nullptr) {
        dlclose(library);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return module;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR name)
{
    // The case of the name does not matter: "Query.DLL" gives the built-in record too.
    if (name != nullptr && strcasecmp(name, queryLibrary.name) == 0) {
        if (isQueryLibraryWithheld()) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        SetLastError(ERROR_SUCCESS);
        return &queryLibrary;
    }
    // Only a path names a shared library; bare names are not searched for.
    if (name != nullptr && std::strchr(name, '/') != nullptr) return loadSharedLibrary(name);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HMODULE LoadLibraryW(LPCWSTR name)
{
    if (name == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // The converted path follows the same rules as in LoadLibraryA: the built-in name, or a path
    // with a slash.
    return LoadLibraryA(posix_files::posixPath(name).c_str());
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    if (module == &queryLibrary && name != nullptr && std::strcmp(name, "LoadIFilter") == 0) {
        // Callers cast back to the function's own type, as on Windows.
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&LoadIFilter));
    }
    if (module != nullptr && module->library != nullptr && name != nullptr) {
        // The symbol may be data as well as a function: moduleVersion reads osvLibraryVersion this
        // way.
        if (void* found = dlsym(module->library, name)) return reinterpret_cast<FARPROC>(found);
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    SetLastError(module == &queryLibrary ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module)
{
    // The built-in record is static and has no count; freeing it changes nothing and the handle
    // stays valid.
    if (module == &queryLibrary) return TRUE;
    if (module != nullptr && module->library != nullptr) {
        // Gives back one reference of dlopen; the library stays while other handles hold it. The
        // record is gone afterwards, so the handle must not be used again.
        dlclose(module->library);
        delete module;
        return TRUE;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    // Only the running program, the null handle, can be asked for.
    if (module != nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", &path[0], path.size());
    if (length < 0) return posix_files::failFromErrno(errno, std::string());
    // readlink returns the length without a terminator; the rest of the buffer is cut off.
    path.resize(static_cast<std::size_t>(length));
    const std::u16string wide = posix_files::wideFromPosix(path);
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Sizes count UTF-16 units, and the terminator needs one. With a size of 5 and a path of 10
    // units, 4 units and the terminator are written and 5 is returned; a path of exactly 5 is cut
    // as well.
    if (wide.size() >= size) {
        std::memcpy(buffer, wide.data(), (size - 1) * sizeof(WCHAR));
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(wide.size());
}

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module)
{
    if (module != nullptr) *module = nullptr;
    constexpr DWORD pinByAddress = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    Dl_info found;
    // Only the combination of pinning and address is supported. The name is then not text but an
    // address inside the module, which dladdr looks up.
    if (module == nullptr || flags != pinByAddress || dladdr(name, &found) == 0 ||
        found.dli_fname == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Loading it again with RTLD_NODELETE keeps it past its last dlclose.
    // The running program, which dlopen does not find by its path, is never
    // unloaded anyway.
    void* library = dlopen(found.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    // Gives back the reference just taken; the RTLD_NODELETE mark stays on the library.
    if (library != nullptr) dlclose(library);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
