// A thread in a single-threaded apartment of its own, for the calls into
// one filter whose class lets only such an apartment call it. The caller
// hands it one call at a time and waits for it up to a deadline; the call
// runs under the fault guard there. While it waits for a call the thread
// keeps its apartment's messages flowing (Windows), as such a thread must.
//
// A call that faults ends the thread: it leaves without leaving its
// apartment, since nothing of the filter's is to be trusted again. A call
// that passes its deadline leaves the thread to itself: the caller goes
// on, and the thread ends when (if ever) the call returns. Either way the
// memory the call was given must stay alive: the library keeps such
// filters for the rest of the process (ifilter/AbandonedFilters.h), and
// with them the library itself.
#pragma once

#include <chrono>
#include <optional>

#include "platform/FaultGuard.h"

// When a caller stops waiting for a filter's call: a point on the steady
// clock, or none (no bound).
using CallDeadline = std::optional<std::chrono::steady_clock::time_point>;

struct DApartmentThreadState;

class DApartmentThread {
public:
    enum class CallEnd { returned, faulted, timedOut };

    DApartmentThread() = default;
    // A thread still running (a call given up on) is left to itself.
    ~DApartmentThread();

    DApartmentThread(const DApartmentThread&) = delete;
    DApartmentThread& operator=(const DApartmentThread&) = delete;

    // Starts the thread in its apartment; false when it cannot start.
    bool start();
    // Runs body(context) on the thread under the fault guard, with the
    // fault's name in fault after a fault. Keep body bare and its context
    // off the caller's stack: after a timeout both may still be in use.
    CallEnd call(GuardedBody body, void* context, GuardedFault& fault, const CallDeadline& deadline);
    // After the last call: the thread leaves its apartment and ends; true
    // when it ended before the deadline (else it is left to itself). True
    // at once for a thread that ended already.
    bool finish(const CallDeadline& deadline);

private:
    DApartmentThreadState* m_state = nullptr;
};
