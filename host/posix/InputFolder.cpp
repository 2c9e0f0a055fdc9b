#include "host/InputFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix/SystemErrors.h"

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

FolderIdentity identityOf(const struct stat& status)
{
    FolderIdentity identity;
    identity.volume = static_cast<std::uint64_t>(status.st_dev);
    identity.file = static_cast<std::uint64_t>(status.st_ino);
    return identity;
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
    if (m_handle >= 0) ::close(static_cast<int>(m_handle));
    m_handle = -1;
}

bool InputFolder::openRoot(const std::string& path, std::string& reason)
{
    close();
    const int fd = ::open(path.c_str(), folderFlags);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) {
        reason = reasonOfErrno(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    m_handle = fd;
    m_identity = identityOf(status);
    m_path = path;
    return true;
}

bool InputFolder::openChild(const InputFolder& parent, const std::string& name, std::string& reason)
{
    close();
    // O_NOFOLLOW: a link in the name's place fails (ELOOP) instead of being entered.
    const int at = static_cast<int>(parent.m_handle);
    const int fd = openat(at, name.c_str(), folderFlags | O_NOFOLLOW);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) {
        const int error = errno;
        reason = isLinkAfter(error, at, name.c_str()) ? std::string() : reasonOfErrno(error);
        if (fd >= 0) ::close(fd);
        return false;
    }
    m_handle = fd;
    m_identity = identityOf(status);
    m_path = parent.pathOf(name);
    return true;
}

std::string InputFolder::pathOf(const std::string& name) const
{
    return !m_path.empty() && m_path.back() == '/' ? m_path + name : m_path + "/" + name;
}

bool InputFolder::list(std::vector<FolderEntry>& entries, bool stamps, std::string& reason) const
{
    entries.clear();
    // A descriptor of its own: its reading position is not shared.
    const int fd = openat(static_cast<int>(m_handle), ".", folderFlags);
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
        found.kind = entry->d_type == DT_DIR ? EntryKind::folder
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
