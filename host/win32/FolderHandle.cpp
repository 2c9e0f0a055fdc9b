#include "host/FolderHandle.h"

#include "host/win32/SystemErrors.h"

std::string FolderHandle::pathOf(const std::string& name) const
{
    const bool separated = !m_path.empty() && (m_path.back() == '\\' || m_path.back() == '/');
    return m_path + (separated ? "" : "\\") + name;
}

void FolderHandle::close()
{
    if (m_handle != -1) CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    m_handle = -1;
}

FolderHandle::Opening FolderHandle::open(const FolderHandle* parent, const std::string& name, bool noFollow,
                                         bool pinned, std::string& reason)
{
    close();
    const std::string path = parent != nullptr ? parent->pathOf(name) : name;
    // Pinned: others may read and write beside us, but nobody renames or
    // deletes the folder while we hold it, since that needs a handle that
    // shares delete.
    const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | (pinned ? 0 : FILE_SHARE_DELETE);
    const HANDLE folder =
        CreateFileW(widePath(path).c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | (noFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        reason = reasonOfError(error);
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Opening::missing
                                                                              : Opening::failed;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(folder, &information)) {
        reason = reasonOfError(GetLastError());
        CloseHandle(folder);
        return Opening::failed;
    }
    // Checked on the handle, and on the listing, where Wine shows its links.
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        (noFollow && listedAsReparsePoint(path))) {
        reason = "a symbolic link or junction";
        CloseHandle(folder);
        return Opening::link;
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        reason = "not a folder";
        CloseHandle(folder);
        return Opening::notFolder;
    }
    m_handle = reinterpret_cast<std::intptr_t>(folder);
    m_identity.volume = information.dwVolumeSerialNumber;
    m_identity.file =
        static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
    m_path = path;
    return Opening::opened;
}
