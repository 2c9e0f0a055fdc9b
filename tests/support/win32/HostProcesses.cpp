/*
 * Finds, checks and ends filter host processes by id. hostProcesses() walks a system snapshot and
 * uses processRuns() to leave out entries that have already ended. killProcess() only starts the
 * end, so a caller that needs the process gone follows it with waitForProcessEnd().
 */
#include "support/HostProcesses.h"

#include <cwchar>

#include "platform/Platform.h"
#include <tlhelp32.h>

std::vector<HostProcess> hostProcesses(std::uint32_t parentId)
{
    if (parentId == 0) parentId = GetCurrentProcessId();
    std::vector<HostProcess> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return found;
    PROCESSENTRY32W entry;
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID == parentId && _wcsicmp(entry.szExeFile, L"osvfilterhost.exe") == 0 &&
            processRuns(entry.th32ProcessID))
            found.push_back({entry.th32ProcessID, false});
    }
    CloseHandle(snapshot);
    return found;
}

bool processRuns(std::uint32_t id)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr) return false;
    // An ended process can still be opened while someone holds a handle to it, so opening proves
    // nothing. The handle is signaled once the process ends; a wait of 0 ms that times out means
    // it still runs.
    const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
}

void killProcess(std::uint32_t id)
{
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id);
    if (process == nullptr) return;
    // Returns before the process is gone. The exit code 9 is the one killedHostEnd() spells out,
    // so the two must change together.
    TerminateProcess(process, 9);
    CloseHandle(process);
}

bool waitForProcessEnd(std::uint32_t id, int timeoutMs)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    // An id that cannot be opened counts as ended, here as in processRuns().
    if (process == nullptr) return true;
    const bool ended = WaitForSingleObject(process, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

const char* killedHostEnd()
{
    return "exit code 9";
}
