// A filter host's channel on Linux: a ring each way in memory the library
// and the host share (SharedRing.h), and their socket pair, which carries
// no data: a side that found nothing for a short while sleeps in poll on
// it, the other sends it a byte when it sees that flag, and the end of the
// peer's process closes it. The library creates the mapping and the host
// adopts it with its end of the socket. Each direction has one reader and
// one writer at a time.
#pragma once

#include <cstddef>
#include <string>

#include "SharedRing.h"

class DRingChannel {
public:
    enum class Result { done, timedOut, ended, broken };

    DRingChannel() = default;
    ~DRingChannel();

    DRingChannel(const DRingChannel&) = delete;
    DRingChannel& operator=(const DRingChannel&) = delete;

    // The library's side, over its end of the socket pair: the mapping's
    // descriptor for the host in memory (the caller closes it once the host
    // has it). False when the system gives none; error says why.
    bool create(int socket, int& memory, std::string& error);
    // The host's side: false when memory is not a mapping create made.
    bool adopt(int socket, int memory);
    // Closes the socket and unmaps; reads and writes end from then on.
    void close();

    // Waits up to timeoutMs (negative: without end) for bytes and takes
    // those there, at most capacity.
    Result read(void* buffer, std::size_t capacity, int timeoutMs, std::size_t& received);
    // Writes every byte, waiting for room up to timeoutMs in all (negative:
    // as long as the peer lives).
    Result write(const void* bytes, std::size_t count, int timeoutMs);

private:
    bool map(int memory, bool creating);
    bool ring();
    bool sleep(int timeoutMs);
    // Tries attempt until it gives other than none: a short spin, then
    // sleeps on the socket with the flag setSleeps raises, up to timeoutMs
    // (negative: without end). done with the last step, or why not.
    template <typename Attempt, typename Sleeps>
    Result waitFor(Attempt attempt, Sleeps setSleeps, int timeoutMs, DSharedRing::Step& step);

    int m_socket = -1;
    void* m_mapping = nullptr;
    DSharedRing m_in;
    DSharedRing m_out;
};
