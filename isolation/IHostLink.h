// A filter host's process and channel as CFilterHost drives them, and the
// clock of its deadlines: DHostProcess and the steady clock for real
// (CProcessHostLinks.h); a test that plays the host in process gives its
// own transport and a clock it moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/HostProcess.h"

class IHostLink {
public:
    virtual ~IHostLink() = default;

    // As DHostProcess's operations of the same names.
    virtual bool start(const char* program, std::uint64_t systemLimitBytes, bool sandboxed,
                       std::string& error) = 0;
    virtual std::uint64_t channelToken() const = 0;
    virtual DHostProcess::WriteResult write(const void* bytes, std::size_t count,
                                            std::uint32_t timeoutMs) = 0;
    virtual DHostProcess::ReadResult read(void* buffer, std::size_t capacity, std::uint32_t timeoutMs,
                                          std::size_t& received) = 0;
    virtual void end(std::uint32_t graceMs) = 0;
    virtual std::string describeEnd() const = 0;
};

// Where a pool's hosts come from, and its clock.
class IHostLinks {
public:
    virtual ~IHostLinks() = default;

    // A link for one host, not yet started; only allocation failure throws.
    virtual IHostLink* makeLink() = 0;
    // Milliseconds on a clock that never goes back.
    virtual std::uint64_t nowMs() = 0;
};
