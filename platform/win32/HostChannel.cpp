// The filter host's side on Windows: the two pipe ends its argument names,
// which the library opened for it (HostProcess.cpp), read and written
// plainly.
#include "platform/HostChannel.h"

#include <cstdlib>
#include <cstring>

#define PSAPI_VERSION 2
#include "PlatformSurface.h"
#include <psapi.h>

struct DHostChannelState {
    HANDLE fromLibrary = nullptr;
    HANDLE toLibrary = nullptr;
};

namespace {

const char channelPrefix[] = "--channel=";
// Reads and writes in pieces of at most this.
constexpr DWORD pieceBytes = 64 * 1024;

bool parseHandle(const char*& at, char end, HANDLE& handle)
{
    char* stop = nullptr;
    const unsigned long long value = std::strtoull(at, &stop, 10);
    if (stop == at || *stop != end || value == 0) return false;
    handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
    at = stop + (end != 0 ? 1 : 0);
    return GetFileType(handle) == FILE_TYPE_PIPE;
}

}  // namespace

DHostChannel::~DHostChannel()
{
    if (m_state == nullptr) return;
    if (m_state->fromLibrary != nullptr) CloseHandle(m_state->fromLibrary);
    if (m_state->toLibrary != nullptr) CloseHandle(m_state->toLibrary);
    delete m_state;
}

bool DHostChannel::open(const char* argument)
{
    if (argument == nullptr || std::strncmp(argument, channelPrefix, sizeof channelPrefix - 1) != 0)
        return false;
    const char* at = argument + sizeof channelPrefix - 1;
    HANDLE fromLibrary = nullptr, toLibrary = nullptr;
    if (!parseHandle(at, ',', fromLibrary) || !parseHandle(at, 0, toLibrary)) return false;
    // A host that faults past its guard ends without a box on any screen.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    delete m_state;
    m_state = new DHostChannelState;
    m_state->fromLibrary = fromLibrary;
    m_state->toLibrary = toLibrary;
    return true;
}

bool DHostChannel::attach(std::uint64_t token)
{
    // The pipes are all there is: no token.
    return m_state != nullptr && token == 0;
}

bool DHostChannel::read(void* buffer, std::size_t count)
{
    if (m_state == nullptr) return false;
    char* at = static_cast<char*>(buffer);
    while (count > 0) {
        const DWORD wanted = count > pieceBytes ? pieceBytes : static_cast<DWORD>(count);
        DWORD got = 0;
        if (!ReadFile(m_state->fromLibrary, at, wanted, &got, nullptr) || got == 0) return false;
        at += got;
        count -= got;
    }
    return true;
}

bool DHostChannel::write(const void* bytes, std::size_t count)
{
    if (m_state == nullptr) return false;
    const char* at = static_cast<const char*>(bytes);
    while (count > 0) {
        const DWORD piece = count > pieceBytes ? pieceBytes : static_cast<DWORD>(count);
        DWORD done = 0;
        if (!WriteFile(m_state->toLibrary, at, piece, &done, nullptr) || done == 0) return false;
        at += done;
        count -= done;
    }
    return true;
}

bool endWithParent(std::uint32_t)
{
    // The library's job object ends the host with the engine.
    return true;
}

std::uint64_t peakMemoryBytes()
{
    PROCESS_MEMORY_COUNTERS counters;
    std::memset(&counters, 0, sizeof counters);
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.PeakPagefileUsage;
}

void limitOwnMemory(std::uint64_t)
{
    // The job holds the limit.
}
