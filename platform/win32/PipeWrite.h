// Writing a whole run of bytes to an anonymous pipe, for both ends of a
// filter host's channel on Windows.
#pragma once

#include <cstddef>

#include "PlatformSurface.h"

// Writes in pieces of at most pieceBytes and sets written (when given)
// after each one. False when the pipe is broken.
inline bool writeAllToPipe(HANDLE pipe, const void* bytes, std::size_t count, DWORD pieceBytes,
                           HANDLE written = nullptr)
{
    const char* at = static_cast<const char*>(bytes);
    while (count > 0) {
        const DWORD piece = count > pieceBytes ? pieceBytes : static_cast<DWORD>(count);
        DWORD done = 0;
        if (!WriteFile(pipe, at, piece, &done, nullptr) || done == 0) return false;
        if (written != nullptr) SetEvent(written);
        at += done;
        count -= done;
    }
    return true;
}
