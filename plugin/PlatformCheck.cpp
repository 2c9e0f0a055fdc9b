/*
 * Probes the platform under a lock on first use and keeps the answer in two atomics, which later
 * callers read without locking.
 */
#include "plugin/PlatformCheck.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/Platform.h"

namespace {

// Constant-initialised, so the first two callers cannot race to create it.
std::mutex checkLock;
std::atomic<bool> checked{false};
std::atomic<bool> available{false};

bool askPlatform()
{
    OSVERSIONINFOA version;
    std::memset(&version, 0, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version)) return false;
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT || version.dwMajorVersion < 5) return false;
    HMODULE library = LoadLibraryA("query.dll");
    if (library == nullptr) return false;
    FreeLibrary(library);
    return true;
}

}  // namespace

bool isQueryDllAvailable()
{
    // Acquire pairs with the release store below: whoever sees checked as true also sees the final
    // value of available.
    if (checked.load(std::memory_order_acquire)) return available.load(std::memory_order_relaxed);
    std::lock_guard<std::mutex> guard(checkLock);
    // Another thread may have finished the probe while this one waited for the lock.
    if (!checked.load(std::memory_order_relaxed)) {
        available.store(askPlatform(), std::memory_order_relaxed);
        checked.store(true, std::memory_order_release);
    }
    return available.load(std::memory_order_relaxed);
}
