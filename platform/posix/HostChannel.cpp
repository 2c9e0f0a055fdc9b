// The filter host's side on Linux: its end of the channel (RingChannel.h),
// the socket and the rings' memory on the descriptors its argument names;
// the parent-death signal, its own limits.
#include "platform/HostChannel.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "RingChannel.h"
#include "SanitizedBuild.h"

struct DHostChannelState {
    DRingChannel channel;
};

namespace {

const char channelPrefix[] = "--channel=";
pid_t expectedParent = 0;

// A descriptor number of the argument, up to the character that follows it.
bool descriptorAt(const char*& at, char follows, int& descriptor)
{
    char* end = nullptr;
    const long number = std::strtol(at, &end, 10);
    if (end == at || end == nullptr || *end != follows || number < 0 || number > 1024) return false;
    descriptor = static_cast<int>(number);
    at = end + 1;
    return true;
}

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
    delete m_state;
}

bool DHostChannel::open(const char* argument)
{
    if (argument == nullptr || std::strncmp(argument, channelPrefix, sizeof channelPrefix - 1) != 0)
        return false;
    const char* at = argument + sizeof channelPrefix - 1;
    int socket = -1, memory = -1;
    if (!descriptorAt(at, ',', socket) || !descriptorAt(at, 0, memory)) return false;
    int type = 0;
    socklen_t length = sizeof type;
    if (getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) return false;
    DHostChannelState* const state = new DHostChannelState;
    const bool adopted = state->channel.adopt(socket, memory);
    // The mapping stays without its descriptor.
    close(memory);
    if (!adopted) {
        delete state;
        return false;
    }
    delete m_state;
    m_state = state;
    return true;
}

bool DHostChannel::attach(std::uint64_t token)
{
    return m_state != nullptr && token == 0;
}

bool DHostChannel::read(void* buffer, std::size_t count)
{
    if (m_state == nullptr) return false;
    unsigned char* at = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        std::size_t got = 0;
        if (m_state->channel.read(at, count, -1, got) != DRingChannel::Result::done) return false;
        at += got;
        count -= got;
    }
    return true;
}

bool DHostChannel::write(const void* bytes, std::size_t count)
{
    return m_state != nullptr && m_state->channel.write(bytes, count, -1) == DRingChannel::Result::done;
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
