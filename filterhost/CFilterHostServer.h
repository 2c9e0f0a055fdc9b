// The filter host's work: it serves the library's requests over its
// channel (isolation/HostProtocol.h), one document at a time, running each
// call into the filter under the fault guard. A fault or passing the memory
// limit ends the host after it has said so: a filter that faulted leaves
// the process in a state nobody can vouch for, and a host is cheap to
// replace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "filterhost/CFrameOutbox.h"
#include "filterhost/CIdleTimer.h"
#include "ifilter/CApartmentFilter.h"
#include "isolation/Deadline.h"
#include "isolation/HostProtocol.h"
#include "platform/HostChannel.h"
#include "platform/Platform.h"

class CFilterHostServer {
public:
    // Exit codes.
    static constexpr int endedNormally = 0;
    static constexpr int badStart = 2;
    static constexpr int endedAfterFault = 70;
    static constexpr int endedOverLimit = 71;
    static constexpr int badRequest = 72;

    explicit CFilterHostServer(DHostChannel& channel);
    virtual ~CFilterHostServer() = default;

    CFilterHostServer(const CFilterHostServer&) = delete;
    CFilterHostServer& operator=(const CFilterHostServer&) = delete;

    // Serves until the library's end of the channel closes; the exit code.
    int run();

protected:
    // Sends one whole frame (through the outbox); false when the library is gone.
    virtual bool sendFrame(const unsigned char* frame, std::size_t bytes);
    // Sends the frames gathered so far.
    bool flushFrames() { return m_outbox.flush(); }

private:
    bool readRequest(std::uint32_t& kind);
    bool serveStart();
    bool serveLoad();
    bool serveChunks();
    // stopped: at the document's deadline (stopped sent).
    bool serveText(bool& stopped);
    bool serveValue(bool& stopped);
    bool serveRelease();
    // Past the document's deadline: sends stopped for call (not made); the
    // host reads no further ahead.
    bool pastDeadline(host_protocol::Call call);
    // Runs body, a bare call into the filter, under the fault guard; after a
    // fault, or when the host has passed its memory limit, says so and ends.
    // The memory is measured after some calls only: the measure costs more
    // than a call that hands out a piece of text. False when a filter on a
    // thread of its own was given up on at the document's deadline: the
    // stopped frame for call is written, to be sent.
    template <typename Body>
    bool callFilter(host_protocol::Call call, Body& body);
    bool send();

    DHostChannel& m_channel;
    CFrameOutbox m_outbox;
    host_protocol::CHostMessageWriter m_writer;
    std::vector<unsigned char> m_request;
    CIdleTimer m_idleTimer;
    IFilter* m_filter = nullptr;
    // The ends of the calls into a filter on an apartment thread of its
    // own; the chunk loop's wait until the document's deadline.
    FilterCallReport m_calls;
    STAT_CHUNK m_chunk;
    std::uint64_t m_memoryLimit = 0;
    // The last measure of the host's peak memory, and the calls since.
    std::uint64_t m_peakMemory = 0;
    std::uint32_t m_callsUnmeasured = 0;
    bool m_started = false;
    // The document's deadline, from its load.
    DDeadline m_deadline;
    // The chunk loop's text buffer, with room past the units offered.
    WCHAR m_text[2 * host_protocol::textPieceUnits + 1];
};
