// Writing a whole run of bytes to a stream socket, and waiting briefly for
// bytes before sleeping on one, for both ends of a filter host's channel.
#pragma once

#include <poll.h>
#include <sched.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstddef>

// False when the peer is gone; never SIGPIPE, whoever handles it.
inline bool sendAll(int socket, const void* bytes, std::size_t count)
{
    const char* at = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t sent = send(socket, at, count, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        at += sent;
        count -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Whether bytes came within a short while, looked for without sleeping. The
// peer mostly answers within some tens of microseconds, and waking a thread
// that slept costs as much again (more on a virtual machine); yielding
// leaves the core to the peer when cores are few.
inline bool readableSoon(int socket)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    do {
        pollfd waiting = {socket, POLLIN, 0};
        if (poll(&waiting, 1, 0) != 0) return true;
        sched_yield();
    } while (std::chrono::steady_clock::now() < until);
    return false;
}
