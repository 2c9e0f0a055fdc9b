// The fault guard: runs a call into code we do not trust (a filter) so that
// a fault inside it ends the call instead of the process. Contained are
// hardware faults, exceptions the code raises and does not handle itself, and
// C++ exceptions; the caller learns only that the call faulted, and the
// fault's name. The thread goes on after the guarded call, on both platforms
// with its stack usable again after an overflow.
//
// What the code handles itself stays its own: on Windows the guard is a
// frame-based handler, asked only after the code's own handlers declined
// (but for a stack overflow that left too little stack to ask them, which
// the guard takes at once); on Linux the guard's signal handlers are
// installed on the first guarded call, so handlers that code installs later
// come first. A fault outside every
// guard goes on to whatever handled it before (on Linux the previous signal
// disposition, the default action included).
//
// Guards nest and are per thread. Keep the guarded call bare: after a fault,
// nothing between the guard and the fault finishes, so no frame of ours may
// hold a lock or half-updated state there. On Linux the thread's signal
// mask after a fault is the one at the outermost guard's entry, whatever
// the guarded code changed. A thread's forced unwind (pthread_exit, a
// cancellation) passes through a guarded call and ends the thread.
#pragma once

// What ended a guarded call: "SIGSEGV", "EXCEPTION_ACCESS_VIOLATION (0xc0000005)",
// "C++ exception" ...
struct GuardedFault {
    char name[64];
};

typedef void (*GuardedBody)(void* context);

// While it lives, guarded calls on this thread outside other guards set the
// signal mask back after a fault to the one at its start (Linux), which
// spares each call reading it: for a thread that makes many guarded calls
// one after another and keeps its mask. Nothing on Windows.
class GuardedCallsScope {
public:
    GuardedCallsScope();
    ~GuardedCallsScope();
    GuardedCallsScope(const GuardedCallsScope&) = delete;
    GuardedCallsScope& operator=(const GuardedCallsScope&) = delete;

private:
    const void* m_outer;
    // A sigset_t, on the platforms that have one.
    alignas(8) unsigned char m_mask[128];
};

// Runs body(context): true when it returned, false when it faulted, with the
// fault's name in fault.
bool runGuarded(GuardedBody body, void* context, GuardedFault& fault);

// The same for a callable, run as call().
template <typename Call>
bool runGuarded(Call& call, GuardedFault& fault)
{
    return runGuarded([](void* context) { (*static_cast<Call*>(context))(); }, &call, fault);
}
