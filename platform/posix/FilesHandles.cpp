// File handles: a table of open descriptors with the access and share mode
// each was opened with, so that access checks and share modes act as on
// Windows. Handle values are never reused, so a stale handle stays invalid.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>

#include "FilesCommon.h"

namespace {

// Runs the Win32 handle calls on POSIX descriptors. CreateFileW opens a path, checks it against
// the handles already held and enters it in one table. The read, write, seek and time calls then
// fetch a copy of that entry through lookup, compare its access with what they need and make the
// matching system call on its descriptor. CloseHandle takes the entry out again. GetStdHandle
// enters descriptors 0 to 2 under fixed values when they are first asked for. tableLock guards the
// table and lastHandle, and is not held during reads or writes.
struct OpenFile {
    int fd;
    DWORD access;
    DWORD share;
    dev_t device;
    ino_t inode;
};

// The access bits that take part in share checks. A handle opened with neither of them blocks no
// other open and is blocked by none.
constexpr DWORD dataAccess = GENERIC_READ | GENERIC_WRITE;

// Not recursive: code holding it must not call lookup, isOpenInProcess or CloseHandle, which lock
// it themselves.
std::mutex tableLock;
// Made on first use and never destroyed: static objects may open files
// before this file's statics are built and close them after. It lives in
// the library's own storage, not on the heap, so that unloading the
// library leaves nothing behind once every file is closed.
using FileTable = std::map<std::uintptr_t, OpenFile>;
// Hands out the live table, so a caller keeps tableLock for as long as it uses the reference or an
// iterator into it.
std::map<std::uintptr_t, OpenFile>& openFiles()
{
    alignas(FileTable) static unsigned char storage[sizeof(FileTable)];
    static FileTable* files = new (storage) FileTable;
    return *files;
}
// The value last given out. CreateFileW adds 4 before use, so its first handles are 0x1004 and
// 0x1008.
std::uintptr_t lastHandle = 0x1000;

// A copy of the handle's entry; false (ERROR_INVALID_HANDLE) when there is none.
bool lookup(HANDLE handle, OpenFile& out)
{
    std::lock_guard<std::mutex> guard(tableLock);
    const auto entry = openFiles().find(reinterpret_cast<std::uintptr_t>(handle));
    if (entry == openFiles().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // Copied because a reference could dangle as soon as the lock is dropped and another thread's
    // CloseHandle erases the entry.
    out = entry->second;
    return true;
}

bool sameFile(const OpenFile& held, const struct stat& file)
{
    // An inode number is unique only within its device, so both must match. Two hard links to one
    // file compare as the same file.
    return held.device == file.st_dev && held.inode == file.st_ino;
}

// Windows rules: only handles with data access take part; each side must
// let the other do what it asks for.
bool conflicts(const OpenFile& held, DWORD access, DWORD share)
{
    if ((access & dataAccess) == 0 || (held.access & dataAccess) == 0) return false;
    // The first two tests ask whether the held handle lets the new one in, the last two the
    // reverse. If a reader holds the file with FILE_SHARE_READ alone, a second reader that shares
    // reading passes, while a writer fails on the second test whatever it shares itself.
    return ((access & GENERIC_READ) && !(held.share & FILE_SHARE_READ)) ||
           ((access & GENERIC_WRITE) && !(held.share & FILE_SHARE_WRITE)) ||
           ((held.access & GENERIC_READ) && !(share & FILE_SHARE_READ)) ||
           ((held.access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE));
}

// Common exit for a refused open. The error is worked out before the call, so close may change
// errno without harm; an fd of -1 means there is nothing to release.
HANDLE failOpen(int fd, DWORD error)
{
    if (fd >= 0) close(fd);
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// Opens path for the disposition; existed tells whether the file was there.
int openForDisposition(const std::string& path, int flags, mode_t createMode, DWORD disposition,
                       bool& existed)
{
    existed = true;
    if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) return open(path.c_str(), flags);
    if (disposition == CREATE_NEW) {
        existed = false;
        // O_EXCL: a symbolic link at the name counts as existing, never followed.
        return open(path.c_str(), flags | O_CREAT | O_EXCL, createMode);
    }
    // Created or opened: try both in turn, in case the file comes or goes.
    int fd = -1;
    // The exclusive create tells a new file from an old one, which a plain O_CREAT would not. If
    // the file vanishes between the two opens, the second gives ENOENT and the round starts again.
    // The limit matters for a dangling symbolic link, which gives EEXIST and then ENOENT each
    // time: after three rounds the result is -1 with errno still ENOENT.
    for (int round = 0; round < 3; ++round) {
        fd = open(path.c_str(), flags | O_CREAT | O_EXCL, createMode);
        if (fd >= 0 || errno != EEXIST) {
            existed = false;
            return fd;
        }
        fd = open(path.c_str(), flags);
        if (fd >= 0 || errno != ENOENT) return fd;
    }
    return fd;
}

// Every bit in needed must have been asked for at open. Callers run it after lookup succeeds, so a
// bad handle reports ERROR_INVALID_HANDLE rather than a denial.
BOOL checkedAccess(const OpenFile& file, DWORD needed)
{
    if ((file.access & needed) == needed) return TRUE;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

}  // namespace

namespace posix_files {

// Compares device and inode, not names, so a file opened through another path is found too.
// DeleteFileW relies on this to refuse files in use.
bool isOpenInProcess(const struct stat& file)
{
    std::lock_guard<std::mutex> guard(tableLock);
    for (const auto& entry : openFiles()) {
        if (sameFile(entry.second, file) && (entry.second.access & dataAccess) != 0) return true;
    }
    return false;
}

}  // namespace posix_files

HANDLE CreateFileW(LPCWSTR name, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE)
{
    if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING)
        return failOpen(-1, ERROR_INVALID_PARAMETER);
    const std::string path = posix_files::posixPath(name);
    if (path.empty()) return failOpen(-1, ERROR_PATH_NOT_FOUND);

    const bool reads = (desiredAccess & GENERIC_READ) != 0;
    const bool writes = (desiredAccess & GENERIC_WRITE) != 0;
    const bool truncates = creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING;
    // Emptying the file needs a writable descriptor whatever the handle may do.
    int flags = writes ? (reads ? O_RDWR : O_WRONLY) : (truncates ? O_RDWR : O_RDONLY);
    flags |= O_CLOEXEC | O_NOCTTY;
    const mode_t createMode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0400 : 0600;

    bool existed = false;
    const int fd = openForDisposition(path, flags, createMode, creationDisposition, existed);
    if (fd < 0) return failOpen(-1, posix_files::errorFromErrno(errno, path));

    struct stat file;
    if (fstat(fd, &file) != 0) return failOpen(fd, posix_files::errorFromErrno(errno, path));
    if (S_ISDIR(file.st_mode)) return failOpen(fd, ERROR_ACCESS_DENIED);
    if (existed && S_ISREG(file.st_mode) && (file.st_mode & S_IWUSR) == 0 && (writes || truncates))
        return failOpen(fd, ERROR_ACCESS_DENIED);

    HANDLE handle;
    {
        std::lock_guard<std::mutex> guard(tableLock);
        for (const auto& entry : openFiles()) {
            if (sameFile(entry.second, file) && conflicts(entry.second, desiredAccess, shareMode))
                return failOpen(fd, ERROR_SHARING_VIOLATION);
        }
        lastHandle += 4;
        openFiles()[lastHandle] = OpenFile{fd, desiredAccess, shareMode, file.st_dev, file.st_ino};
        handle = reinterpret_cast<HANDLE>(lastHandle);
    }
    // Only a file has a length to cut; a device (/dev/null, /dev/full) opens as it is.
    if (existed && truncates && S_ISREG(file.st_mode) && ftruncate(fd, 0) != 0) {
        const DWORD error = posix_files::errorFromErrno(errno, path);
        CloseHandle(handle);
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    if (flagsAndAttributes & FILE_FLAG_RANDOM_ACCESS) posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    // Only the name of the file just opened: another file put there since
    // stays. A name that cannot go would outlive the process: no handle then.
    struct stat named;
    if ((flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) && lstat(path.c_str(), &named) == 0 &&
        named.st_dev == file.st_dev && named.st_ino == file.st_ino && unlink(path.c_str()) != 0) {
        const DWORD error = posix_files::errorFromErrno(errno, path);
        CloseHandle(handle);
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    const bool keptExisting =
        existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
    SetLastError(keptExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE CreateFileA(LPCSTR name, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile)
{
    // A null name becomes an empty string, which CreateFileW refuses with ERROR_PATH_NOT_FOUND.
    const std::u16string wide = posix_files::widePath(name);
    return CreateFileW(wide.c_str(), desiredAccess, shareMode, security, creationDisposition,
                       flagsAndAttributes, templateFile);
}

BOOL ReadFile(HANDLE handle, void* buffer, DWORD count, DWORD* bytesRead, LPOVERLAPPED overlapped)
{
    if (bytesRead != nullptr) *bytesRead = 0;
    OpenFile file;
    if (!lookup(handle, file) || !checkedAccess(file, GENERIC_READ)) return FALSE;
    if (overlapped != nullptr || (buffer == nullptr && count > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD done = 0;
    // read may return less than asked for, from a pipe for example, so it is repeated until count
    // is reached or the input ends. End of file is a success with a smaller *bytesRead, possibly
    // 0. After an error *bytesRead holds what had arrived before it.
    while (done < count) {
        const ssize_t n = read(file.fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (bytesRead != nullptr) *bytesRead = done;
            return posix_files::failFromErrno(errno, std::string());
        }
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    if (bytesRead != nullptr) *bytesRead = done;
    return TRUE;
}

BOOL WriteFile(HANDLE handle, const void* data, DWORD count, DWORD* bytesWritten, LPOVERLAPPED overlapped)
{
    if (bytesWritten != nullptr) *bytesWritten = 0;
    OpenFile file;
    if (!lookup(handle, file) || !checkedAccess(file, GENERIC_WRITE)) return FALSE;
    if (overlapped != nullptr || (data == nullptr && count > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD done = 0;
    while (done < count) {
        const ssize_t n = write(file.fd, static_cast<const char*>(data) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 sets no errno and would loop for ever, so it is reported as a
        // full disk.
        if (n <= 0) {
            if (bytesWritten != nullptr) *bytesWritten = done;
            return posix_files::failFromErrno(n < 0 ? errno : ENOSPC, std::string());
        }
        done += static_cast<DWORD>(n);
    }
    if (bytesWritten != nullptr) *bytesWritten = done;
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distanceLow, LONG* distanceHigh, DWORD moveMethod)
{
    OpenFile file;
    if (!lookup(handle, file)) return INVALID_SET_FILE_POINTER;
    // LONG is wider than on Windows here: only its low 32 bits count.
    const std::uint32_t low = static_cast<std::uint32_t>(distanceLow);
    // With distanceHigh the two halves form one 64-bit offset: high 1 and low 0 give 4294967296.
    // Without it the low half is signed, so 0xFFFFFFFF means -1 and is refused below as a negative
    // seek.
    const std::int64_t target =
        distanceHigh != nullptr
            ? static_cast<std::int64_t>((static_cast<std::uint64_t>(*distanceHigh) << 32) | low)
            : static_cast<std::int64_t>(static_cast<std::int32_t>(low));
    // Only absolute positions are supported; other move methods fail and leave the position
    // unchanged.
    if (moveMethod != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    if (lseek(file.fd, target, SEEK_SET) < 0) {
        posix_files::failFromErrno(errno, std::string());
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(target >> 32);
    const DWORD result = static_cast<DWORD>(target);
    // Offset 4294967295 has the same low half as the failure value. Clearing the last error lets a
    // caller tell the two apart.
    if (result == INVALID_SET_FILE_POINTER) SetLastError(ERROR_SUCCESS);
    return result;
}

BOOL SetEndOfFile(HANDLE handle)
{
    OpenFile file;
    if (!lookup(handle, file) || !checkedAccess(file, GENERIC_WRITE)) return FALSE;
    // The cut falls at the descriptor's current position, which reads, writes and SetFilePointer
    // all move. A position past the end makes the file longer, filled with zero bytes.
    const off_t position = lseek(file.fd, 0, SEEK_CUR);
    if (position < 0 || ftruncate(file.fd, position) != 0)
        return posix_files::failFromErrno(errno, std::string());
    return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
    int fd;
    {
        std::lock_guard<std::mutex> guard(tableLock);
        const auto entry = openFiles().find(reinterpret_cast<std::uintptr_t>(handle));
        if (entry == openFiles().end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        fd = entry->second.fd;
        // Erased before close, so the handle is invalid from here on even if close reports an
        // error.
        openFiles().erase(entry);
    }
    // Linux has released the descriptor even when close returns EINTR, so that counts as success;
    // a retry could close a descriptor another thread has just opened.
    if (close(fd) != 0 && errno != EINTR) return posix_files::failFromErrno(errno, std::string());
    return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE handle, BY_HANDLE_FILE_INFORMATION* information)
{
    OpenFile file;
    if (!lookup(handle, file)) return FALSE;
    if (information == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct statx status;
    // The empty path with AT_EMPTY_PATH asks about the descriptor itself. statx is used rather
    // than fstat because it can report a birth time.
    if (statx(file.fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        return posix_files::failFromErrno(errno, std::string());
    const auto timeOf = [](const struct statx_timestamp& stamp) {
        struct timespec time;
        time.tv_sec = static_cast<time_t>(stamp.tv_sec);
        time.tv_nsec = static_cast<long>(stamp.tv_nsec);
        return posix_files::fileTimeFrom(time);
    };
    DWORD attributes = 0;
    if (S_ISDIR(status.stx_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if ((status.stx_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    // FILE_ATTRIBUTE_NORMAL stands alone: it is given only when no other attribute applies.
    information->dwFileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    // Without a birth time the last change of the data stands in for it.
    information->ftCreationTime =
        timeOf((status.stx_mask & STATX_BTIME) ? status.stx_btime : status.stx_mtime);
    information->ftLastAccessTime = timeOf(status.stx_atime);
    information->ftLastWriteTime = timeOf(status.stx_mtime);
    information->dwVolumeSerialNumber = static_cast<DWORD>(status.stx_dev_major << 20 | status.stx_dev_minor);
    information->nFileSizeHigh = static_cast<DWORD>(status.stx_size >> 32);
    information->nFileSizeLow = static_cast<DWORD>(status.stx_size);
    information->nNumberOfLinks = status.stx_nlink;
    information->nFileIndexHigh = static_cast<DWORD>(status.stx_ino >> 32);
    information->nFileIndexLow = static_cast<DWORD>(status.stx_ino);
    return TRUE;
}

// The creation time is ignored, as POSIX offers no call to set it.
BOOL SetFileTime(HANDLE handle, const FILETIME*, const FILETIME* lastAccessTime,
                 const FILETIME* lastWriteTime)
{
    OpenFile file;
    if (!lookup(handle, file) || !checkedAccess(file, GENERIC_WRITE)) return FALSE;
    // A zero FILETIME leaves the time alone, as a null one does.
    const auto chosen = [](const FILETIME* time) {
        struct timespec out;
        if (time == nullptr || (time->dwLowDateTime == 0 && time->dwHighDateTime == 0)) {
            out.tv_sec = 0;
            // futimens leaves a time with this marker unchanged and ignores its tv_sec.
            out.tv_nsec = UTIME_OMIT;
            return out;
        }
        return posix_files::timespecFrom(*time);
    };
    const struct timespec times[2] = {chosen(lastAccessTime), chosen(lastWriteTime)};
    if (futimens(file.fd, times) != 0) return posix_files::failFromErrno(errno, std::string());
    return TRUE;
}

HANDLE GetStdHandle(DWORD which)
{
    int fd;
    if (which == STD_INPUT_HANDLE) {
        fd = 0;
    } else if (which == STD_OUTPUT_HANDLE) {
        fd = 1;
    } else if (which == STD_ERROR_HANDLE) {
        fd = 2;
    } else {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_HANDLE_VALUE;
    }
    // Below the first handle CreateFileW hands out, so the two never meet.
    const std::uintptr_t value = 0x10 + 4 * static_cast<std::uintptr_t>(fd);
    std::lock_guard<std::mutex> guard(tableLock);
    if (openFiles().count(value) == 0) {
        struct stat file;
        // A closed descriptor gives a null handle, distinct from the INVALID_HANDLE_VALUE returned
        // for an unknown selector.
        if (fstat(fd, &file) != 0) return nullptr;
        const DWORD access = fd == 0 ? GENERIC_READ : GENERIC_WRITE;
        openFiles()[value] =
            OpenFile{fd, access, FILE_SHARE_READ | FILE_SHARE_WRITE, file.st_dev, file.st_ino};
    }
    return reinterpret_cast<HANDLE>(value);
}

BOOL GetConsoleMode(HANDLE handle, DWORD* mode)
{
    OpenFile file;
    if (!lookup(handle, file)) return FALSE;
    // Success therefore means the handle is a terminal; a file or a pipe fails.
    if (mode == nullptr || isatty(file.fd) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *mode = 0;
    return TRUE;
}
