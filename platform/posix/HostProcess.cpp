// Filter hosts on Linux: posix_spawn with a channel of shared rings and a
// socket pair (RingChannel.h), the host's end of the socket as descriptor 3
// and the rings' memory as 4, nothing else inherited but standard error.
#include "platform/HostProcess.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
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

extern char** environ;

struct DHostProcessState {
    pid_t pid = -1;
    DRingChannel channel;
    bool reaped = false;
    bool statusKnown = false;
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

const NamedSignal signalNames[] = {
    {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
    {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
    {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
    {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGXCPU, "SIGXCPU"},
    {SIGXFSZ, "SIGXFSZ"}, {SIGSYS, "SIGSYS"},
};

// True once it has ended and been reaped.
bool reap(DHostProcessState& state, bool wait)
{
    if (state.reaped) return true;
    int status = 0;
    pid_t got;
    do {
        got = waitpid(state.pid, &status, wait ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == 0) return false;
    state.reaped = true;
    // ECHILD: someone else reaped it (an engine that ignores SIGCHLD).
    state.statusKnown = got == state.pid;
    state.status = status;
    return true;
}

}  // namespace

DHostProcess::~DHostProcess()
{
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
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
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
    return true;
}

std::uint64_t DHostProcess::channelToken() const
{
    return 0;
}

DHostProcess::WriteResult DHostProcess::write(const void* bytes, std::size_t count)
{
    if (m_state == nullptr) return WriteResult::ended;
    switch (m_state->channel.write(bytes, count)) {
    case DRingChannel::Result::done: return WriteResult::written;
    case DRingChannel::Result::broken: return WriteResult::broken;
    default: return WriteResult::ended;
    }
}

DHostProcess::ReadResult DHostProcess::read(void* buffer, std::size_t capacity, std::uint32_t timeoutMs,
                                            std::size_t& received)
{
    received = 0;
    if (m_state == nullptr) return ReadResult::ended;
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
    if (graceMs > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
        auto pause = std::chrono::microseconds(50);
        while (!reap(*m_state, false) && std::chrono::steady_clock::now() < deadline) {
            usleep(static_cast<useconds_t>(pause.count()));
            if (pause < std::chrono::milliseconds(5)) pause *= 2;
        }
    }
    if (!m_state->reaped) {
        kill(m_state->pid, SIGKILL);
        reap(*m_state, true);
    }
}

std::string DHostProcess::describeEnd() const
{
    if (m_state == nullptr || !m_state->reaped || !m_state->statusKnown) return "an unknown status";
    const int status = m_state->status;
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (!WIFSIGNALED(status)) return "an unknown status";
    for (const NamedSignal& named : signalNames) {
        if (named.number == WTERMSIG(status)) return std::string("signal ") + named.name;
    }
    return "signal " + std::to_string(WTERMSIG(status));
}

std::string filterHostBesideLibrary()
{
    // The file this code was loaded from: the library, or the program it is linked into.
    Dl_info found;
    std::string file;
    if (dladdr(reinterpret_cast<void*>(&filterHostBesideLibrary), &found) != 0 &&
        found.dli_fname != nullptr) {
        char* resolved = realpath(found.dli_fname, nullptr);
        if (resolved != nullptr) {
            file = resolved;
            std::free(resolved);
        }
    }
    if (file.empty()) {
        char self[4096];
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (length > 0) file.assign(self, static_cast<std::size_t>(length));
    }
    const std::size_t slash = file.rfind('/');
    return (slash != std::string::npos ? file.substr(0, slash + 1) : std::string()) + "osvfilterhost";
}
