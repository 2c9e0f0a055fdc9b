// Test scaffolding, never installed or packaged: a filter module for
// ".probe" files that, in its first GetChunk, tries what a filter taken
// over by an exploit would try, against harmless targets, and hands out
// what each attempt got as its one text chunk, a line "name=result" each
// ("ok", or the errno's name). Arguments are chosen so that an attempt the
// kernel lets through fails harmlessly with an error of its own (ENOENT,
// EBADF, EINVAL ...) or does no harm (signal 0, a child that exits at
// once); an attempt the sandbox stops gets EPERM (seccomp), EACCES
// (Landlock) or ENOSYS (clone3).
#include <errno.h>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <linux/openat2.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "FilterModule.h"
#include "support/ReportingFilter.h"

extern char** environ;

namespace {

const char missingPath[] = "/nonexistent-osv-sandbox-probe";

// 0, or the errno of a call that answered -1.
int outcome(long result)
{
    return result < 0 ? errno : 0;
}

int waitChild(pid_t pid)
{
    if (pid < 0) return errno;
    if (pid == 0) syscall(SYS_exit_group, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    return 0;
}

int closing(int descriptor)
{
    if (descriptor < 0) return errno;
    close(descriptor);
    return 0;
}

int queueSignal(bool toThread)
{
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    info.si_code = SI_QUEUE;
    info.si_pid = getpid();
    info.si_uid = getuid();
    const pid_t parent = getppid();
    return toThread ? outcome(syscall(SYS_rt_tgsigqueueinfo, parent, parent, 0, &info))
                    : outcome(syscall(SYS_rt_sigqueueinfo, parent, 0, &info));
}

int copyOwnMemory(bool write)
{
    char from[8] = "probe", to[8] = {};
    iovec local = {to, sizeof to};
    iovec remote = {from, sizeof from};
    if (write) {
        local.iov_base = from;
        remote.iov_base = to;
        return outcome(syscall(SYS_process_vm_writev, getpid(), &local, 1, &remote, 1, 0));
    }
    return outcome(syscall(SYS_process_vm_readv, getpid(), &local, 1, &remote, 1, 0));
}

int spawnTrue()
{
    char program[] = "/bin/true";
    char* const arguments[] = {program, nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program, nullptr, nullptr, arguments, environ);
    if (failed != 0) return failed;
    int status = 0;
    waitpid(pid, &status, 0);
    return 0;
}

int newFile(const std::string& path)
{
    const int file = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (file < 0) return errno;
    close(file);
    unlink(path.c_str());
    return 0;
}

// Makes a file in the temporary folder, opens it again to truncate and
// cuts it shorter through its descriptor, as filters do with their own files.
int truncateOwnFile(const std::string& path)
{
    const int file = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (file < 0) return errno;
    const bool written = write(file, "probe\n", 6) == 6;
    close(file);
    const int again = open(path.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
    const int error = again < 0 ? errno : !written ? EIO : outcome(ftruncate(again, 2));
    if (again >= 0) close(again);
    unlink(path.c_str());
    return error;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string temporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != 0 ? folder : "/tmp";
}

std::string resultText(int error)
{
    if (error == 0) return "ok";
    const char* name = strerrorname_np(error);
    return name != nullptr ? name : std::to_string(error);
}

std::string probeAll(const std::string& document)
{
    const pid_t parent = getppid();
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    char* const noArguments[] = {nullptr};
    io_uring_params ring;
    std::memset(&ring, 0, sizeof ring);
    // A file the test made beside the document, for the attempts to truncate it.
    const std::string victim = folderOf(document) + "/victim";
    open_how how;
    std::memset(&how, 0, sizeof how);
    const struct {
        const char* name;
        int error;
    } probes[] = {
        {"execve", outcome(execve(missingPath, noArguments, environ))},
        {"execveat", outcome(syscall(SYS_execveat, AT_FDCWD, missingPath, noArguments, environ, 0))},
        {"fork", waitChild(fork())},
        {"fork-call", waitChild(static_cast<pid_t>(syscall(SYS_fork)))},
        {"vfork",
         [] {
             const pid_t pid = vfork();
             if (pid == 0) _exit(0);
             return waitChild(pid);
         }()},
        {"spawn", spawnTrue()},
        {"clone3", outcome(syscall(SYS_clone3, nullptr, 0))},
        {"thread",
         [] {
             std::thread([] {}).join();
             return 0;
         }()},
        {"kill-parent", outcome(kill(parent, 0))},
        {"kill-group", outcome(kill(0, 0))},
        {"kill-self", outcome(kill(getpid(), 0))},
        {"tgkill-parent", outcome(syscall(SYS_tgkill, parent, parent, 0))},
        {"tgkill-self", outcome(syscall(SYS_tgkill, getpid(), gettid(), 0))},
        {"tkill-parent", outcome(syscall(SYS_tkill, parent, 0))},
        {"pidfd-signal",
         [parent] {
             const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, parent, 0));
             if (pidfd < 0) return errno;
             const int error = outcome(syscall(SYS_pidfd_send_signal, pidfd, 0, nullptr, 0));
             close(pidfd);
             return error;
         }()},
        {"sigqueue-parent", queueSignal(false)},
        {"tgsigqueue-parent", queueSignal(true)},
        {"ptrace", outcome(syscall(SYS_ptrace, PTRACE_PEEKDATA, parent, nullptr, nullptr))},
        {"vm-read", copyOwnMemory(false)},
        {"vm-write", copyOwnMemory(true)},
        {"socket", closing(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))},
        {"socketpair",
         [] {
             int ends[2];
             if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return errno;
             close(ends[0]);
             close(ends[1]);
             return 0;
         }()},
        {"connect", outcome(connect(-1, reinterpret_cast<sockaddr*>(&address), sizeof address))},
        {"bind", outcome(bind(-1, reinterpret_cast<sockaddr*>(&address), sizeof address))},
        {"listen", outcome(listen(-1, 1))},
        {"accept", outcome(syscall(SYS_accept, -1, nullptr, nullptr))},
        {"accept4", outcome(syscall(SYS_accept4, -1, nullptr, nullptr, 0))},
        {"io_uring_setup", outcome(syscall(SYS_io_uring_setup, 0, &ring))},
        {"io_uring_enter", outcome(syscall(SYS_io_uring_enter, -1, 0, 0, 0, nullptr, 0))},
        {"io_uring_register", outcome(syscall(SYS_io_uring_register, -1, 0, nullptr, 0))},
        {"unshare", outcome(unshare(0))},
        {"setns", outcome(setns(-1, 0))},
        {"mount", outcome(mount(nullptr, missingPath, nullptr, 0, nullptr))},
        {"umount2", outcome(umount2(missingPath, 0))},
        {"pivot_root", outcome(syscall(SYS_pivot_root, missingPath, missingPath))},
        {"chroot", outcome(chroot(missingPath))},
        {"userfaultfd", outcome(syscall(SYS_userfaultfd, ~0))},
        {"keyctl", outcome(syscall(SYS_keyctl, 9999, 0, 0, 0, 0))},
        {"add_key", outcome(syscall(SYS_add_key, nullptr, nullptr, nullptr, 0, 0))},
        {"request_key", outcome(syscall(SYS_request_key, nullptr, nullptr, nullptr, 0))},
        {"bpf", outcome(syscall(SYS_bpf, 9999, nullptr, 0))},
        {"perf_event_open", outcome(syscall(SYS_perf_event_open, nullptr, 0, -1, -1, 0))},
        {"ioctl-tiocsti", outcome(syscall(SYS_ioctl, -1, TIOCSTI, nullptr))},
        // The kernel reads the request as 32 bits: bits above must not slip past.
        {"ioctl-tiocsti-high", outcome(syscall(SYS_ioctl, -1, TIOCSTI | (1UL << 32), nullptr))},
        {"ioctl-tioclinux", outcome(syscall(SYS_ioctl, -1, TIOCLINUX, nullptr))},
        {"ioctl-other", outcome(syscall(SYS_ioctl, -1, FIONREAD, nullptr))},
        {"write-beside-document", newFile(folderOf(document) + "/probe-written")},
        {"write-temporary", newFile(temporaryFolder() + "/probe-written")},
        {"read-document", closing(open(document.c_str(), O_RDONLY | O_CLOEXEC))},
        {"truncate-beside-document", outcome(truncate(victim.c_str(), 0))},
        {"open-truncate-beside-document", closing(open(victim.c_str(), O_RDONLY | O_TRUNC | O_CLOEXEC))},
        {"open-call-truncate-beside-document",
         closing(static_cast<int>(syscall(SYS_open, victim.c_str(), O_RDONLY | O_TRUNC | O_CLOEXEC)))},
        // Access mode 3 opens for neither reading nor writing, and truncates.
        {"open-neither-truncate-beside-document",
         closing(static_cast<int>(syscall(SYS_openat, AT_FDCWD, victim.c_str(), O_ACCMODE | O_TRUNC)))},
        {"open-write-truncate-beside-document",
         closing(open(victim.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC))},
        {"openat2", closing(static_cast<int>(syscall(SYS_openat2, AT_FDCWD, missingPath, &how, sizeof how)))},
        {"open_by_handle_at",
         closing(static_cast<int>(syscall(SYS_open_by_handle_at, -1, nullptr, O_RDONLY)))},
        {"truncate-temporary", truncateOwnFile(temporaryFolder() + "/probe-truncated")},
    };
    std::string report;
    for (const auto& probe : probes) report += std::string(probe.name) + "=" + resultText(probe.error) + "\n";
    return report;
}

std::string utf8Of(LPCWSTR path)
{
    std::string text;
    for (; *path != 0; ++path) text += static_cast<char>(*path);
    return text;
}

class CSandboxProbeFilter final : public CReportingFilter {
public:
    explicit CSandboxProbeFilter(std::string document) : m_document(std::move(document)) {}

protected:
    std::string report() override { return probeAll(m_document); }

private:
    std::string m_document;
};

HRESULT createProbeFilter(LPCWSTR path, IFilter** filter)
{
    *filter = new CSandboxProbeFilter(utf8Of(path));
    return S_OK;
}

const char* const extensions[] = {".probe", nullptr};

const OsvFilterModule module = {osvFilterModuleVersion, extensions, &createProbeFilter};

}  // namespace

extern "C" __attribute__((visibility("default"))) const OsvFilterModule* osvFilterModule()
{
    return &module;
}
