#include "ProgramRun.h"

#include <cwchar>
#include <filesystem>
#include <map>
#include <system_error>

#include "platform/Platform.h"
#include "support/ScratchFolder.h"
#include "support/win32/WineDocuments.h"

namespace {

// One argument as CommandLineToArgvW splits it back: quoted, with the
// backslashes before a quote (and before the closing one) doubled.
void appendArgument(std::wstring& line, const std::wstring& argument)
{
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

// This process's environment with settings applied, as a block for
// CreateProcessW. Names compare without case, as Windows does.
std::wstring environmentWith(const Settings& settings)
{
    std::map<std::wstring, std::wstring> variables;
    LPWCH block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; *entry != 0; entry += wcslen(entry) + 1) {
        const std::wstring text = entry;
        const std::size_t equals = text.find(L'=', 1);
        if (equals == std::wstring::npos) continue;
        std::wstring key = text.substr(0, equals);
        CharUpperW(&key[0]);
        variables[key] = text;
    }
    FreeEnvironmentStringsW(block);
    for (const auto& setting : settings) {
        std::wstring key = wide(setting.first);
        CharUpperW(&key[0]);
        if (setting.second.empty()) variables.erase(key);
        else variables[key] = wide(setting.first + "=" + setting.second);
    }
    std::wstring out;
    for (const auto& variable : variables) out += variable.second + L'\0';
    out += L'\0';
    return out;
}

HANDLE inheritableFile(const std::wstring& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts program with the three standard handles; false when it cannot
// start (why in error).
bool startProcess(const std::string& program, const std::vector<std::string>& arguments,
                  const Settings& settings, HANDLE input, HANDLE out, HANDLE err,
                  PROCESS_INFORMATION& process, std::string& error)
{
    std::wstring line;
    appendArgument(line, wide(program));
    for (const std::string& argument : arguments) {
        line += L' ';
        appendArgument(line, wide(argument));
    }
    std::wstring environment = environmentWith(settings);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = out;
    startup.hStdError = err;
    process = {};
    // Under a busy Wine a start now and then fails with ERROR_INTERNAL_ERROR
    // and succeeds when tried again; no other failure is tried again.
    BOOL started = FALSE;
    DWORD startError = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) Sleep(200);
        started = CreateProcessW(wide(program).c_str(), &line[0], nullptr, nullptr, TRUE,
                                 CREATE_UNICODE_ENVIRONMENT, &environment[0], nullptr, &startup, &process);
        startError = GetLastError();
        if (started || startError != ERROR_INTERNAL_ERROR) break;
    }
    if (!started) error = "cannot start " + program + ": error " + std::to_string(startError);
    return started != FALSE;
}

}  // namespace

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const Settings& settings)
{
    ScratchFolder folder("program-run");
    const std::wstring folderPath = folder.path().wstring();
    HANDLE input = inheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = inheritableFile(folderPath + L"\\out", GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = inheritableFile(folderPath + L"\\err", GENERIC_WRITE, CREATE_ALWAYS);
    ProgramResult result;
    PROCESS_INFORMATION process;
    const bool started = startProcess(program, arguments, settings, input, out, err, process, result.err);
    CloseHandle(input);
    CloseHandle(out);
    CloseHandle(err);
    if (!started) return result;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    result.status = static_cast<int>(status);
    result.out = folder.read("out");
    result.err = folder.read("err");
    // Under Wine a filter host that the program ended may hold its standard
    // handles a moment longer, and the next run here takes the same folder.
    std::error_code busy;
    for (int wait = 0; wait < 500 && (std::filesystem::remove_all(folder.path(), busy), busy); ++wait)
        Sleep(10);
    return result;
}

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                               const Settings& settings)
{
    HANDLE input = inheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE output = inheritableFile(L"NUL", GENERIC_WRITE, OPEN_EXISTING);
    PROCESS_INFORMATION process;
    std::string error;
    if (startProcess(program, arguments, settings, input, output, output, process, error)) {
        CloseHandle(process.hThread);
        m_id = process.dwProcessId;
        m_process = reinterpret_cast<std::uintptr_t>(process.hProcess);
    }
    CloseHandle(input);
    CloseHandle(output);
}

RunningProgram::~RunningProgram()
{
    kill();
    if (m_process != 0) CloseHandle(reinterpret_cast<HANDLE>(m_process));
}

bool RunningProgram::kill()
{
    if (m_process == 0 || m_ended) return false;
    m_ended = true;
    const HANDLE process = reinterpret_cast<HANDLE>(m_process);
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    if (running) TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
    return running;
}
