#include "host/OutputFolder.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix/SystemErrors.h"

namespace {

// Tries with fresh names when a name is taken (by chance or by someone).
constexpr int creationAttempts = 8;

// Runs act(name) under fresh unpredictable names until one is free; false
// with errno set when none is.
template <typename Act>
bool underFreshName(const std::string& finalName, std::string& name, Act act)
{
    for (int attempt = 0; attempt < creationAttempts; ++attempt) {
        std::uint64_t random = 0;
        if (getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return false;
        name = temporaryOutputName(finalName, random);
        if (act(name)) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// Files without a name until they are complete (O_TMPFILE) are put in place
// by their descriptor, or through the process's own view of its descriptors
// where linking a descriptor needs a privilege.
bool namelessFilesWork()
{
    static const bool work = access("/proc/self/fd", X_OK) == 0;
    return work;
}

}  // namespace

OutputFile::~OutputFile()
{
    discard();
}

void OutputFile::discard()
{
    // A file without a name goes with its descriptor.
    if (m_handle >= 0) close(static_cast<int>(m_handle));
    m_handle = -1;
    if (m_folder != nullptr && !m_name.empty())
        unlinkat(static_cast<int>(m_folder->m_handle), m_name.c_str(), 0);
    m_folder = nullptr;
    m_name.clear();
}

bool OutputFile::write(const char* data, std::size_t count, std::string& reason)
{
    while (count > 0) {
        const ssize_t written = ::write(static_cast<int>(m_handle), data, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            reason = reasonOfErrno(written < 0 ? errno : ENOSPC);
            return false;
        }
        data += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool OutputFile::commit(const std::string& name, std::string& reason)
{
    const int fd = static_cast<int>(m_handle);
    const int folder = static_cast<int>(m_folder->m_handle);
    bool done = false;
    if (m_name.empty()) {
        // Linked into place; a name taken already (an earlier output, a
        // link) is replaced by a rename from a fresh name, never followed.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        auto linkAs = [&](const std::string& at) {
            // By the descriptor itself where the system lets us (it spares
            // a walk through /proc), else through its name there.
            if (linkat(fd, "", folder, at.c_str(), AT_EMPTY_PATH) == 0) return true;
            if (errno != ENOENT && errno != EPERM) return false;
            return linkat(AT_FDCWD, self.c_str(), folder, at.c_str(), AT_SYMLINK_FOLLOW) == 0;
        };
        done = linkAs(name);
        if (!done && errno == EEXIST && underFreshName(name, m_name, linkAs))
            done = renameat(folder, m_name.c_str(), folder, name.c_str()) == 0;
        if (done) m_name.clear();
        done = done && close(fd) == 0;
    } else {
        // A file system that writes late may say only at the close that it could not.
        done = close(fd) == 0 && renameat(folder, m_name.c_str(), folder, name.c_str()) == 0;
    }
    m_handle = -1;
    if (!done) {
        reason = reasonOfErrno(errno);
        discard();
        return false;
    }
    m_folder = nullptr;
    m_name.clear();
    return true;
}

bool OutputFolder::makeFolder(const OutputFolder& parent, const std::string& name, std::string& reason)
{
    // mkdirat never follows a link at the name: it fails with EEXIST, and
    // the open after it refuses the link.
    if (mkdirat(static_cast<int>(parent.m_handle), name.c_str(), 0777) == 0) return true;
    reason = errno == EEXIST ? std::string() : reasonOfErrno(errno);
    return false;
}

bool OutputFolder::create(const std::string& finalName, OutputFile& file, std::string& reason) const
{
    file.discard();
    const int folder = static_cast<int>(m_handle);
    // Where the file system has them, a file without a name until it is
    // complete: nothing to plant a link at, nothing left if the program is
    // killed.
    int fd = namelessFilesWork() && !namesEveryFile()
                 ? openat(folder, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666)
                 : -1;
    if (fd < 0 && !underFreshName(finalName, file.m_name, [&](const std::string& name) {
            fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            return fd >= 0;
        })) {
        reason = reasonOfErrno(errno);
        file.m_name.clear();
        return false;
    }
    file.m_folder = this;
    file.m_handle = fd;
    return true;
}

bool OutputFolder::fileStamp(const std::string& name, std::int64_t& lastWrite, std::uint64_t& size) const
{
    struct stat status;
    if (fstatat(static_cast<int>(m_handle), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode))
        return false;
    lastWrite = lastWriteOf(status);
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool OutputFolder::remove(const std::string& name) const
{
    return unlinkat(static_cast<int>(m_handle), name.c_str(), 0) == 0 || errno == ENOENT;
}
