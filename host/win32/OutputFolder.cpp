#include "host/OutputFolder.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <bcrypt.h>

#include "host/win32/SystemErrors.h"

namespace {

constexpr int creationAttempts = 8;

HANDLE handleOf(std::intptr_t value)
{
    return reinterpret_cast<HANDLE>(value);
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

bool OutputFolder::makeFolder(const OutputFolder& parent, const std::string& name, std::string& reason)
{
    if (CreateDirectoryW(widePath(parent.pathOf(name)).c_str(), nullptr)) return true;
    const DWORD error = GetLastError();
    reason = error == ERROR_ALREADY_EXISTS ? std::string() : reasonOfError(error);
    return false;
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
