#include "host/FolderHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix/SystemErrors.h"

std::string FolderHandle::pathOf(const std::string& name) const
{
    return !m_path.empty() && m_path.back() == '/' ? m_path + name : m_path + "/" + name;
}

void FolderHandle::close()
{
    if (m_handle >= 0) ::close(static_cast<int>(m_handle));
    m_handle = -1;
}

FolderHandle::Opening FolderHandle::open(const FolderHandle* parent, const std::string& name, bool noFollow,
                                         bool, std::string& reason)
{
    close();
    const int at = parent != nullptr ? static_cast<int>(parent->m_handle) : AT_FDCWD;
    // O_NOFOLLOW: a link at the name fails instead of being entered.
    const int fd = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        if (noFollow && isLinkAfter(error, at, name.c_str())) {
            reason = "a symbolic link";
            return Opening::link;
        }
        reason = reasonOfErrno(error);
        return error == ENOENT ? Opening::missing : error == ENOTDIR ? Opening::notFolder : Opening::failed;
    }
    m_handle = fd;
    m_identity.volume = static_cast<std::uint64_t>(status.st_dev);
    m_identity.file = static_cast<std::uint64_t>(status.st_ino);
    m_path = parent != nullptr ? parent->pathOf(name) : name;
    return Opening::opened;
}
