// Filter hosts on Windows: two named pipes of random names, each the
// first and only instance of its name, local, and open to this user alone;
// the host's ends are opened here at once and are the only handles it
// inherits (an explicit handle list), while the ends here do overlapped
// I/O, so that every read and write waits together with the host's process
// and the call's deadline. A job object of its own kills the host when its
// handle closes and holds its memory limit; the sandbox of HostSandbox.h,
// or without it a restricted token where the system gives one; a process
// group of its own, away from the engine's Ctrl-C.
#include "platform/HostProcess.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "HostSandbox.h"
#include "PlatformSurface.h"

struct DHostProcessState {
    HANDLE process = nullptr;
    HANDLE job = nullptr;
    // The ends here, for overlapped I/O, and the event each operation sets
    // when it completes (one at a time).
    HANDLE toHost = nullptr;
    HANDLE fromHost = nullptr;
    HANDLE ioDone = nullptr;
    bool ended = false;
    DWORD exitCode = 0;
    std::unique_ptr<DHostSandbox> sandbox;
};

namespace {

// Room in each pipe: the library's requests are small, the host's answers
// come in batches.
constexpr DWORD toHostBytes = 64 * 1024;
constexpr DWORD fromHostBytes = 1 << 20;
// The exit code of a host killed here.
constexpr UINT killedExitCode = 1;

// Nulling the handle makes a second close do nothing; end relies on this when the destructor runs
// it again.
void closeHandle(HANDLE& handle)
{
    if (handle != nullptr) CloseHandle(handle);
    handle = nullptr;
}

// Takes the code from GetLastError, so call it before anything else can replace that value.
void setError(std::string& error, const char* what)
{
    error = std::string(what) + " failed: error " + std::to_string(GetLastError());
}

// UTF-8 to UTF-16, for the wide calls.
std::wstring wideOf(const std::string& text)
{
    // A length of -1 includes the NUL in the count: "abc" gives 4 units, and the resize below
    // leaves 3. Text that cannot be converted gives an empty string.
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
    // Only privileges are dropped. No group is disabled and no restricting SID is added, so the
    // host can still open the files the engine's user can. The caller closes the token.
    if (!CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, 0, nullptr, 0, nullptr, 0, nullptr, &restricted))
        restricted = nullptr;
    CloseHandle(own);
    return restricted;
}

// A descriptor whose DACL lets this process's user alone in.
class OwnerOnlyAccess {
public:
    bool make()
    {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
        DWORD bytes = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &bytes);
        m_user.resize(bytes);
        const bool got = bytes > 0 && GetTokenInformation(token, TokenUser, m_user.data(), bytes, &bytes);
        CloseHandle(token);
        if (!got) return false;
        const PSID user = reinterpret_cast<TOKEN_USER*>(m_user.data())->User.Sid;
        const DWORD aclBytes = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(user);
        m_acl.resize(aclBytes);
        const PACL acl = reinterpret_cast<PACL>(m_acl.data());
        if (!InitializeAcl(acl, aclBytes, ACL_REVISION) ||
            !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, user) ||
            !InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE))
            return false;
        m_attributes.nLength = sizeof m_attributes;
        m_attributes.lpSecurityDescriptor = &m_descriptor;
        m_attributes.bInheritHandle = FALSE;
        return true;
    }
    SECURITY_ATTRIBUTES* attributes() { return &m_attributes; }

private:
    std::vector<unsigned char> m_user;
    std::vector<unsigned char> m_acl;
    SECURITY_DESCRIPTOR m_descriptor;
    SECURITY_ATTRIBUTES m_attributes;
};

// One direction of the channel: the end here (overlapped) and the host's
// (synchronous, made inheritable later). The name is random and the pipe
// its first and only instance, so that nobody else's pipe or end can take
// either place; remote clients are refused.
bool makePipe(bool towardHost, OwnerOnlyAccess& access, HANDLE& ours, HANDLE& hosts, std::string& error)
{
    GUID random;
    if (FAILED(CoCreateGuid(&random))) {
        error = "CoCreateGuid failed";
        return false;
    }
    std::wstring name = L"\\\\.\\pipe\\osv-filter-host-";
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&random);
    for (std::size_t i = 0; i < sizeof random; ++i) {
        name += L"0123456789abcdef"[bytes[i] >> 4];
        name += L"0123456789abcdef"[bytes[i] & 15];
    }
    const DWORD direction = towardHost ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND;
    ours = CreateNamedPipeW(name.c_str(), direction | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                            towardHost ? toHostBytes : 0, towardHost ? 0 : fromHostBytes, 0,
                            access.attributes());
    if (ours == INVALID_HANDLE_VALUE) {
        ours = nullptr;
        setError(error, "CreateNamedPipe");
        return false;
    }
    hosts = CreateFileW(name.c_str(), towardHost ? GENERIC_READ : GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                        nullptr);
    if (hosts == INVALID_HANDLE_VALUE) {
        hosts = nullptr;
        setError(error, "CreateFile of the pipe");
        CloseHandle(ours);
        ours = nullptr;
        return false;
    }
    return true;
}

enum class IoEnd { done, ended, timedOut };

// Waits for the overlapped operation on pipe that io started: its end, the
// host's, or timeoutMs. One still pending is cancelled and waited for (it
// writes into the caller's buffer); one that completed meanwhile counts.
IoEnd awaitIo(DHostProcessState& state, HANDLE pipe, OVERLAPPED& io, DWORD timeoutMs, DWORD& moved)
{
    HANDLE waits[2] = {state.ioDone, state.process};
    const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, timeoutMs);
    if (woke != WAIT_OBJECT_0) CancelIoEx(pipe, &io);
    moved = 0;
    if (GetOverlappedResult(pipe, &io, &moved, TRUE)) return IoEnd::done;
    return woke == WAIT_TIMEOUT && GetLastError() == ERROR_OPERATION_ABORTED ? IoEnd::timedOut : IoEnd::ended;
}

// An overlapped operation started on pipe: true when it completed or is
// pending, false when the pipe is broken.
bool started(BOOL completed)
{
    return completed || GetLastError() == ERROR_IO_PENDING;
}

// A limit of 0 means no memory limit. Null is returned if the job cannot be created or configured,
// and start then fails, so a host does not run outside a job. The caller owns the handle, and
// closing it kills the host.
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
    OwnerOnlyAccess access;
    bool ok = access.make();
    if (!ok) setError(error, "the pipes' access");
    ok = ok && makePipe(true, access, state.toHost, hostRead, error) &&
         makePipe(false, access, state.fromHost, hostWrite, error);
    // Inheritable only the host's ends, and only they are listed.
    if (ok) {
        ok = SetHandleInformation(hostRead, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) &&
             SetHandleInformation(hostWrite, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        if (!ok) setError(error, "SetHandleInformation");
    }
    if (ok) {
        state.ioDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        state.job = limitingJob(systemLimitBytes);
        ok = state.ioDone != nullptr && state.job != nullptr;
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
        // A group of its own: the engine's console sends Ctrl-C to the engine alone.
        DWORD flags =
            CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP;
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
    if (ok) {
        ok = AssignProcessToJobObject(state.job, created.hProcess);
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
        closeHandle(state.ioDone);
        closeHandle(state.job);
        return false;
    }
    m_state = new DHostProcessState(std::move(state));
    m_state->process = created.hProcess;
    return true;
}

std::uint64_t DHostProcess::channelToken() const
{
    return 0;
}

DHostProcess::WriteResult DHostProcess::write(const void* bytes, std::size_t count, std::uint32_t timeoutMs)
{
    if (m_state == nullptr || m_state->toHost == nullptr || count > MAXDWORD) return WriteResult::ended;
    OVERLAPPED io;
    std::memset(&io, 0, sizeof io);
    io.hEvent = m_state->ioDone;
    if (!started(WriteFile(m_state->toHost, bytes, static_cast<DWORD>(count), nullptr, &io)))
        return WriteResult::ended;
    DWORD moved = 0;
    switch (awaitIo(*m_state, m_state->toHost, io, timeoutMs, moved)) {
    case IoEnd::done: return moved == count ? WriteResult::written : WriteResult::ended;
    case IoEnd::timedOut: return WriteResult::timedOut;
    case IoEnd::ended: break;
    }
    return WriteResult::ended;
}

DHostProcess::ReadResult DHostProcess::read(void* buffer, std::size_t capacity, std::uint32_t timeoutMs,
                                            std::size_t& received)
{
    received = 0;
    if (m_state == nullptr || m_state->fromHost == nullptr) return ReadResult::ended;
    OVERLAPPED io;
    std::memset(&io, 0, sizeof io);
    io.hEvent = m_state->ioDone;
    // A read of a byte pipe completes with what is there, once there is some.
    const DWORD wanted = capacity < fromHostBytes ? static_cast<DWORD>(capacity) : fromHostBytes;
    if (!started(ReadFile(m_state->fromHost, buffer, wanted, nullptr, &io))) return ReadResult::ended;
    DWORD moved = 0;
    switch (awaitIo(*m_state, m_state->fromHost, io, timeoutMs, moved)) {
    case IoEnd::done: received = moved; return moved > 0 ? ReadResult::data : ReadResult::ended;
    case IoEnd::timedOut: return ReadResult::timedOut;
    case IoEnd::ended: break;
    }
    return ReadResult::ended;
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
    closeHandle(m_state->ioDone);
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
    // "0x", eight digits and the NUL take 11 of the 16 characters.
    std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(m_state->exitCode));
    return std::string("exit code ") + hex;
}

std::string filterHostBesideLibrary()
{
    HMODULE module = nullptr;
    // Looks up the module that contains this function, so the folder is the library's even when
    // the program lies elsewhere. The reference count is left alone, so no FreeLibrary is due.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&filterHostBesideLibrary), &module);
    std::wstring file(32768, L'\0');
    const DWORD length = GetModuleFileNameW(module, &file[0], static_cast<DWORD>(file.size()));
    std::string folder;
    // A length equal to the buffer's size means the path was cut; the folder then stays empty and
    // the bare file name is returned.
    if (length > 0 && length < file.size()) {
        file.resize(length);
        const std::size_t cut = file.find_last_of(L"\\/");
        const std::wstring wideFolder = cut != std::wstring::npos ? file.substr(0, cut + 1) : std::wstring();
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, wideFolder.c_str(), -1, nullptr, 0, nullptr, nullptr);
        // The count includes the NUL, so 1 means an empty folder. The separator was kept by cut +
        // 1, so the file name can be appended directly.
        if (bytes > 1) {
            folder.assign(static_cast<std::size_t>(bytes), '\0');
            WideCharToMultiByte(CP_UTF8, 0, wideFolder.c_str(), -1, &folder[0], bytes, nullptr, nullptr);
            folder.resize(static_cast<std::size_t>(bytes - 1));
        }
    }
    return folder + "osvfilterhost.exe";
}
