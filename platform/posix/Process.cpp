#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "PlatformSurface.h"

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

DWORD GetCurrentThreadId()
{
    // The id never changes for a thread; asking the kernel each time is slow.
    thread_local const DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

void Sleep(DWORD milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

ULONGLONG GetTickCount64()
{
    // The coarse clock counts as the monotonic one does, a tick behind at most.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<ULONGLONG>(now.tv_sec) * 1000 + static_cast<ULONGLONG>(now.tv_nsec) / 1000000;
}

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    // Recursive, as a thread may enter a section it already holds.
    section->lock = new std::recursive_mutex;
}

void EnterCriticalSection(LPCRITICAL_SECTION section)
{
    section->lock->lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    section->lock->unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    delete section->lock;
    section->lock = nullptr;
}
