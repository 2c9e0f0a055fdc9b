#include "host/OutputFolder.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <bcrypt.h>

#include "host/win32/SystemErrors.h"

namespace {

// Others may read and write beside us, but nobody renames or deletes a
// folder while we hold it: a rename needs a handle that shares delete.
constexpr DWORD folderSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr int creationAttempts = 8;

HANDLE handleOf(std::intptr_t value)
{
    return reinterpret_cast<HANDLE>(value);
}

// flags: FILE_FLAG_OPEN_REPARSE_POINT for a name that must not be a link.
bool holdFolder(const std::string& path, DWORD flags, std::intptr_t& handle, FolderIdentity& identity,
                DWORD& error, std::string& reason)
{
    const HANDLE folder = CreateFileW(widePath(path).c_str(), GENERIC_READ, folderSharing, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        reason = reasonOfError(error);
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(folder, &information) != FALSE;
    // Checked on the handle, and on the listing where Wine shows its links.
    const bool link = known && ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
                                ((flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0 && listedAsReparsePoint(path)));
    if (!known || link || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        error = known ? ERROR_DIRECTORY : GetLastError();
        reason = !known ? reasonOfError(error) : link ? "a symbolic link or junction" : "not a folder";
        CloseHandle(folder);
        return false;
    }
    handle = reinterpret_cast<std::intptr_t>(folder);
    identity.volume = information.dwVolumeSerialNumber;
    identity.file = static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
    return true;
}

}  // namespace

OutputFile::~OutputFile()
{
    discard();
}

void OutputFile::discard()
{
    if (m_handle != -1) CloseHandle(handleOf(m_handle));
    m_handle = -1;
    if (m_folder != nullptr) DeleteFileW(widePath(m_folder->pathOf(m_name)).c_str());
    m_folder = nullptr;
}

bool OutputFile::write(const char* data, std::size_t count, std::string& reason)
{
    while (count > 0) {
        const DWORD piece = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!WriteFile(handleOf(m_handle), data, piece, &written, nullptr) || written == 0) {
            reason = reasonOfError(written == 0 ? ERROR_DISK_FULL : GetLastError());
            return false;
        }
        data += written;
        count -= written;
    }
    return true;
}

bool OutputFile::commit(const std::string& name, std::string& reason)
{
    const HANDLE file = handleOf(m_handle);
    m_handle = -1;
    // A rename replaces a file or link at the name and never follows it.
    if (!CloseHandle(file) ||
        !MoveFileExW(widePath(m_folder->pathOf(m_name)).c_str(), widePath(m_folder->pathOf(name)).c_str(),
                     MOVEFILE_REPLACE_EXISTING)) {
        reason = reasonOfError(GetLastError());
        discard();
        return false;
    }
    m_folder = nullptr;
    return true;
}

OutputFolder::~OutputFolder()
{
    close();
}

OutputFolder::OutputFolder(OutputFolder&& other) noexcept
{
    *this = std::move(other);
}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept
{
    if (this != &other) {
        close();
        m_handle = other.m_handle;
        m_identity = other.m_identity;
        m_new = other.m_new;
        m_path = std::move(other.m_path);
        other.m_handle = -1;
    }
    return *this;
}

void OutputFolder::close()
{
    if (m_handle != -1) CloseHandle(handleOf(m_handle));
    m_handle = -1;
    m_new = false;
}

std::string OutputFolder::pathOf(const std::string& name) const
{
    const bool separated = !m_path.empty() && (m_path.back() == '\\' || m_path.back() == '/');
    return m_path + (separated ? "" : "\\") + name;
}

bool OutputFolder::openRoot(const std::string& path, std::string& reason)
{
    close();
    DWORD error = 0;
    if (!holdFolder(path, 0, m_handle, m_identity, error, reason)) return false;
    m_path = path;
    return true;
}

bool OutputFolder::openChild(const OutputFolder& parent, const std::string& name, bool make,
                             std::string& reason)
{
    close();
    const std::string path = parent.pathOf(name);
    DWORD error = 0;
    if (!holdFolder(path, FILE_FLAG_OPEN_REPARSE_POINT, m_handle, m_identity, error, reason)) {
        if (!make || error != ERROR_FILE_NOT_FOUND) return false;
        // Another worker may make it at the same time.
        const bool made = CreateDirectoryW(widePath(path).c_str(), nullptr) != FALSE;
        if (!made && GetLastError() != ERROR_ALREADY_EXISTS) {
            reason = reasonOfError(GetLastError());
            return false;
        }
        if (!holdFolder(path, FILE_FLAG_OPEN_REPARSE_POINT, m_handle, m_identity, error, reason))
            return false;
        m_new = made;
    }
    m_path = path;
    return true;
}

bool OutputFolder::create(const std::string& finalName, OutputFile& file, std::string& reason) const
{
    file.discard();
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < creationAttempts && error == ERROR_FILE_EXISTS; ++attempt) {
        std::uint64_t random = 0;
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&random), sizeof random,
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
            reason = "no random numbers from the system";
            return false;
        }
        const std::string name = temporaryOutputName(finalName, random);
        // CREATE_NEW with FILE_FLAG_OPEN_REPARSE_POINT: a link planted at
        // the name makes it fail instead of being followed.
        const HANDLE created =
            CreateFileW(widePath(pathOf(name)).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (created != INVALID_HANDLE_VALUE) {
            file.m_folder = this;
            file.m_handle = reinterpret_cast<std::intptr_t>(created);
            file.m_name = name;
            return true;
        }
        error = GetLastError();
    }
    reason = reasonOfError(error);
    return false;
}

bool OutputFolder::fileStamp(const std::string& name, std::int64_t& lastWrite, std::uint64_t& size) const
{
    const HANDLE file =
        CreateFileW(widePath(pathOf(name)).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(file, &information) != FALSE;
    CloseHandle(file);
    if (!known ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        return false;
    lastWrite = timeValue(information.ftLastWriteTime);
    size = static_cast<std::uint64_t>(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
    return true;
}

bool OutputFolder::remove(const std::string& name) const
{
    return DeleteFileW(widePath(pathOf(name)).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}
