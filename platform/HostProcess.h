// A filter host seen from the library: a program started with a private
// two-way channel (on Linux a ring each way in shared memory and a socket
// pair to sleep on; two anonymous pipes and an event on Windows) and no other handle of ours, which can be read with a time
// bound, killed and reaped. On Windows each host runs in a job object of its
// own that kills it when the job's handle closes (the library unloads or the
// engine's process ends) and that limits its memory; on Linux the host asks
// for the parent-death signal and limits its own address space
// (HostChannel.h). Used by one thread at a time.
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
    enum class WriteResult { written, ended, broken };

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

    // For the host's end of the channel (HostChannel.h's attach): on Windows
    // the event duplicated into it, 0 on Linux.
    std::uint64_t channelToken() const;

    // Writes every byte; ended when the host is gone.
    WriteResult write(const void* bytes, std::size_t count);
    // Waits up to timeoutMs for bytes and reads those there, at most capacity.
    ReadResult read(void* buffer, std::size_t capacity, std::uint32_t timeoutMs, std::size_t& received);
    // Gives the host up to graceMs to end by itself (it has closed its end
    // of the channel, say), then kills it; reaps it and closes the channel.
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
