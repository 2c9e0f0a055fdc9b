#include "host/posix/SystemErrors.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

std::string reasonOfErrno(int error)
{
    switch (error) {
    case ENOENT: return "no such folder";
    case EACCES:
    case EPERM: return "access denied";
    case ENOTDIR: return "not a folder";
    case ELOOP: return "a symbolic link";
    case EEXIST: return "a file has the name";
    case EISDIR: return "a folder has the name";
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case ENAMETOOLONG: return "the name is too long";
    case EMFILE:
    case ENFILE: return "too many open files";
    default: return std::strerror(error);
    }
}

bool isLinkAfter(int error, int at, const char* name)
{
    struct stat status;
    return (error == ELOOP || error == ENOTDIR) && fstatat(at, name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(status.st_mode);
}

std::int64_t lastWriteOf(const struct stat& status)
{
    constexpr std::int64_t secondsFrom1601To1970 = 11644473600;
    return (static_cast<std::int64_t>(status.st_mtim.tv_sec) + secondsFrom1601To1970) * 10000000 +
           status.st_mtim.tv_nsec / 100;
}
