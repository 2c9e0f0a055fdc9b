// The filter host's side on Linux: its end of the socket pair on the
// descriptor its argument names, the parent-death signal, its own limits.
#include "platform/HostChannel.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "SendAll.h"

struct DHostChannelState {
    int descriptor = -1;
    // What came beyond the bytes asked for: a request's header and payload
    // mostly arrive together, and one receive takes both.
    char ahead[4096];
    std::size_t aheadStart = 0;
    std::size_t aheadEnd = 0;
};

namespace {

const char channelPrefix[] = "--channel=";
pid_t expectedParent = 0;

// The parent-death signal also comes when the thread that started this
// host ends while the engine goes on (Linux ties it to the thread, and
// pooled hosts outlive the threads that started them). Then the parent is
// still the engine's process, and the host stays; anything else ends it.
void onParentSignal(int signal, siginfo_t* info, void*)
{
    if (info->si_code == SI_USER && info->si_pid == expectedParent && getppid() == expectedParent) return;
    ::signal(signal, SIG_DFL);
    raise(signal);
}

}  // namespace

DHostChannel::~DHostChannel()
{
    if (m_state != nullptr && m_state->descriptor >= 0) close(m_state->descriptor);
    delete m_state;
}

bool DHostChannel::open(const char* argument)
{
    if (argument == nullptr || std::strncmp(argument, channelPrefix, sizeof channelPrefix - 1) != 0)
        return false;
    char* end = nullptr;
    const long descriptor = std::strtol(argument + sizeof channelPrefix - 1, &end, 10);
    if (end == nullptr || *end != 0 || descriptor < 0 || descriptor > 1024) return false;
    int type = 0;
    socklen_t length = sizeof type;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_TYPE, &type, &length) != 0 ||
        type != SOCK_STREAM)
        return false;
    delete m_state;
    m_state = new DHostChannelState;
    m_state->descriptor = static_cast<int>(descriptor);
    return true;
}

bool DHostChannel::attach(std::uint64_t token)
{
    return m_state != nullptr && token == 0;
}

bool DHostChannel::read(void* buffer, std::size_t count)
{
    if (m_state == nullptr) return false;
    DHostChannelState& state = *m_state;
    char* at = static_cast<char*>(buffer);
    while (count > 0) {
        if (state.aheadStart < state.aheadEnd) {
            const std::size_t held = state.aheadEnd - state.aheadStart;
            const std::size_t taken = held < count ? held : count;
            std::memcpy(at, state.ahead + state.aheadStart, taken);
            state.aheadStart += taken;
            at += taken;
            count -= taken;
            continue;
        }
        // Large reads go straight to the caller; small ones fill the buffer.
        const bool direct = count >= sizeof state.ahead;
        char* const into = direct ? at : state.ahead;
        const std::size_t room = direct ? count : sizeof state.ahead;
        ssize_t got = receiveSoon(state.descriptor, into, room);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) got = ::read(state.descriptor, into, room);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        if (direct) {
            at += got;
            count -= static_cast<std::size_t>(got);
        } else {
            state.aheadStart = 0;
            state.aheadEnd = static_cast<std::size_t>(got);
        }
    }
    return true;
}

bool DHostChannel::write(const void* bytes, std::size_t count)
{
    return m_state != nullptr && sendAll(m_state->descriptor, bytes, count);
}

bool endWithParent(std::uint32_t parentId)
{
    expectedParent = static_cast<pid_t>(parentId);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = &onParentSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have ended before the signal was asked for.
    return getppid() == expectedParent;
}

std::uint64_t peakMemoryBytes()
{
    // The peak resident set is the process's for either form; the thread's
    // form spares the kernel adding up the times of every thread.
    rusage usage;
    if (getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OSV_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define OSV_SANITIZED_BUILD 1
#endif
#endif

void limitOwnMemory(std::uint64_t bytes)
{
#ifdef OSV_SANITIZED_BUILD
    // The sanitizers' shadow memory is terabytes of address space: any
    // limit would stop the host at its start. The host's own measure of
    // its memory still applies.
    (void)bytes;
#else
    if (bytes == 0) return;
    rlimit limit;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    limit.rlim_max = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_AS, &limit);
#endif
}
