// LoadIFilter: the filter for a file's extension, from in-process
// registrations, filter modules on OSV_FILTER_PATH or the built-in
// plain-text filter.
#include "FilterRegistry.h"

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "CPlainTextFilter.h"

namespace {

// The extension is stored lower-cased, so that lookUp can compare it plainly, and
// registerInProcessFilter keeps at most one entry for each.
struct Registration {
    std::string extension;
    OsvFilterFactory factory;
};

// The module pointer is what the library's entry point answered, so it is usable only while the
// library stays loaded.
struct LoadedModule {
    void* library;
    const OsvFilterModule* module;
};

// Guards the registrations, the modules and the scan's state below. scanModules and lookUp expect
// it held. It is not recursive, and modules are loaded and their entry points run under it, so a
// module must not call LoadIFilter from there.
std::mutex registryLock;
std::vector<Registration> inProcess;
std::vector<LoadedModule> modules;
bool modulesScanned = false;
std::string scannedPath;
// Counts the changes of the registrations and the modules, so that each
// thread can keep its last answer and ask the lock only after a change:
// documents on many threads would otherwise all meet on registryLock.
std::atomic<std::uint64_t> registryGeneration{0};

// One thread's latest answer. A null factory is an answer too (no filter for that extension),
// hence the separate valid flag.
struct LastLookup {
    bool valid = false;
    std::uint64_t generation = 0;
    std::string path;
    std::string extension;
    OsvFilterFactory factory = nullptr;
};

thread_local LastLookup lastLookup;

// Changes only A to Z, whatever the locale; bytes of other characters pass as they are. The text
// must not be null.
std::string lowerAscii(const char* text)
{
    std::string lower;
    for (; *text != 0; ++text) {
        const char c = *text;
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return lower;
}

// From the last dot of the last path element, lower-cased; "" without one.
// Units outside ASCII never match a registered extension.
std::string extensionOf(LPCWSTR path)
{
    const WCHAR* dot = nullptr;
    // A separator forgets the dots before it: "a.b/readme" gives "", "x/Report.TXT" gives ".txt"
    // and "a.tar.gz" gives ".gz".
    for (const WCHAR* p = path; *p != 0; ++p) {
        if (*p == '/' || *p == '\\') dot = nullptr;
        if (*p == '.') dot = p;
    }
    std::string extension;
    if (dot == nullptr) return extension;
    for (const WCHAR* p = dot; *p != 0; ++p) {
        const WCHAR unit = *p;
        // The cast below would keep only the low byte: unit 0x0174 would turn into 0x74, "t", and
        // could make a false ".txt".
        if (unit >= 0x80 || unit == 0) return "\x01";
        extension += static_cast<char>(unit);
    }
    return lowerAscii(extension.c_str());
}

bool handles(const OsvFilterModule& module, const std::string& extension)
{
    if (module.extensions == nullptr) return false;
    for (const char* const* e = module.extensions; *e != nullptr; ++e) {
        if (lowerAscii(*e) == extension) return true;
    }
    return false;
}

void loadModulesIn(const std::string& folder)
{
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        // A file named just ".so" is left out; "a.so" is the shortest name taken.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) names.push_back(name);
    }
    closedir(directory);
    // readdir promises no order. Sorting makes the same module win on each run when two handle one
    // extension.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        // All modules export the same entry name; RTLD_LOCAL keeps their symbols apart. RTLD_NOW
        // makes a module with unresolved functions fail here and not in the middle of a document.
        void* library = dlopen((folder + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) continue;
        const auto entry = reinterpret_cast<OsvFilterModuleEntry>(dlsym(library, OSV_FILTER_MODULE_ENTRY));
        const OsvFilterModule* module = entry ? entry() : nullptr;
        // The version is tested before createFilter is read, as another version may lay out the
        // structure differently.
        if (module == nullptr || module->version != osvFilterModuleVersion ||
            module->createFilter == nullptr) {
            dlclose(library);
            continue;
        }
        modules.push_back(LoadedModule{library, module});
    }
}

// Rescans when the search path changed since the last scan. Libraries once
// loaded stay loaded: filters they made may still be alive.
void scanModules()
{
    const char* value = std::getenv("OSV_FILTER_PATH");
    const std::string path = value ? value : "";
    if (modulesScanned && path == scannedPath) return;
    // Makes the answers that threads have kept stale, since they may name factories of the old
    // search path.
    registryGeneration.fetch_add(1, std::memory_order_release);
    modules.clear();
    modulesScanned = true;
    scannedPath = path;
    std::string::size_type start = 0;
    // Empty elements are skipped: "a::b" gives "a" (0 to 1), nothing at 2, then "b" (3 to 4);
    // start becomes 5, past the size of 4, and the loop ends.
    while (start <= path.size()) {
        std::string::size_type end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) loadModulesIn(path.substr(start, end - start));
        start = end + 1;
    }
}

// The first match wins, so a registration or a module can take ".txt" from the built-in filter.
// Modules are scanned only when no registration matches.
OsvFilterFactory lookUp(const std::string& extension)
{
    for (const Registration& registration : inProcess) {
        if (registration.extension == extension) return registration.factory;
    }
    scanModules();
    for (const LoadedModule& loaded : modules) {
        if (handles(*loaded.module, extension)) return loaded.module->createFilter;
    }
    if (extension == ".txt") return &CPlainTextFilter::create;
    return nullptr;
}

OsvFilterFactory factoryFor(const std::string& extension)
{
    const char* value = std::getenv("OSV_FILTER_PATH");
    const char* path = value ? value : "";
    LastLookup& last = lastLookup;
    // The path is compared besides the generation because a changed OSV_FILTER_PATH moves the
    // generation only at the next scan.
    if (last.valid && last.generation == registryGeneration.load(std::memory_order_acquire) &&
        last.path == path && last.extension == extension) {
        return last.factory;
    }
    std::lock_guard<std::mutex> guard(registryLock);
    const OsvFilterFactory factory = lookUp(extension);
    last.valid = true;
    // Relaxed is enough: the generation changes only under registryLock, which is held here.
    last.generation = registryGeneration.load(std::memory_order_relaxed);
    last.path = scannedPath;
    last.extension = extension;
    last.factory = factory;
    return factory;
}

}  // namespace

void registerInProcessFilter(const char* extension, OsvFilterFactory factory)
{
    if (extension == nullptr) return;
    const std::string key = lowerAscii(extension);
    std::lock_guard<std::mutex> guard(registryLock);
    inProcess.erase(std::remove_if(inProcess.begin(), inProcess.end(),
                                   [&](const Registration& r) { return r.extension == key; }),
                    inProcess.end());
    // The earlier entry is already gone, so a null factory leaves the extension unregistered.
    if (factory != nullptr) inProcess.push_back(Registration{key, factory});
    registryGeneration.fetch_add(1, std::memory_order_release);
}

HRESULT WINAPI LoadIFilter(LPCWSTR pwcsPath, IUnknown* pUnkOuter, void** ppIUnk)
{
    if (ppIUnk == nullptr) return E_POINTER;
    *ppIUnk = nullptr;
    if (pwcsPath == nullptr) return E_INVALIDARG;
    if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
    // The lock is free again once factoryFor returns, so a slow factory does not hold up lookups
    // on other threads.
    const OsvFilterFactory factory = factoryFor(extensionOf(pwcsPath));
    if (factory == nullptr) return REGDB_E_CLASSNOTREG;
    IFilter* filter = nullptr;
    const HRESULT result = factory(pwcsPath, &filter);
    if (FAILED(result)) {
        // A factory that fails but still hands out a filter has given a reference, which would
        // leak here.
        if (filter != nullptr) filter->Release();
        return result;
    }
    if (filter == nullptr) return E_FAIL;
    *ppIUnk = filter;
    // The factory's own success code is passed on, and its one reference now belongs to the
    // caller.
    return result;
}
