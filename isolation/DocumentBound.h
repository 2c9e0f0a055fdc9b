// The bounds of one document's conversion: a deadline for the whole of it
// and the most output it may make. The chunk loop asks before every call
// into the filter; past either bound the document ends as at E_FAIL, with
// the text so far, one log line and the outcome stopped. The converting
// thread's current bound is there for whatever waits on the document's
// behalf (a filter host, a thread the filter runs on): its deadline.
// Times are those of GetTickCount64, the system's cheapest clock, in ms,
// read as DDeadline reads it.
#pragma once

#include <cstdint>

#include "isolation/Deadline.h"
#include "platform/Platform.h"

class DDocumentBound {
public:
    static constexpr ULONGLONG noDeadline = DDeadline::none;

    // Without a bound until started.
    DDocumentBound() = default;

    // Starts the clock now. 0 for either: no such bound.
    void start(std::uint32_t timeLimitMs, std::uint64_t maxOutputBytes);
    // The same from a given start, in GetTickCount64's ms (tests).
    void start(ULONGLONG started, std::uint32_t timeLimitMs, std::uint64_t maxOutputBytes);

    // Whether the document must stop before its next call into the filter,
    // given the output made so far. The first time it must, logs "Document
    // stopped after N ms: its time limit" or "Document stopped at N MiB of
    // output: its output limit" and notes that line as the outcome stopped,
    // in the call about to be made. Inline: it runs before every call.
    bool passed(std::int64_t outputBytes, const char* call)
    {
        // A stopped bound has an output limit of 0.
        if (outputBytes < m_outputLimit && !m_deadline.passed()) return false;
        return stop(outputBytes, call);
    }
    // The deadline is now: a host that holds to it says it has passed.
    void expire();
    // Whether the deadline has come, to within a tick of the clock (20 ms):
    // a host may say it has, never before.
    bool deadlineReached() const;

    bool stopped() const { return m_stopped; }
    bool hasDeadline() const { return m_deadline.at() != noDeadline; }
    // The GetTickCount64 value the time bound ends at; noDeadline without one.
    ULONGLONG deadline() const { return m_deadline.at(); }
    // Milliseconds until the deadline, at least 1 (a wait of 0 would mean
    // none); 0 without a deadline.
    std::uint32_t millisecondsLeft() const;

private:
    bool stop(std::int64_t outputBytes, const char* call);

    ULONGLONG m_started = 0;
    DDeadline m_deadline;
    std::int64_t m_outputLimit = INT64_MAX;
    bool m_stopped = false;
};

// Makes bound the calling thread's current one (null: none) while it
// lives, then the one before again.
class DocumentBoundScope {
public:
    explicit DocumentBoundScope(DDocumentBound* bound);
    ~DocumentBoundScope();

    DocumentBoundScope(const DocumentBoundScope&) = delete;
    DocumentBoundScope& operator=(const DocumentBoundScope&) = delete;

private:
    DDocumentBound* m_previous;
};

// The calling thread's current bound, or null.
DDocumentBound* currentDocumentBound();
