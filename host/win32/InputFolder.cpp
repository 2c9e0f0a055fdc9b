#include "host/InputFolder.h"

#include "host/win32/SystemErrors.h"

namespace {

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleOf(std::intptr_t value)
{
    return reinterpret_cast<HANDLE>(value);
}

// The folder at path, open; its identity. flags: FILE_FLAG_OPEN_REPARSE_POINT
// for a name that must not be a link.
// A link there: false with an empty reason.
bool openFolder(const std::string& path, DWORD flags, std::intptr_t& handle, FolderIdentity& identity,
                std::string& reason)
{
    const HANDLE folder = CreateFileW(widePath(path).c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        reason = reasonOfError(GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(folder, &information) != FALSE;
    const bool link = known && ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
                                ((flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0 && listedAsReparsePoint(path)));
    if (!known || link || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        reason = !known ? reasonOfError(GetLastError()) : link ? "" : "not a folder";
        CloseHandle(folder);
        return false;
    }
    handle = reinterpret_cast<std::intptr_t>(folder);
    identity.volume = information.dwVolumeSerialNumber;
    identity.file = static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
    return true;
}

}  // namespace

InputFolder::~InputFolder()
{
    close();
}

InputFolder::InputFolder(InputFolder&& other) noexcept
{
    *this = std::move(other);
}

InputFolder& InputFolder::operator=(InputFolder&& other) noexcept
{
    if (this != &other) {
        close();
        m_handle = other.m_handle;
        m_identity = other.m_identity;
        m_path = std::move(other.m_path);
        other.m_handle = -1;
    }
    return *this;
}

void InputFolder::close()
{
    if (m_handle != -1) CloseHandle(handleOf(m_handle));
    m_handle = -1;
}

bool InputFolder::openRoot(const std::string& path, std::string& reason)
{
    close();
    if (!openFolder(path, 0, m_handle, m_identity, reason)) return false;
    m_path = path;
    return true;
}

bool InputFolder::openChild(const InputFolder& parent, const std::string& name, std::string& reason)
{
    close();
    const std::string path = parent.pathOf(name);
    if (!openFolder(path, FILE_FLAG_OPEN_REPARSE_POINT, m_handle, m_identity, reason)) return false;
    m_path = path;
    return true;
}

std::string InputFolder::pathOf(const std::string& name) const
{
    const bool separated = !m_path.empty() && (m_path.back() == '\\' || m_path.back() == '/');
    return m_path + (separated ? "" : "\\") + name;
}

bool InputFolder::list(std::vector<FolderEntry>& entries, bool, std::string& reason) const
{
    entries.clear();
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(widePath(pathOf("*")).c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        reason = reasonOfError(GetLastError());
        return false;
    }
    // The listing has every file's size and time.
    do {
        const std::string name = utf8Name(found.cFileName);
        if (name == "." || name == "..") continue;
        FolderEntry entry;
        entry.name = name;
        const DWORD attributes = found.dwFileAttributes;
        // A junction or symbolic link is a reparse point, which the C++
        // library's walk would follow.
        entry.kind = (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0
                         ? EntryKind::other
                     : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::folder
                                                                    : EntryKind::file;
        entry.size = static_cast<std::uint64_t>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
        entry.lastWrite = timeValue(found.ftLastWriteTime);
        entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        reason = reasonOfError(error);
        return false;
    }
    return true;
}
