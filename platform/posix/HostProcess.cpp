// Filter hosts on Linux: posix_spawn with a channel of shared rings and a
// socket pair (RingChannel.h), the host's end of the socket as descriptor 3
// and the rings' memory as 4, nothing else inherited but standard error;
// each host leads a process group of its own and is held by a pidfd.
#include "platform/HostProcess.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "PlatformSurface.h"
#include "RingChannel.h"

// Passed to posix_spawn, so the host runs with the engine's environment.
extern char** environ;

struct DHostProcessState {
    pid_t pid = -1;
    // The host itself, whatever becomes of its pid; -1 where the kernel
    // has no pidfds, and the pid is all there is.
    int pidfd = -1;
    DRingChannel channel;
    bool reaped = false;
    bool statusKnown = false;
    // How it ended: an exit code, or the signal that ended it.
    bool signalled = false;
    int status = 0;
};

namespace {

// The descriptors the host finds its end of the channel on.
constexpr int hostSocketDescriptor = 3;
constexpr int hostMemoryDescriptor = 4;

struct NamedSignal {
    int number;
    const char* name;
};

// The numbers of some signals differ between architectures, so they are matched by their
// constants. describeEnd gives a signal not listed here by number.
const NamedSignal signalNames[] = {
    {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
    {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
    {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
    {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGXCPU, "SIGXCPU"},
    {SIGXFSZ, "SIGXFSZ"}, {SIGSYS, "SIGSYS"},
};

// waitid's name for a pidfd (the C library's headers may lack it).
constexpr idtype_t byPidfd = static_cast<idtype_t>(3);

// The kernel's calls themselves: -1 with ENOSYS where it has none.
int openPidfd(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

void signalPidfd(int pidfd, int signal)
{
    syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0);
}

int waitForHost(DHostProcessState& state, siginfo_t& info, int options)
{
    std::memset(&info, 0, sizeof info);
    int result;
    do {
        result = state.pidfd >= 0 ? waitid(byPidfd, static_cast<id_t>(state.pidfd), &info, options)
                                  : waitid(P_PID, static_cast<id_t>(state.pid), &info, options);
    } while (result < 0 && errno == EINTR);
    return result;
}

// True once it has ended and been reaped.
bool reap(DHostProcessState& state, bool wait)
{
    if (state.reaped) return true;
    siginfo_t info;
    const int result = waitForHost(state, info, WEXITED | (wait ? 0 : WNOHANG));
    if (result == 0 && info.si_pid == 0) return false;
    state.reaped = true;
    // ECHILD: someone else reaped it (an engine that ignores SIGCHLD).
    state.statusKnown = result == 0;
    state.signalled = info.si_code != CLD_EXITED;
    state.status = info.si_status;
    return true;
}

// Whether the host is still this process's to reap, running or ended: until
// then its pid, and the id of the group it leads, are not anyone else's.
bool unreaped(DHostProcessState& state)
{
    if (state.reaped) return false;
    siginfo_t info;
    return waitForHost(state, info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// Waits up to graceMs for the host to end, leaving it unreaped.
void awaitEnd(DHostProcessState& state, std::uint32_t graceMs)
{
    if (state.pidfd >= 0) {
        // Readable once the process has ended.
        pollfd ending = {state.pidfd, POLLIN, 0};
        while (poll(&ending, 1, static_cast<int>(graceMs)) < 0 && errno == EINTR) {
        }
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    auto pause = std::chrono::microseconds(50);
    for (;;) {
        siginfo_t info;
        if (waitForHost(state, info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0) return;
        if (std::chrono::steady_clock::now() >= deadline) return;
        usleep(static_cast<useconds_t>(pause.count()));
        if (pause < std::chrono::milliseconds(5)) pause *= 2;
    }
}

// SIGKILL for the host and the processes it started, before it is reaped.
void killHost(DHostProcessState& state)
{
    if (!unreaped(state)) return;
    // The group holds what the filter started, unless a child called
    // setsid and left it: the host's sandbox bans new processes, which is
    // what stops those.
    kill(-state.pid, SIGKILL);
    if (state.pidfd >= 0) {
        signalPidfd(state.pidfd, SIGKILL);
    } else {
        kill(state.pid, SIGKILL);
    }
}

}  // namespace

DHostProcess::~DHostProcess()
{
    // No grace: a host still running is killed, and reaped so that no zombie stays behind.
    end(0);
    delete m_state;
}

bool DHostProcess::start(const char* program, std::uint64_t, bool, std::string& error)
{
    end(0);
    delete m_state;
    m_state = nullptr;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        error = std::string("no socket pair: ") + std::strerror(errno);
        return false;
    }
    // Above the descriptors the file actions write, so that dup2 makes a
    // copy without close-on-exec.
    const int hostEnd = fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
    close(ends[1]);
    if (hostEnd < 0) {
        close(ends[0]);
        error = std::string("no descriptor: ") + std::strerror(errno);
        return false;
    }
    DHostProcessState* const state = new DHostProcessState;
    int memory = -1;
    if (!state->channel.create(ends[0], memory, error)) {
        delete state;
        close(ends[0]);
        close(hostEnd);
        return false;
    }
    const int hostMemory = fcntl(memory, F_DUPFD_CLOEXEC, 10);
    close(memory);
    if (hostMemory < 0) {
        error = std::string("no descriptor: ") + std::strerror(errno);
        delete state;
        close(hostEnd);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, hostEnd, hostSocketDescriptor);
    posix_spawn_file_actions_adddup2(&actions, hostMemory, hostMemoryDescriptor);
    posix_spawn_file_actions_addclosefrom_np(&actions, hostMemoryDescriptor + 1);
    // Default dispositions and no blocked signals, whatever the engine's are.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    sigdelset(&signals, SIGKILL);
    sigdelset(&signals, SIGSTOP);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    // A group of its own: a terminal's Ctrl-C goes to the engine's group
    // alone, and the host's group can be ended as a whole.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::string channelArgument =
        "--channel=" + std::to_string(hostSocketDescriptor) + "," + std::to_string(hostMemoryDescriptor);
    char* const arguments[] = {const_cast<char*>(program), &channelArgument[0], nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program, &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(hostEnd);
    close(hostMemory);
    if (failed != 0) {
        delete state;
        error = std::string(program) + ": " + std::strerror(failed);
        return false;
    }
    m_state = state;
    m_state->pid = pid;
    // Unreaped, the child keeps its pid; an old kernel has no pidfds, or
    // cannot wait on them (5.3).
    m_state->pidfd = openPidfd(pid);
    siginfo_t info;
    if (m_state->pidfd >= 0 && waitForHost(*m_state, info, WEXITED | WNOHANG | WNOWAIT) != 0 &&
        errno == EINVAL) {
        close(m_state->pidfd);
        m_state->pidfd = -1;
    }
    return true;
}

std::uint64_t DHostProcess::channelToken() const
{
    // The one token that DHostChannel::attach accepts on Linux.
    return 0;
}

DHostProcess::WriteResult DHostProcess::write(const void* bytes, std::size_t count, std::uint32_t timeoutMs)
{
    if (m_state == nullptr) return WriteResult::ended;
    switch (m_state->channel.write(bytes, count, static_cast<int>(timeoutMs))) {
    case DRingChannel::Result::done: return WriteResult::written;
    case DRingChannel::Result::timedOut: return WriteResult::timedOut;
    case DRingChannel::Result::broken: return WriteResult::broken;
    default: return WriteResult::ended;
    }
}

DHostProcess::ReadResult DHostProcess::read(void* buffer, std::size_t capacity, std::uint32_t timeoutMs,
                                            std::size_t& received)
{
    received = 0;
    if (m_state == nullptr) return ReadResult::ended;
    // A timeout above the range of int turns negative, which the channel takes as no limit:
    // 0xFFFFFFFF becomes -1.
    switch (m_state->channel.read(buffer, capacity, static_cast<int>(timeoutMs), received)) {
    case DRingChannel::Result::done: return ReadResult::data;
    case DRingChannel::Result::timedOut: return ReadResult::timedOut;
    case DRingChannel::Result::broken: return ReadResult::broken;
    default: return ReadResult::ended;
    }
}

void DHostProcess::end(std::uint32_t graceMs)
{
    if (m_state == nullptr) return;
    m_state->channel.close();
    if (!m_state->reaped) {
        if (graceMs > 0) awaitEnd(*m_state, graceMs);
        killHost(*m_state);
        reap(*m_state, true);
    }
    if (m_state->pidfd >= 0) close(m_state->pidfd);
    m_state->pidfd = -1;
}

std::string DHostProcess::describeEnd() const
{
    if (m_state == nullptr || !m_state->reaped || !m_state->statusKnown) return "an unknown status";
    const int status = m_state->status;
    if (!m_state->signalled) return "exit code " + std::to_string(status);
    for (const NamedSignal& named : signalNames) {
        if (named.number == status) return std::string("signal ") + named.name;
    }
    return "signal " + std::to_string(status);
}

std::string filterHostBesideLibrary()
{
    // The file this code was loaded from: the library, or the program it is linked into.
    Dl_info found;
    std::string file;
    if (dladdr(reinterpret_cast<void*>(&filterHostBesideLibrary), &found) != 0 &&
        found.dli_fname != nullptr) {
        // Resolves symbolic links, so the host is looked for beside the real file and not beside a
        // link to it. The buffer comes from malloc and is freed here.
        char* resolved = realpath(found.dli_fname, nullptr);
        if (resolved != nullptr) {
            file = resolved;
            std::free(resolved);
        }
    }
    if (file.empty()) {
        char self[4096];
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        // readlink writes no terminating NUL, so the length decides where the path ends.
        if (length > 0) file.assign(self, static_cast<std::size_t>(length));
    }
    const std::size_t slash = file.rfind('/');
    // "/opt/a/lib.so" gives "/opt/a/osvfilterhost"; without any slash the bare name is left.
    // Whether the file exists is not checked here.
    return (slash != std::string::npos ? file.substr(0, slash + 1) : std::string()) + "osvfilterhost";
}
