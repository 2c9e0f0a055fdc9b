// A filter host seen from the library: a program started with a private
// two-way channel (on Linux a ring each way in shared memory and a socket
// pair to sleep on; on Windows two named pipes of random names that only
// this user may open, whose ends here do overlapped I/O) and no other
// handle of ours, which can be read and written with a time bound, killed
// and reaped. Each host runs in a process group of its own, so that a
// terminal's Ctrl-C reaches the engine alone. On Windows each host runs in
// a job object of its own that kills it when the job's handle closes (the
// library unloads or the engine's process ends) and that limits its
// memory; on Linux the host asks for the parent-death signal and limits
// its own address space (HostChannel.h), and is tracked through a pidfd
// where the kernel has them, so that no reused pid is signalled. Used by
// one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DHostProcessState;

class DHostProcess {
public:
    // broken: the host spoilt the channel itself (Linux: the indices of
    // the memory it shares), a failure of the protocol.
    enum class ReadResult { data, timedOut, ended, broken };
    enum class WriteResult { written, timedOut, ended, broken };

    DHostProcess() = default;
    // Kills the host if it still runs, and reaps it.
    ~DHostProcess();

    DHostProcess(const DHostProcess&) = delete;
    DHostProcess& operator=(const DHostProcess&) = delete;

    // Starts program (a UTF-8 path) with its end of the channel. The
    // system's limit on its memory is systemLimitBytes where the system sets
    // it from outside (Windows). sandboxed: the host starts confined where
    // the system confines it from outside (Windows: a low-integrity token,
    // a temporary folder of its own, job limits); on Linux the host
    // confines itself. False when it cannot start; error says why.
    bool start(const char* program, std::uint64_t systemLimitBytes, bool sandboxed, std::string& error);

    // For the host's end of the channel (HostChannel.h's attach): 0 on both
    // systems now, whose channels need nothing beyond what the host
    // inherits; the start frame keeps its field.
    std::uint64_t channelToken() const;

    // Writes every byte within timeoutMs in all; ended when the host is gone.
    WriteResult write(const void* bytes, std::size_t count, std::uint32_t timeoutMs);
    // Waits up to timeoutMs for bytes and reads those there, at most capacity.
    ReadResult read(void* buffer, std::size_t capacity, std::uint32_t timeoutMs, std::size_t& received);
    // Closes the channel, gives the host up to graceMs to end by itself (it
    // has closed its end of the channel, say), then kills it and what it
    // started in its group (Linux; the job on Windows); reaps it.
    void end(std::uint32_t graceMs);
    // How it ended, once reaped: "exit code 3", "signal SIGKILL",
    // "exit code 0xc0000005".
    std::string describeEnd() const;

private:
    DHostProcessState* m_state = nullptr;
};

// The path of the filter host program beside the library (beside the
// program, when the library's code is linked into it).
std::string filterHostBesideLibrary();
