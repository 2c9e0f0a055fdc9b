#include "RingChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

namespace {

using Clock = std::chrono::steady_clock;

// The library's requests are small; the host's answers come in batches of
// 64 KiB, a few of which may be on their way.
constexpr std::size_t controlBytes = 4096;
constexpr std::size_t toHostBytes = 64 * 1024;
constexpr std::size_t toLibraryBytes = 256 * 1024;
constexpr std::size_t mappingBytes = controlBytes + toHostBytes + toLibraryBytes;
static_assert(2 * sizeof(DRingControl) <= controlBytes, "the ring controls fit their page");

// How long a side looks for the peer before it sleeps: the peer mostly
// answers within some tens of microseconds, and waking a thread that slept
// costs as much again (more on a virtual machine).
constexpr auto spinTime = std::chrono::microseconds(50);
// Looks between reading the clock and leaving the core to others, which
// matters when cores are few.
constexpr unsigned looksPerYield = 32;

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    // Rounded up, so that a wait does not end just before its deadline.
    return left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
}

// Spins for a short while until attempt gives other than none.
template <typename Attempt>
DSharedRing::Step spinFor(Attempt attempt)
{
    const Clock::time_point until = Clock::now() + spinTime;
    for (unsigned looks = 1;; ++looks) {
        relax();
        const DSharedRing::Step step = attempt();
        if (step != DSharedRing::Step::none) return step;
        if (looks % looksPerYield == 0) {
            if (Clock::now() >= until) return step;
            sched_yield();
        }
    }
}

}  // namespace

DRingChannel::~DRingChannel()
{
    close();
}

bool DRingChannel::create(int socket, int& memory, std::string& error)
{
    close();
    memory = memfd_create("osv-filter-host", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (memory < 0) {
        error = std::string("no shared memory: ") + std::strerror(errno);
        return false;
    }
    // Sealed at its size: a host that shrank it would fault the library's reads.
    if (ftruncate(memory, static_cast<off_t>(mappingBytes)) != 0 ||
        fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0 || !map(memory, true)) {
        error = std::string("no shared memory: ") + std::strerror(errno);
        ::close(memory);
        memory = -1;
        return false;
    }
    m_socket = socket;
    return true;
}

bool DRingChannel::adopt(int socket, int memory)
{
    close();
    struct stat status;
    if (fstat(memory, &status) != 0 || status.st_size != static_cast<off_t>(mappingBytes) ||
        !map(memory, false))
        return false;
    m_socket = socket;
    return true;
}

bool DRingChannel::map(int memory, bool creating)
{
    void* mapping = mmap(nullptr, mappingBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, memory, 0);
    if (mapping == MAP_FAILED) return false;
    m_mapping = mapping;
    unsigned char* const base = static_cast<unsigned char*>(mapping);
    // The fresh mapping is zeros; the library makes the controls' objects there.
    DRingControl* const controls =
        creating ? new (base) DRingControl[2]() : reinterpret_cast<DRingControl*>(base);
    DSharedRing& toHost = creating ? m_out : m_in;
    DSharedRing& toLibrary = creating ? m_in : m_out;
    toHost.attach(&controls[0], base + controlBytes, toHostBytes);
    toLibrary.attach(&controls[1], base + controlBytes + toHostBytes, toLibraryBytes);
    return true;
}

void DRingChannel::close()
{
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
    if (m_mapping != nullptr) munmap(m_mapping, mappingBytes);
    m_mapping = nullptr;
}

bool DRingChannel::ring()
{
    const char doorbell = 0;
    if (send(m_socket, &doorbell, 1, MSG_DONTWAIT | MSG_NOSIGNAL) == 1) return true;
    // A full socket holds doorbells the peer has yet to take.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

bool DRingChannel::sleep(int timeoutMs)
{
    pollfd waiting = {m_socket, POLLIN, 0};
    const int ready = poll(&waiting, 1, timeoutMs);
    if (ready < 0) return errno == EINTR;
    if (ready == 0) return true;
    char doorbells[256];
    const ssize_t got = recv(m_socket, doorbells, sizeof doorbells, MSG_DONTWAIT);
    if (got > 0) return true;
    // Zero bytes: the peer's end closed.
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

template <typename Attempt, typename Sleeps>
DRingChannel::Result DRingChannel::waitFor(Attempt attempt, Sleeps setSleeps, int timeoutMs,
                                           DSharedRing::Step& step)
{
    step = attempt();
    if (step != DSharedRing::Step::none) return Result::done;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    step = spinFor(attempt);
    while (step == DSharedRing::Step::none) {
        // Once the flag is up, the peer rings or this look finds what it did.
        setSleeps(true);
        step = attempt();
        if (step != DSharedRing::Step::none) break;
        const int wait = timeoutMs < 0 ? -1 : millisecondsLeft(deadline);
        if (wait == 0) {
            setSleeps(false);
            return Result::timedOut;
        }
        const bool alive = sleep(wait);
        setSleeps(false);
        step = attempt();
        if (step == DSharedRing::Step::none && !alive) return Result::ended;
    }
    setSleeps(false);
    return Result::done;
}

DRingChannel::Result DRingChannel::read(void* buffer, std::size_t capacity, int timeoutMs,
                                        std::size_t& received)
{
    received = 0;
    if (m_socket < 0) return Result::ended;
    DSharedRing::Step step = DSharedRing::Step::none;
    const Result waited = waitFor([&] { return m_in.take(buffer, capacity, received); },
                                  [&](bool sleeps) { m_in.setReaderSleeps(sleeps); }, timeoutMs, step);
    if (waited != Result::done) return waited;
    if (step == DSharedRing::Step::broken) return Result::broken;
    // A writer waiting for room gets a word; one that ended is noticed later.
    if (m_in.writerSleeps()) ring();
    return Result::done;
}

DRingChannel::Result DRingChannel::write(const void* bytes, std::size_t count, int timeoutMs)
{
    if (m_socket < 0) return Result::ended;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const unsigned char* at = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        std::size_t moved = 0;
        DSharedRing::Step step = DSharedRing::Step::none;
        // One bound for the whole run, however the peer makes room.
        const int wait = timeoutMs < 0 ? -1 : millisecondsLeft(deadline);
        const Result waited = waitFor([&] { return m_out.put(at, count, moved); },
                                      [&](bool sleeps) { m_out.setWriterSleeps(sleeps); }, wait, step);
        if (waited != Result::done) return waited;
        if (step == DSharedRing::Step::broken) return Result::broken;
        at += moved;
        count -= moved;
        if (m_out.readerSleeps() && !ring()) return Result::ended;
    }
    return Result::done;
}
