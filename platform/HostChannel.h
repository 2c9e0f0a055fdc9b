// The filter host's side: its end of the channel the library started it
// with (DHostProcess), and what it asks of the system for itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DHostChannelState;

class DHostChannel {
public:
    DHostChannel() = default;
    ~DHostChannel();

    DHostChannel(const DHostChannel&) = delete;
    DHostChannel& operator=(const DHostChannel&) = delete;

    // From the program's first argument, as the library passes it; false
    // when it names no channel.
    bool open(const char* argument);
    // With the token of the library's start message (DHostProcess::channelToken).
    bool attach(std::uint64_t token);
    // Reads exactly count bytes; false at the end of the channel.
    bool read(void* buffer, std::size_t count);
    // Writes every byte; false when the library's end is gone.
    bool write(const void* bytes, std::size_t count);

private:
    DHostChannelState* m_state = nullptr;
};

// Ends this process when the process parentId ends, whichever of its
// threads started this one (Linux: the parent-death signal; on Windows the
// library's job object does it). False when parentId has ended already.
bool endWithParent(std::uint32_t parentId);
// The most memory this process has held so far: the peak resident set on
// Linux, the peak commit on Windows.
std::uint64_t peakMemoryBytes();
// The system's hard limit on this process's memory, where the process sets
// it itself: its address space on Linux, except under the sanitizers, which
// reserve more address space than any limit allows. Nothing on Windows,
// where the job holds the limit.
void limitOwnMemory(std::uint64_t bytes);
// Confines this process before it loads a filter, for good: on Linux
// no_new_privs, Landlock where the kernel has it (writes only below the
// temporary folder) and a seccomp filter (no programs, processes,
// connections or signals to others); on Windows the library starts the host
// confined (HostProcess.h), and nothing is left to do. False when it could
// not; error says why.
bool enterSandbox(std::string& error);
