// One filter host seen from the library: its process, the frames it sends,
// and what became of it. A host that crashed, timed out, broke the protocol
// or passed its memory limit is ended at once and stays failed; the log line
// that says so names the call it happened in.
#pragma once

#include <chrono>
#include <cstdint>

#include "diag/DocumentOutcome.h"
#include "isolation/FilterIsolationSettings.h"
#include "isolation/HostProtocol.h"
#include "platform/HostProcess.h"
#include "text/DInlineString.h"

class CFilterHost {
public:
    explicit CFilterHost(const FilterIsolationSettings& settings);
    ~CFilterHost();

    CFilterHost(const CFilterHost&) = delete;
    CFilterHost& operator=(const CFilterHost&) = delete;

    // Starts program and exchanges the start frames, within the call
    // timeout or 10 s, whichever is longer; false when that fails, with the
    // reason in failure().
    bool start(const char* program) { return launch(program) && awaitReady(); }
    // start in two steps: the process and the start frame, then its answer.
    bool launch(const char* program);
    bool awaitReady();

    // The frame to send next.
    host_protocol::CHostMessageWriter& writer() { return m_writer; }
    // Sends the writer's frame; false when the host failed.
    bool send();
    // The next frame, within the call timeout: its kind and payload, valid
    // until the next receive. False when the host failed; a host's own
    // report of a fault or of its memory limit is such a failure.
    bool receive(std::uint32_t& kind, const unsigned char*& payload, std::uint32_t& length);
    // receive, expecting a frame of kind: a reader over its payload.
    bool receive(host_protocol::Kind kind, host_protocol::CHostMessageReader& payload);
    // Ends the host as failed, for a frame that did not read as its kind.
    void failProtocol(const char* what);
    // Ends the host as failed for another reason.
    void endFailed(const char* what) { fail(what, nullptr); }

    bool failed() const { return m_failed; }
    // "ended: SIGSEGV", "timed out after 60000 ms", "broke the protocol: ..."
    const char* failure() const { return m_failure.text(); }
    // Logs "Filter host " + failure + " in " + the call: the call the host
    // named in its report, else callName; and notes it as the document's
    // outcome: crashed for a host that ended, timed out, else failed.
    void logFailure(const char* callName) const;
    // Whether it ended (or closed its channel) without a word, rather than
    // reporting a fault, timing out or breaking the protocol.
    bool endedWithoutReport() const { return m_endedWithoutReport; }
    // Logs "Idle filter host had ended: " and how, for a host that ended
    // before it took a document (not "Filter host ended", which tells of
    // the document's own host).
    void logEndedWhileIdle();

    void countDocument() { ++m_documents; }
    std::uint32_t documents() const { return m_documents; }
    void setPeakMemory(std::uint64_t bytes) { m_peakMemory = bytes; }
    std::uint64_t peakMemory() const { return m_peakMemory; }
    std::chrono::steady_clock::time_point idleSince() const { return m_idleSince; }
    void setIdleSince(std::chrono::steady_clock::time_point when) { m_idleSince = when; }
    // Room for a chunk's property name (maxNameUnits and a NUL), which the
    // chunk record handed out points to until the next chunk.
    WCHAR* nameBuffer();

    // The pool's: its list of idle hosts, and the settings' generation.
    CFilterHost* nextIdle = nullptr;
    std::uint32_t generation = 0;

private:
    // Ends the host and records why, once.
    void fail(const char* what, const char* detail);
    void failEnded();
    bool takeReport(std::uint32_t kind, const unsigned char* payload, std::uint32_t length);
    bool makeRoom(std::size_t bytes);

    const FilterIsolationSettings m_settings;
    // How long a receive waits.
    std::uint32_t m_waitMs;
    DHostProcess m_process;
    host_protocol::CHostMessageWriter m_writer;
    unsigned char* m_buffer = nullptr;
    WCHAR* m_name = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_start = 0;
    std::size_t m_filled = 0;
    bool m_failed = false;
    bool m_endedWithoutReport = false;
    OutcomeStatus m_failureStatus = OutcomeStatus::failed;
    std::uint32_t m_reportedCall = static_cast<std::uint32_t>(host_protocol::Call::count);
    DString256 m_failure;
    // The fault the host reported, empty when none.
    DString80 m_faultName;
    std::uint32_t m_documents = 0;
    std::uint64_t m_peakMemory = 0;
    std::chrono::steady_clock::time_point m_idleSince;
};
