// Filter hosts on Windows: two anonymous pipes, the host's ends the only
// handles it inherits (an explicit handle list), an event duplicated into
// it that it sets after each write, so that reads here can wait with a
// time bound; a job object of its own that kills it when its handle
// closes and holds its memory limit; the sandbox of HostSandbox.h, or
// without it a restricted token where the system gives one.
#include "platform/HostProcess.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "HostSandbox.h"
#include "PipeWrite.h"
#include "PlatformSurface.h"

struct DHostProcessState {
    HANDLE process = nullptr;
    HANDLE job = nullptr;
    HANDLE toHost = nullptr;
    HANDLE fromHost = nullptr;
    HANDLE replyEvent = nullptr;
    std::uint64_t token = 0;
    bool ended = false;
    DWORD exitCode = 0;
    std::unique_ptr<DHostSandbox> sandbox;
};

namespace {

// Room in each pipe; the host writes in pieces that fit (HostChannel.cpp).
constexpr DWORD pipeBytes = 1 << 20;
// The exit code of a host killed here.
constexpr UINT killedExitCode = 1;

void closeHandle(HANDLE& handle)
{
    if (handle != nullptr) CloseHandle(handle);
    handle = nullptr;
}

void setError(std::string& error, const char* what)
{
    error = std::string(what) + " failed: error " + std::to_string(GetLastError());
}

// UTF-8 to UTF-16, for the wide calls.
std::wstring wideOf(const std::string& text)
{
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (units <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], units);
    wide.resize(static_cast<std::size_t>(units - 1));
    return wide;
}

// A primary token like ours without its privileges, or null.
HANDLE restrictedToken()
{
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY | TOKEN_QUERY, &own))
        return nullptr;
    HANDLE restricted = nullptr;
    if (!CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, 0, nullptr, 0, nullptr, 0, nullptr, &restricted))
        restricted = nullptr;
    CloseHandle(own);
    return restricted;
}

HANDLE limitingJob(std::uint64_t systemLimitBytes)
{
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    std::memset(&limits, 0, sizeof limits);
    // No error boxes for a host that faults past its guard: it just ends.
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (systemLimitBytes != 0) {
        limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        limits.ProcessMemoryLimit = static_cast<SIZE_T>(systemLimitBytes);
    }
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

}  // namespace

DHostProcess::~DHostProcess()
{
    end(0);
    delete m_state;
}

bool DHostProcess::start(const char* program, std::uint64_t systemLimitBytes, bool sandboxed,
                         std::string& error)
{
    end(0);
    delete m_state;
    m_state = nullptr;
    DHostProcessState state;
    HANDLE hostRead = nullptr, hostWrite = nullptr;
    SECURITY_ATTRIBUTES ownOnly = {sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    bool ok = CreatePipe(&hostRead, &state.toHost, &ownOnly, pipeBytes) &&
              CreatePipe(&state.fromHost, &hostWrite, &ownOnly, pipeBytes);
    if (!ok) setError(error, "CreatePipe");
    // Inheritable only the host's ends, and only they are listed.
    if (ok) {
        ok = SetHandleInformation(hostRead, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) &&
             SetHandleInformation(hostWrite, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        if (!ok) setError(error, "SetHandleInformation");
    }
    if (ok) {
        state.replyEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        state.job = limitingJob(systemLimitBytes);
        ok = state.replyEvent != nullptr && state.job != nullptr;
        if (!ok) setError(error, "CreateJobObject");
    }
    if (ok && sandboxed) {
        state.sandbox.reset(new DHostSandbox);
        ok = state.sandbox->prepare(error) && state.sandbox->confine(state.job, error);
    }
    SIZE_T listBytes = 0;
    LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
    HANDLE inherited[2] = {hostRead, hostWrite};
    if (ok) {
        InitializeProcThreadAttributeList(nullptr, 1, 0, &listBytes);
        list = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(HeapAlloc(GetProcessHeap(), 0, listBytes));
        ok = list != nullptr && InitializeProcThreadAttributeList(list, 1, 0, &listBytes);
        if (ok) {
            ok = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                           sizeof inherited, nullptr, nullptr);
            if (!ok) DeleteProcThreadAttributeList(list);
        }
        if (!ok) setError(error, "UpdateProcThreadAttribute");
    }
    PROCESS_INFORMATION created;
    std::memset(&created, 0, sizeof created);
    if (ok) {
        const std::string commandLine = std::string("\"") + program + "\" --channel=" +
                                        std::to_string(reinterpret_cast<std::uintptr_t>(hostRead)) + "," +
                                        std::to_string(reinterpret_cast<std::uintptr_t>(hostWrite));
        const std::wstring wideProgram = wideOf(program);
        // The system may write into the command line: a buffer of our own.
        std::wstring wideLine = wideOf(commandLine);
        LPWSTR line = &wideLine[0];
        STARTUPINFOEXW startup;
        std::memset(&startup, 0, sizeof startup);
        startup.StartupInfo.cb = sizeof startup;
        startup.lpAttributeList = list;
        DWORD flags = CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW;
        if (sandboxed) flags |= CREATE_UNICODE_ENVIRONMENT;
        HANDLE token = sandboxed ? state.sandbox->token() : restrictedToken();
        void* const environment = sandboxed ? state.sandbox->environment() : nullptr;
        auto create = [&](HANDLE as) {
            return as != nullptr
                       ? CreateProcessAsUserW(as, wideProgram.c_str(), line, nullptr, nullptr, TRUE, flags,
                                              environment, nullptr, &startup.StartupInfo, &created)
                       : CreateProcessW(wideProgram.c_str(), line, nullptr, nullptr, TRUE, flags, environment,
                                        nullptr, &startup.StartupInfo, &created);
        };
        ok = token != nullptr && create(token);
        // Without a restricted token (the system gives none, or refuses it
        // for this process) a host outside the sandbox runs with the
        // engine's own; a sandboxed one never does.
        if (!ok && !sandboxed) ok = create(nullptr);
        // Under load Wine now and then fails a start with ERROR_INTERNAL_ERROR
        // that a later try does not; no other failure is tried again.
        for (int retry = 0; !ok && retry < 2 && GetLastError() == ERROR_INTERNAL_ERROR; ++retry) {
            Sleep(100);
            ok = create(sandboxed ? token : nullptr);
        }
        // The sandbox owns its token.
        if (!sandboxed && token != nullptr) CloseHandle(token);
        DeleteProcThreadAttributeList(list);
        if (!ok) {
            error = std::string(program) + ": error " + std::to_string(GetLastError());
        }
    }
    if (list != nullptr) HeapFree(GetProcessHeap(), 0, list);
    closeHandle(hostRead);
    closeHandle(hostWrite);
    HANDLE eventInHost = nullptr;
    if (ok) {
        ok = AssignProcessToJobObject(state.job, created.hProcess) &&
             DuplicateHandle(GetCurrentProcess(), state.replyEvent, created.hProcess, &eventInHost,
                             EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, 0);
        if (!ok) {
            setError(error, "AssignProcessToJobObject");
            TerminateProcess(created.hProcess, killedExitCode);
        } else {
            ResumeThread(created.hThread);
        }
        CloseHandle(created.hThread);
    }
    if (!ok) {
        if (created.hProcess != nullptr) {
            WaitForSingleObject(created.hProcess, INFINITE);
            CloseHandle(created.hProcess);
        }
        closeHandle(state.toHost);
        closeHandle(state.fromHost);
        closeHandle(state.replyEvent);
        closeHandle(state.job);
        return false;
    }
    m_state = new DHostProcessState(std::move(state));
    m_state->process = created.hProcess;
    m_state->token = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(eventInHost));
    return true;
}

std::uint64_t DHostProcess::channelToken() const
{
    return m_state != nullptr ? m_state->token : 0;
}

DHostProcess::WriteResult DHostProcess::write(const void* bytes, std::size_t count)
{
    const bool written = m_state != nullptr && m_state->toHost != nullptr &&
                         writeAllToPipe(m_state->toHost, bytes, count, pipeBytes);
    return written ? WriteResult::written : WriteResult::ended;
}

DHostProcess::ReadResult DHostProcess::read(void* buffer, std::size_t capacity, std::uint32_t timeoutMs,
                                            std::size_t& received)
{
    received = 0;
    if (m_state == nullptr || m_state->fromHost == nullptr) return ReadResult::ended;
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    bool processEnded = false;
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(m_state->fromHost, nullptr, 0, nullptr, &available, nullptr))
            return ReadResult::ended;
        if (available > 0) {
            // Only what is there: the read never waits.
            const DWORD wanted = capacity < available ? static_cast<DWORD>(capacity) : available;
            DWORD got = 0;
            if (!ReadFile(m_state->fromHost, buffer, wanted, &got, nullptr) || got == 0)
                return ReadResult::ended;
            received = got;
            return ReadResult::data;
        }
        if (processEnded) return ReadResult::ended;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return ReadResult::timedOut;
        HANDLE waits[2] = {m_state->replyEvent, m_state->process};
        const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, static_cast<DWORD>(deadline - now));
        // The host's last bytes may still be in the pipe: one more look.
        if (woke == WAIT_OBJECT_0 + 1) processEnded = true;
        if (woke == WAIT_FAILED) return ReadResult::ended;
    }
}

void DHostProcess::end(std::uint32_t graceMs)
{
    if (m_state == nullptr) return;
    closeHandle(m_state->toHost);
    closeHandle(m_state->fromHost);
    if (m_state->process != nullptr && !m_state->ended) {
        if (WaitForSingleObject(m_state->process, graceMs) == WAIT_TIMEOUT) {
            TerminateProcess(m_state->process, killedExitCode);
            WaitForSingleObject(m_state->process, INFINITE);
        }
        GetExitCodeProcess(m_state->process, &m_state->exitCode);
        m_state->ended = true;
    }
    closeHandle(m_state->process);
    closeHandle(m_state->replyEvent);
    closeHandle(m_state->job);
    // The host has ended: nothing writes into its folder any more.
    m_state->sandbox.reset();
}

std::string DHostProcess::describeEnd() const
{
    if (m_state == nullptr || !m_state->ended) return "an unknown status";
    // Status codes (0xc0000005) in hexadecimal, small codes as numbers.
    if (m_state->exitCode < 0x10000) return "exit code " + std::to_string(m_state->exitCode);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(m_state->exitCode));
    return std::string("exit code ") + hex;
}

std::string filterHostBesideLibrary()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&filterHostBesideLibrary), &module);
    std::wstring file(32768, L'\0');
    const DWORD length = GetModuleFileNameW(module, &file[0], static_cast<DWORD>(file.size()));
    std::string folder;
    if (length > 0 && length < file.size()) {
        file.resize(length);
        const std::size_t cut = file.find_last_of(L"\\/");
        const std::wstring wideFolder = cut != std::wstring::npos ? file.substr(0, cut + 1) : std::wstring();
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, wideFolder.c_str(), -1, nullptr, 0, nullptr, nullptr);
        if (bytes > 1) {
            folder.assign(static_cast<std::size_t>(bytes), '\0');
            WideCharToMultiByte(CP_UTF8, 0, wideFolder.c_str(), -1, &folder[0], bytes, nullptr, nullptr);
            folder.resize(static_cast<std::size_t>(bytes - 1));
        }
    }
    return folder + "osvfilterhost.exe";
}
