// Attributes, deletion, the temporary folder and the version answer.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "FilesCommon.h"

// Answers Win32 queries and changes that work by name, without a handle. The W functions convert
// the name with posixPath, refuse an empty result, and then act on what stat or lstat reports; the
// A functions only widen the name and pass it on. Read-only has one meaning throughout, a missing
// owner write bit, so what SetFileAttributesW sets is what GetFileAttributesW reports and
// DeleteFileW obeys. The temporary folder comes from the environment and the version is a fixed
// answer.
DWORD GetFileAttributesW(LPCWSTR name)
{
    const std::string path = posix_files::posixPath(name);
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat file;
    if (stat(path.c_str(), &file) != 0) {
        posix_files::failFromErrno(errno, path);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISDIR(file.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if ((file.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

DWORD GetFileAttributesA(LPCSTR name)
{
    // The temporary string lives until the call returns, so the pointer stays valid throughout.
    return GetFileAttributesW(posix_files::widePath(name).c_str());
}

// Read-only is the owner's write bit; the other attributes have no POSIX form.
BOOL SetFileAttributesW(LPCWSTR name, DWORD attributes)
{
    const std::string path = posix_files::posixPath(name);
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    struct stat file;
    if (stat(path.c_str(), &file) != 0) return posix_files::failFromErrno(errno, path);
    // Drops the file type and keeps the permission and special bits. Making 0664 read-only gives
    // 0464: the bits for group and others stay as they were.
    mode_t mode = file.st_mode & 07777;
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~S_IWUSR) : (mode | S_IWUSR);
    if (chmod(path.c_str(), mode) != 0) return posix_files::failFromErrno(errno, path);
    return TRUE;
}

BOOL SetFileAttributesA(LPCSTR name, DWORD attributes)
{
    return SetFileAttributesW(posix_files::widePath(name).c_str(), attributes);
}

// As on Windows: folders and read-only files are not deleted, nor files that
// a handle holds open (no handle here shares deletion).
BOOL DeleteFileW(LPCWSTR name)
{
    const std::string path = posix_files::posixPath(name);
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    struct stat file;
    // lstat, because unlink removes a symbolic link and not its target; the checks below then
    // concern the link itself.
    if (lstat(path.c_str(), &file) != 0) return posix_files::failFromErrno(errno, path);
    // The read-only test is needed because unlink asks for write permission on the folder, not on
    // the file.
    if (S_ISDIR(file.st_mode) || (S_ISREG(file.st_mode) && (file.st_mode & S_IWUSR) == 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (posix_files::isOpenInProcess(file)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (unlink(path.c_str()) != 0) return posix_files::failFromErrno(errno, path);
    return TRUE;
}

BOOL DeleteFileA(LPCSTR name)
{
    return DeleteFileW(posix_files::widePath(name).c_str());
}

DWORD GetTempPathA(DWORD size, LPSTR buffer)
{
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || *folder == 0) folder = "/tmp/";
    std::string path = folder;
    // path has at least one character, since an empty TMPDIR was replaced above, so back() is
    // valid.
    if (path.back() != '/') path += '/';
    const DWORD length = static_cast<DWORD>(path.size());
    // Too small a buffer gets the size needed, terminator included; success gives the length
    // without it. For "/tmp/" a size of 5 returns 6 and writes nothing, while a size of 6 returns
    // 5.
    if (buffer == nullptr || size <= length) return length + 1;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return length;
}

BOOL GetVersionExA(LPOSVERSIONINFOA information)
{
    // The caller must fill in dwOSVersionInfoSize first; any size but that of OSVERSIONINFOA, a
    // larger one included, is refused.
    if (information == nullptr || information->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    information->dwMajorVersion = 10;
    information->dwMinorVersion = 0;
    information->dwBuildNumber = 19045;
    information->dwPlatformId = VER_PLATFORM_WIN32_NT;
    information->szCSDVersion[0] = 0;
    return TRUE;
}
