// Console control handlers over the signals that ask a program to stop.
#include <signal.h>

#include <atomic>
#include <mutex>

#include "PlatformSurface.h"

namespace {

struct ControlSignal {
    int number;
    DWORD event;
};

constexpr ControlSignal controlSignals[] = {
    {SIGINT, CTRL_C_EVENT},
    {SIGQUIT, CTRL_BREAK_EVENT},
    {SIGHUP, CTRL_CLOSE_EVENT},
    {SIGTERM, CTRL_SHUTDOWN_EVENT},
};
constexpr int signalCount = sizeof controlSignals / sizeof controlSignals[0];
constexpr int mostHandlers = 8;

// Read by the signal handler, so lock-free atomics; changed under the lock.
std::atomic<PHANDLER_ROUTINE> handlers[mostHandlers];
std::atomic<int> handlerCount{0};
std::mutex registration;
// Filled when the first handler is added and put back when the last one is removed, so signals are
// untouched while no handler is registered.
struct sigaction previous[signalCount];

void onSignal(int number)
{
    DWORD event = CTRL_C_EVENT;
    for (const ControlSignal& control : controlSignals) {
        if (control.number == number) event = control.event;
    }
    // The newest handler is asked first, and one that returns TRUE ends the search, so older ones
    // do not hear of the event.
    for (int i = handlerCount.load() - 1; i >= 0; --i) {
        const PHANDLER_ROUTINE handler = handlers[i].load();
        if (handler != nullptr && handler(event)) return;
    }
    // No handler took the event, so the default action ends the program. The signal is blocked
    // while its own handler runs, so the raised one arrives once this function returns.
    signal(number, SIG_DFL);
    raise(number);
}

void catchSignals()
{
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    // Reads and writes of the threads that the signal interrupts go on.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < signalCount; ++i) sigaction(controlSignals[i].number, &action, &previous[i]);
}

void releaseSignals()
{
    for (int i = 0; i < signalCount; ++i) sigaction(controlSignals[i].number, &previous[i], nullptr);
}

}  // namespace

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add)
{
    if (handler == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Serialises adding and removing. onSignal does not take this lock: it could interrupt the
    // very thread that holds it and wait forever.
    const std::lock_guard<std::mutex> lock(registration);
    const int count = handlerCount.load();
    if (add) {
        if (count == mostHandlers) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The slot is filled before the count takes it in, and the signals are caught last, so
        // onSignal does not find an announced slot that is still empty.
        handlers[count].store(handler);
        handlerCount.store(count + 1);
        if (count == 0) catchSignals();
        return TRUE;
    }
    // Searches from the newest, so a handler added twice needs two removals, and the later
    // registration goes first.
    for (int i = count - 1; i >= 0; --i) {
        if (handlers[i].load() != handler) continue;
        // Closes the gap and keeps the order: A, B, C without A becomes B, C, C, and the lower
        // count then hides the last slot. A signal that read the old count may still look there,
        // which is why onSignal tests for null.
        for (int j = i; j + 1 < count; ++j) handlers[j].store(handlers[j + 1].load());
        handlerCount.store(count - 1);
        handlers[count - 1].store(nullptr);
        if (count == 1) releaseSignals();
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
