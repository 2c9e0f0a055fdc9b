// One filter host seen from the library: its process, the frames it sends,
// and what became of it. A host that crashed, timed out, broke the protocol
// or passed its memory limit is ended at once and stays failed; the log line
// that says so names the call it happened in. Each call into the host has
// one deadline for its request and its whole answer, however the answer
// arrives.
#pragma once

#include <cstdint>
#include <memory>

#include "diag/DocumentOutcome.h"
#include "isolation/FilterIsolationSettings.h"
#include "isolation/HostProtocol.h"
#include "isolation/IHostLink.h"
#include "text/DInlineString.h"

class CFilterHost {
public:
    // A host on a link of links, whose clock its deadlines use.
    CFilterHost(const FilterIsolationSettings& settings, IHostLinks& links);
    ~CFilterHost();

    CFilterHost(const CFilterHost&) = delete;
    CFilterHost& operator=(const CFilterHost&) = delete;

    // Starts program and exchanges the start frames, each step within the
    // call timeout or 10 s, whichever is longer; false when that fails, with
    // the reason in failure(). A host that ends before it is ready could
    // not be started.
    bool start(const char* program) { return launch(program) && awaitReady(); }
    // start in two steps: the process and the start frame, then its answer.
    bool launch(const char* program);
    bool awaitReady();

    // A call into the host begins: the sends and receives up to the next
    // share one deadline, the call timeout from the first of them that
    // waits for the host.
    void beginCall();

    // The frame to send next.
    host_protocol::CHostMessageWriter& writer() { return m_writer; }
    // Sends the writer's frame; false when the host failed.
    bool send();
    // The next frame, within the call's deadline: its kind and payload,
    // valid until the next receive. False when the host failed; a host's
    // own report of a fault or of its memory limit is such a failure.
    bool receive(std::uint32_t& kind, const unsigned char*& payload, std::uint32_t& length);
    // receive, expecting a frame of kind: a reader over its payload.
    bool receive(host_protocol::Kind kind, host_protocol::CHostMessageReader& payload);
    // A frame received as got, expected as kind: a reader over its payload,
    // or a failure of the protocol.
    bool accept(host_protocol::Kind kind, std::uint32_t got, const unsigned char* payload,
                std::uint32_t length, host_protocol::CHostMessageReader& reader);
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
    // On the links' clock.
    std::uint64_t idleSince() const { return m_idleSince; }
    void setIdleSince(std::uint64_t whenMs) { m_idleSince = whenMs; }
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
    void failTimedOut();
    // Milliseconds to the call's deadline, which the first look sets.
    std::uint32_t timeLeft();
    // Ends the host as not started, for the reason its refusal gives.
    void takeRefusal(const unsigned char* payload, std::uint32_t length);
    void failWrongKind(std::uint32_t got, host_protocol::Kind expected);
    bool takeReport(std::uint32_t kind, const unsigned char* payload, std::uint32_t length);
    bool makeRoom(std::size_t bytes);

    const FilterIsolationSettings m_settings;
    IHostLinks& m_links;
    // How long the current call may take, and when it must end.
    std::uint32_t m_waitMs;
    bool m_deadlineSet = false;
    std::uint64_t m_deadline = 0;
    const std::unique_ptr<IHostLink> m_process;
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
    std::uint64_t m_idleSince = 0;
};
