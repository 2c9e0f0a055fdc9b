// Writing a whole run of bytes to a stream socket, for both ends of a
// filter host's channel.
#pragma once

#include <sys/socket.h>

#include <cerrno>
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
