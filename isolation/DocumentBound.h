// The bounds of one document's conversion: a deadline for the whole of it
// and the most output it may make. The chunk loop asks before every call
// into the filter; past either bound the document ends as at E_FAIL, with
// the text so far, one log line and the outcome stopped. The converting
// thread's current bound is there for whatever waits on the document's
// behalf (a filter host, a thread the filter runs on): its deadline.
#pragma once

#include <chrono>
#include <cstdint>

class DDocumentBound {
public:
    using Clock = std::chrono::steady_clock;

    // Without a bound until started.
    DDocumentBound() = default;

    // Starts the clock now. 0 for either: no such bound.
    void start(std::uint32_t timeLimitMs, std::uint64_t maxOutputBytes);
    // The same from a given start (tests).
    void start(Clock::time_point started, std::uint32_t timeLimitMs, std::uint64_t maxOutputBytes);

    // Whether the document must stop before its next call into the filter,
    // given the output made so far. The first time it must, logs "Document
    // stopped after N ms: its time limit" or "Document stopped at N MiB of
    // output: its output limit" and notes that line as the outcome stopped,
    // in the call about to be made. Inline: it runs before every call.
    bool passed(std::int64_t outputBytes, const char* call)
    {
        if (!m_stopped && outputBytes < m_outputLimit && (!m_timed || Clock::now() < m_deadline))
            return false;
        return stop(outputBytes, call);
    }

    bool stopped() const { return m_stopped; }
    bool hasDeadline() const { return m_timed; }
    // Where the time bound ends; Clock::time_point::max() without one.
    Clock::time_point deadline() const { return m_deadline; }
    // Milliseconds until the deadline, rounded up and at least 1 (a wait
    // of 0 would mean none); 0 without a deadline.
    std::uint32_t millisecondsLeft() const;

private:
    bool stop(std::int64_t outputBytes, const char* call);

    Clock::time_point m_started{};
    Clock::time_point m_deadline = Clock::time_point::max();
    bool m_timed = false;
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
