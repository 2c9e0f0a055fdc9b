// Writing a whole run of bytes to a stream socket, and receiving from one
// without sleeping at first, for both ends of a filter host's channel.
#pragma once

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

// Receives what is there, trying for a short while without sleeping: the
// peer mostly answers within some tens of microseconds, and waking a thread
// that slept costs as much again (more on a virtual machine). Yielding
// between tries leaves the core to the peer when cores are few. As recv
// with MSG_DONTWAIT: -1 with EAGAIN when nothing came.
inline ssize_t receiveSoon(int socket, void* buffer, std::size_t capacity)
{
    std::chrono::steady_clock::time_point until;
    for (bool first = true;; first = false) {
        const ssize_t got = recv(socket, buffer, capacity, MSG_DONTWAIT);
        if (got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return got;
        const auto now = std::chrono::steady_clock::now();
        if (first) until = now + std::chrono::microseconds(50);
        else if (now >= until) return got;
        sched_yield();
    }
}
