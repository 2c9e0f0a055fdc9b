// Process and thread services: ids, sleeping, critical sections.
#pragma once

#include <mutex>

#include "Win32Base.h"

DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
void Sleep(DWORD milliseconds);
// Milliseconds since the system started, of the system-wide monotonic clock
// at its cheapest: read without a system call, to within a few ms.
ULONGLONG GetTickCount64();

// A recursive lock, as Windows critical sections are.
struct CRITICAL_SECTION {
    std::recursive_mutex* lock;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
