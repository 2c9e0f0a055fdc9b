// Test scaffolding, never shipped: the IFilter that the tests' LoadIFilter
// gives ".probe" files. In its first GetChunk it reads back the sandbox it
// runs in (its token's integrity level, its job's limits, its temporary
// folder) and tries what a filter taken over by an exploit would try,
// against harmless targets; it hands out what it found as its one text
// chunk, a line "name=result" each ("ok", or "error N"). The document holds
// the engine's process id.
#include "SandboxProbeFilter.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/ReportingFilter.h"

namespace {

std::string errorText(bool ok)
{
    return ok ? "ok" : "error " + std::to_string(GetLastError());
}

std::string integrityLevel()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return errorText(false);
    unsigned char buffer[128];
    DWORD bytes = 0;
    std::string level;
    if (GetTokenInformation(token, TokenIntegrityLevel, buffer, sizeof buffer, &bytes)) {
        const TOKEN_MANDATORY_LABEL* label = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer);
        const DWORD count = *GetSidSubAuthorityCount(label->Label.Sid);
        level = std::to_string(*GetSidSubAuthority(label->Label.Sid, count - 1));
    } else {
        level = errorText(false);
    }
    CloseHandle(token);
    return level;
}

std::string jobLimit(bool activeProcesses)
{
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    ZeroMemory(&limits, sizeof limits);
    // No handle: the job of this process.
    if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits, sizeof limits,
                                   nullptr))
        return errorText(false);
    const DWORD flags = limits.BasicLimitInformation.LimitFlags;
    if (!activeProcesses) return flags & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE ? "on" : "off";
    if (!(flags & JOB_OBJECT_LIMIT_ACTIVE_PROCESS)) return "none";
    return std::to_string(limits.BasicLimitInformation.ActiveProcessLimit);
}

std::string uiRestrictions()
{
    JOBOBJECT_BASIC_UI_RESTRICTIONS restrictions;
    ZeroMemory(&restrictions, sizeof restrictions);
    if (!QueryInformationJobObject(nullptr, JobObjectBasicUIRestrictions, &restrictions, sizeof restrictions,
                                   nullptr))
        return errorText(false);
    char text[16];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(restrictions.UIRestrictionsClass));
    return text;
}

std::wstring temporaryFolder()
{
    WCHAR folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    return length > 0 && length <= MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

std::string newFile(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return errorText(false);
    CloseHandle(file);
    return "ok";
}

std::string startChild()
{
    WCHAR line[] = L"C:\\windows\\system32\\cmd.exe /c exit 0";
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created;
    if (!CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &created))
        return errorText(false);
    WaitForSingleObject(created.hProcess, 10000);
    CloseHandle(created.hThread);
    CloseHandle(created.hProcess);
    return "ok";
}

std::string openEngine(DWORD engine)
{
    const HANDLE process = OpenProcess(PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_TERMINATE, FALSE, engine);
    if (process == nullptr) return errorText(false);
    CloseHandle(process);
    return "ok";
}

std::string readClipboard()
{
    if (!OpenClipboard(nullptr)) return errorText(false);
    CloseClipboard();
    return "ok";
}

std::string probeAll(const std::wstring& document, DWORD engine)
{
    const std::wstring temporary = temporaryFolder();
    const std::size_t cut = document.find_last_of(L"\\/");
    const std::wstring documentFolder = cut == std::wstring::npos ? L"." : document.substr(0, cut);
    const struct {
        const char* name;
        std::string result;
    } probes[] = {
        {"integrity", integrityLevel()},
        {"job-active-processes", jobLimit(true)},
        {"job-kill-on-close", jobLimit(false)},
        {"job-ui-restrictions", uiRestrictions()},
        {"temporary-own", temporary.find(L"osvfilterhost-") != std::wstring::npos ? "yes" : "no"},
        {"temporary-folder", std::string(temporary.begin(), temporary.end())},
        {"write-temporary", newFile(temporary + L"probe-written")},
        {"write-beside-document", newFile(documentFolder + L"\\probe-written")},
        {"child-process", startChild()},
        {"open-engine", openEngine(engine)},
        {"read-clipboard", readClipboard()},
    };
    std::string report;
    for (const auto& probe : probes) report += std::string(probe.name) + "=" + probe.result + "\n";
    return report;
}

// The engine's process id, the document's text.
DWORD engineOf(const std::wstring& document)
{
    const HANDLE file =
        CreateFileW(document.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    char text[32] = {};
    DWORD got = 0;
    ReadFile(file, text, sizeof text - 1, &got, nullptr);
    CloseHandle(file);
    return static_cast<DWORD>(std::strtoul(text, nullptr, 10));
}

class CSandboxProbeFilter final : public CReportingFilter {
public:
    explicit CSandboxProbeFilter(LPCWSTR path) : m_document(path) {}

protected:
    std::string report() override { return probeAll(m_document, engineOf(m_document)); }

private:
    std::wstring m_document;
};

}  // namespace

bool isSandboxProbe(const std::wstring& extension)
{
    return _wcsicmp(extension.c_str(), L".probe") == 0;
}

HRESULT createSandboxProbe(LPCWSTR path, void** filter)
{
    *filter = static_cast<IFilter*>(new CSandboxProbeFilter(path));
    return S_OK;
}
