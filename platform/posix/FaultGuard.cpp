// The fault guard on POSIX: a per-thread stack of guard frames, each a
// setjmp point; handlers for SIGSEGV, SIGBUS, SIGFPE and SIGILL, installed
// once, that jump back to the innermost frame of the faulting thread or pass
// the signal on as it was handled before, and that are taken out again
// when the library unloads; and an alternate signal stack per thread, so
// that a stack overflow reaches the handler too.
#include "platform/FaultGuard.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cxxabi.h>

#include <cstring>

#include "SanitizedBuild.h"

namespace {

// The sanitizers must see the jump back (they intercept siglongjmp to mend
// their view of the stack), so they get the C library's jump. Elsewhere the
// compiler's own setjmp saves only the frame and stack pointers and the
// resume address: entering a guard is a few stores. The handler sets the
// signal mask back on the fault path to the one at the outermost guard's
// entry (or a GuardedCallsScope's start), read there: a system call costs
// as much as a dozen small guarded calls, so inner guards take it from the
// outer one.
#ifdef OSV_SANITIZED_BUILD
typedef sigjmp_buf JumpPoint;
#define OSV_GUARD_SET(point) sigsetjmp(point, 0)
#define OSV_GUARD_JUMP(point) siglongjmp(point, 1)
#else
typedef void* JumpPoint[5];
#define OSV_GUARD_SET(point) __builtin_setjmp(point)
#define OSV_GUARD_JUMP(point) __builtin_longjmp(point, 1)
#endif

struct GuardFrame {
    JumpPoint jump;
    GuardFrame* outer;
    volatile sig_atomic_t signal;
    // The mask to set back after a fault: the body may have changed it.
    const sigset_t* mask;
};

// Read in the signal handler: initial-exec, so that reading it never
// allocates, also in a library loaded at run time.
__attribute__((tls_model("initial-exec"))) thread_local GuardFrame* innermostFrame = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local bool threadPrepared = false;
// The mask of the innermost GuardedCallsScope, null outside every scope.
__attribute__((tls_model("initial-exec"))) thread_local const sigset_t* scopeMask = nullptr;

const int guardedSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int guardedSignalCount = sizeof guardedSignals / sizeof guardedSignals[0];
struct sigaction previousActions[guardedSignalCount];

int signalIndex(int signal)
{
    for (int i = 0; i < guardedSignalCount; ++i) {
        if (guardedSignals[i] == signal) return i;
    }
    return -1;
}

// As the signal was handled before the guard's handler came.
void passOn(int signal, siginfo_t* info, void* context)
{
    const int index = signalIndex(signal);
    if (index < 0) return;
    const struct sigaction& previous = previousActions[index];
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler == SIG_IGN && info->si_code <= 0) return;
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // The default action: a fault happens again on return, a sent signal is
    // sent again.
    struct sigaction fallback;
    std::memset(&fallback, 0, sizeof fallback);
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    if (info->si_code <= 0) raise(signal);
}

void onFault(int signal, siginfo_t* info, void* context)
{
    GuardFrame* const frame = innermostFrame;
    if (frame == nullptr) {
        passOn(signal, info, context);
        return;
    }
    innermostFrame = frame->outer;
    frame->signal = signal;
    pthread_sigmask(SIG_SETMASK, frame->mask, nullptr);
    OSV_GUARD_JUMP(frame->jump);
}

// Installs the handlers on the first guarded call; when the library (or
// the program it is linked into) unloads, puts the previous dispositions
// back where the handlers are still ours, so that no later fault jumps
// into code that is gone. One installed later over ours chains to ours
// and keeps it.
class GuardHandlers {
public:
    GuardHandlers()
    {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = &onFault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < guardedSignalCount; ++i) {
            sigaction(guardedSignals[i], nullptr, &previousActions[i]);
            sigaction(guardedSignals[i], &action, nullptr);
        }
    }
    ~GuardHandlers()
    {
        for (int i = 0; i < guardedSignalCount; ++i) {
            struct sigaction current;
            if (sigaction(guardedSignals[i], nullptr, &current) != 0) continue;
            if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == &onFault)
                sigaction(guardedSignals[i], &previousActions[i], nullptr);
        }
    }
    GuardHandlers(const GuardHandlers&) = delete;
    GuardHandlers& operator=(const GuardHandlers&) = delete;
};

// An alternate signal stack for a thread that has none, removed when the
// thread ends. A thread's own alternate stack is kept.
class ThreadSignalStack {
public:
    ~ThreadSignalStack()
    {
        if (m_memory == nullptr) return;
        stack_t current;
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == m_usable) {
            stack_t off;
            std::memset(&off, 0, sizeof off);
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
        munmap(m_memory, m_size);
    }

    void install()
    {
        stack_t current;
        if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const long minimum = sysconf(_SC_SIGSTKSZ);
        std::size_t usable = 64 * 1024;
        if (minimum > 0 && static_cast<std::size_t>(minimum) * 4 > usable)
            usable = static_cast<std::size_t>(minimum) * 4;
        usable = (usable + page - 1) / page * page;
        // One inaccessible page below, so that overrunning it faults at once.
        void* memory =
            mmap(nullptr, usable + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return;
        mprotect(memory, page, PROT_NONE);
        stack_t stack;
        std::memset(&stack, 0, sizeof stack);
        stack.ss_sp = static_cast<char*>(memory) + page;
        stack.ss_size = usable;
        if (sigaltstack(&stack, nullptr) != 0) {
            munmap(memory, usable + page);
            return;
        }
        m_memory = memory;
        m_usable = stack.ss_sp;
        m_size = usable + page;
    }

private:
    void* m_memory = nullptr;
    void* m_usable = nullptr;
    std::size_t m_size = 0;
};

thread_local ThreadSignalStack signalStack;

__attribute__((noinline)) void prepareThreadOnce()
{
    static const GuardHandlers installed;
    (void)installed;
    signalStack.install();
    threadPrepared = true;
}

inline void prepareThread()
{
    if (!threadPrepared) prepareThreadOnce();
}

// Only this frame's setjmp point is jumped to; nothing in it lives across
// the jump but the frame, which the handler writes through its address.
// 0 when body returned, the signal when it faulted, -1 for a C++ exception.
// A forced unwind carries no C++ object, which the undefined-behaviour
// checker takes for a reference bound to null where it is caught.
__attribute__((no_sanitize("undefined"))) int callInFrame(GuardedBody body, void* context)
{
    GuardFrame frame;
    frame.outer = innermostFrame;
    frame.signal = 0;
    sigset_t entryMask;
    if (frame.outer != nullptr) {
        frame.mask = frame.outer->mask;
    } else if (scopeMask != nullptr) {
        frame.mask = scopeMask;
    } else {
        pthread_sigmask(SIG_SETMASK, nullptr, &entryMask);
        frame.mask = &entryMask;
    }
    if (OSV_GUARD_SET(frame.jump) != 0) return frame.signal;
    innermostFrame = &frame;
    try {
        body(context);
    } catch (abi::__forced_unwind&) {
        // pthread_exit or a cancellation ends the thread: it must go on.
        innermostFrame = frame.outer;
        throw;
    } catch (...) {
        innermostFrame = frame.outer;
        return -1;
    }
    innermostFrame = frame.outer;
    return 0;
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    default: return "signal";
    }
}

void setName(GuardedFault& fault, const char* name)
{
    std::strncpy(fault.name, name, sizeof fault.name - 1);
    fault.name[sizeof fault.name - 1] = 0;
}

}  // namespace

GuardedCallsScope::GuardedCallsScope() : m_outer(scopeMask)
{
    static_assert(sizeof m_mask >= sizeof(sigset_t), "room for the mask");
    sigset_t* const mask = reinterpret_cast<sigset_t*>(m_mask);
    pthread_sigmask(SIG_SETMASK, nullptr, mask);
    scopeMask = mask;
}

GuardedCallsScope::~GuardedCallsScope()
{
    scopeMask = static_cast<const sigset_t*>(m_outer);
}

bool runGuarded(GuardedBody body, void* context, GuardedFault& fault)
{
    prepareThread();
    const int outcome = callInFrame(body, context);
    if (outcome == 0) return true;
    setName(fault, outcome < 0 ? "C++ exception" : signalName(outcome));
    return false;
}
