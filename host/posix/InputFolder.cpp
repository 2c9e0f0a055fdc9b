#include "host/InputFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix/SystemErrors.h"

bool InputFolder::list(std::vector<FolderEntry>& entries, bool stamps, std::string& reason) const
{
    entries.clear();
    // A descriptor of its own: its reading position is not shared.
    const int fd = openat(static_cast<int>(m_handle), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const folder = fd >= 0 ? fdopendir(fd) : nullptr;
    if (folder == nullptr) {
        reason = reasonOfErrno(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    errno = 0;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        FolderEntry found;
        found.name = name;
        // The listing's type spares a look at each entry where the file
        // system gives it.
        const bool typed = entry->d_type != DT_UNKNOWN;
        found.kind = entry->d_type == DT_DIR   ? EntryKind::folder
                     : entry->d_type == DT_REG ? EntryKind::file
                                               : EntryKind::other;
        struct stat status;
        if (!typed || (stamps && found.kind == EntryKind::file)) {
            if (fstatat(static_cast<int>(m_handle), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                found.kind = EntryKind::unreadable;
                found.reason = reasonOfErrno(errno);
            } else {
                found.kind = S_ISREG(status.st_mode)   ? EntryKind::file
                             : S_ISDIR(status.st_mode) ? EntryKind::folder
                                                       : EntryKind::other;
                found.size = static_cast<std::uint64_t>(status.st_size);
                found.lastWrite = lastWriteOf(status);
            }
        }
        entries.push_back(std::move(found));
        errno = 0;
    }
    const int error = errno;
    closedir(folder);
    if (error != 0) {
        reason = reasonOfErrno(error);
        return false;
    }
    return true;
}
