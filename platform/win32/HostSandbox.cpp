#include "HostSandbox.h"

#include <cstring>
#include <cwchar>
#include <string>

#include <ntsecapi.h>
#include <sddl.h>

#include "platform/HostChannel.h"

namespace {

std::string failure(const char* call)
{
    return std::string(call) + " failed: error " + std::to_string(GetLastError());
}

// The engine's own token without its privileges, at low integrity.
HANDLE lowIntegrityToken(std::string& error)
{
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(),
                          TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY | TOKEN_QUERY | TOKEN_ADJUST_DEFAULT,
                          &own)) {
        error = failure("OpenProcessToken");
        return nullptr;
    }
    HANDLE token = nullptr;
    if (!CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, 0, nullptr, 0, nullptr, 0, nullptr, &token)) {
        error = failure("CreateRestrictedToken");
        token = nullptr;
    }
    CloseHandle(own);
    if (token == nullptr) return nullptr;
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_MANDATORY_LABEL_AUTHORITY;
    PSID low = nullptr;
    bool ok = AllocateAndInitializeSid(&authority, 1, SECURITY_MANDATORY_LOW_RID, 0, 0, 0, 0, 0, 0, 0, &low);
    if (ok) {
        TOKEN_MANDATORY_LABEL label;
        label.Label.Sid = low;
        label.Label.Attributes = SE_GROUP_INTEGRITY;
        ok = SetTokenInformation(token, TokenIntegrityLevel, &label, sizeof label + GetLengthSid(low));
        FreeSid(low);
    }
    if (!ok) {
        error = failure("SetTokenInformation");
        CloseHandle(token);
        return nullptr;
    }
    return token;
}

// A new folder of an unpredictable name in the engine's temporary folder,
// created exclusively, with a low label that lets the host write into it.
std::wstring lowLabelledFolder(std::string& error)
{
    WCHAR base[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, base);
    if (length == 0 || length > MAX_PATH) {
        error = failure("GetTempPath");
        return std::wstring();
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"S:(ML;OICI;NW;;;LW)", SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        error = failure("ConvertStringSecurityDescriptorToSecurityDescriptor");
        return std::wstring();
    }
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
    std::wstring folder;
    for (int attempt = 0; attempt < 8 && folder.empty(); ++attempt) {
        unsigned char random[8];
        if (!RtlGenRandom(random, sizeof random)) {
            error = failure("RtlGenRandom");
            break;
        }
        WCHAR name[32];
        std::swprintf(name, 32, L"osvfilterhost-%02x%02x%02x%02x%02x%02x%02x%02x", random[0], random[1],
                      random[2], random[3], random[4], random[5], random[6], random[7]);
        const std::wstring path = std::wstring(base) + name;
        if (CreateDirectoryW(path.c_str(), &attributes)) {
            folder = path;
        } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
            error = failure("CreateDirectory");
            break;
        }
    }
    LocalFree(descriptor);
    if (folder.empty() && error.empty()) error = "no free temporary folder name";
    return folder;
}

bool isTemporaryVariable(const wchar_t* entry)
{
    return _wcsnicmp(entry, L"TMP=", 4) == 0 || _wcsnicmp(entry, L"TEMP=", 5) == 0;
}

}  // namespace

DHostSandbox::~DHostSandbox()
{
    if (m_token != nullptr) CloseHandle(m_token);
    removeFolder();
}

bool DHostSandbox::prepare(std::string& error)
{
    m_token = lowIntegrityToken(error);
    if (m_token == nullptr) return false;
    m_folder = lowLabelledFolder(error);
    if (m_folder.empty()) return false;
    LPWCH engine = GetEnvironmentStringsW();
    if (engine == nullptr) {
        error = failure("GetEnvironmentStrings");
        return false;
    }
    m_environment.clear();
    for (const wchar_t* entry = engine; *entry != 0; entry += std::wcslen(entry) + 1) {
        if (!isTemporaryVariable(entry))
            m_environment.insert(m_environment.end(), entry, entry + std::wcslen(entry) + 1);
    }
    FreeEnvironmentStringsW(engine);
    for (const wchar_t* name : {L"TMP=", L"TEMP="}) {
        const std::wstring entry = name + m_folder;
        m_environment.insert(m_environment.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    }
    m_environment.push_back(0);
    return true;
}

bool DHostSandbox::confine(HANDLE job, std::string& error)
{
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    std::memset(&limits, 0, sizeof limits);
    if (!QueryInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits, nullptr)) {
        error = failure("QueryInformationJobObject");
        return false;
    }
    limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_ACTIVE_PROCESS;
    limits.BasicLimitInformation.ActiveProcessLimit = 1;
    JOBOBJECT_BASIC_UI_RESTRICTIONS restrictions;
    restrictions.UIRestrictionsClass = JOB_OBJECT_UILIMIT_ALL;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !SetInformationJobObject(job, JobObjectBasicUIRestrictions, &restrictions, sizeof restrictions)) {
        error = failure("SetInformationJobObject");
        return false;
    }
    return true;
}

void DHostSandbox::removeFolder()
{
    if (m_folder.empty()) return;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((m_folder + L"\\*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0) continue;
            const std::wstring path = m_folder + L"\\" + found.cFileName;
            // Either removes a link itself, not what it points to.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveDirectoryW(path.c_str());
            } else {
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) &&
                    !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(m_folder.c_str());
    m_folder.clear();
}

bool enterSandbox(std::string&)
{
    // The library started this host in its sandbox.
    return true;
}
