// The apartment thread on Windows: a thread initialised for a
// single-threaded apartment that dispatches its window messages while it
// waits for work, as COM asks of such a thread. The caller and the thread
// meet under a critical section; two events only wake them, the flags say
// what happened.
#include "platform/ApartmentThread.h"

#include <atomic>
#include <new>

#include "PlatformSurface.h"

struct DApartmentThreadState {
    enum class Order { none, call, finish };

    CRITICAL_SECTION lock;
    // Wakes the thread: an order, or the caller has given up on it.
    HANDLE work = nullptr;
    // Wakes the caller: an answer.
    HANDLE answer = nullptr;
    HANDLE thread = nullptr;
    Order order = Order::none;
    GuardedBody body = nullptr;
    void* context = nullptr;
    bool answered = false;
    bool returned = false;
    GuardedFault fault{};
    bool ended = false;
    bool abandoned = false;
    // The owner's and the thread's.
    std::atomic<int> references{2};

    DApartmentThreadState() { InitializeCriticalSection(&lock); }
    ~DApartmentThreadState()
    {
        if (work != nullptr) CloseHandle(work);
        if (answer != nullptr) CloseHandle(answer);
        DeleteCriticalSection(&lock);
    }
    void release()
    {
        if (--references == 0) delete this;
    }
};

namespace {

class Held {
public:
    explicit Held(DApartmentThreadState& state) : m_lock(state.lock) { EnterCriticalSection(&m_lock); }
    ~Held() { LeaveCriticalSection(&m_lock); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    CRITICAL_SECTION& m_lock;
};

// Milliseconds to the deadline for a wait: INFINITE for none, 0 past it.
DWORD waitMilliseconds(const CallDeadline& deadline)
{
    if (!deadline) return INFINITE;
    const auto left = *deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // Past the longest finite wait: wait that long and look again.
    return ms >= static_cast<long long>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(ms);
}

bool pastDeadline(const CallDeadline& deadline)
{
    return deadline && std::chrono::steady_clock::now() >= *deadline;
}

// Waits on handle until done() holds (under the lock) or the deadline passes.
template <typename Done>
bool waitFor(DApartmentThreadState& state, HANDLE handle, const CallDeadline& deadline, Done done)
{
    for (;;) {
        {
            Held held(state);
            if (done()) return true;
        }
        if (pastDeadline(deadline)) return false;
        WaitForSingleObject(handle, waitMilliseconds(deadline));
    }
}

// Until an order or the end, with the thread's messages dispatched.
void waitForWork(DApartmentThreadState& state)
{
    for (;;) {
        {
            Held held(state);
            if (state.abandoned || state.order != DApartmentThreadState::Order::none) return;
        }
        const DWORD woken =
            MsgWaitForMultipleObjectsEx(1, &state.work, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woken == WAIT_OBJECT_0 + 1) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    }
}

DWORD WINAPI serve(void* parameter)
{
    DApartmentThreadState& state = *static_cast<DApartmentThreadState*>(parameter);
    const bool initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    for (;;) {
        waitForWork(state);
        GuardedBody body = nullptr;
        void* context = nullptr;
        {
            Held held(state);
            if (state.abandoned) break;
            if (state.order == DApartmentThreadState::Order::finish) break;
            state.order = DApartmentThreadState::Order::none;
            body = state.body;
            context = state.context;
        }
        GuardedFault fault{};
        const bool returned = runGuarded(body, context, fault);
        bool ends = false;
        {
            Held held(state);
            // Given up on: the caller has gone on without the answer.
            if (state.abandoned) break;
            state.answered = true;
            state.returned = returned;
            state.fault = fault;
            ends = !returned;
            if (ends) state.ended = true;
        }
        SetEvent(state.answer);
        if (ends) {
            state.release();
            return 1;
        }
    }
    bool finishing = false;
    {
        Held held(state);
        finishing = !state.abandoned;
    }
    // Leaving the apartment may run the filter server's code (whether it
    // can unload): guarded too, though nobody waits for its answer.
    if (finishing && initialised) {
        GuardedFault fault{};
        runGuarded([](void*) { CoUninitialize(); }, nullptr, fault);
    }
    {
        Held held(state);
        state.ended = true;
    }
    SetEvent(state.answer);
    state.release();
    return 0;
}

}  // namespace

DApartmentThread::~DApartmentThread()
{
    if (m_state == nullptr) return;
    {
        Held held(*m_state);
        if (!m_state->ended) m_state->abandoned = true;
    }
    SetEvent(m_state->work);
    CloseHandle(m_state->thread);
    m_state->release();
}

bool DApartmentThread::start()
{
    if (m_state != nullptr) return true;
    DApartmentThreadState* state = new (std::nothrow) DApartmentThreadState;
    if (state == nullptr) return false;
    state->work = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    state->answer = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (state->work != nullptr && state->answer != nullptr)
        state->thread = CreateThread(nullptr, 0, serve, state, 0, nullptr);
    if (state->thread == nullptr) {
        delete state;
        return false;
    }
    m_state = state;
    return true;
}

DApartmentThread::CallEnd DApartmentThread::call(GuardedBody body, void* context, GuardedFault& fault,
                                                 const CallDeadline& deadline)
{
    DApartmentThreadState& state = *m_state;
    {
        Held held(state);
        if (state.ended) {
            fault = state.fault;
            return CallEnd::faulted;
        }
        state.body = body;
        state.context = context;
        state.answered = false;
        state.order = DApartmentThreadState::Order::call;
    }
    SetEvent(state.work);
    waitFor(state, state.answer, deadline, [&state] { return state.answered; });
    Held held(state);
    if (!state.answered) {
        // Left to itself: it ends when (if ever) the call returns.
        state.abandoned = true;
        state.ended = true;
        SetEvent(state.work);
        return CallEnd::timedOut;
    }
    if (state.returned) return CallEnd::returned;
    fault = state.fault;
    return CallEnd::faulted;
}

bool DApartmentThread::finish(const CallDeadline& deadline)
{
    if (m_state == nullptr) return true;
    DApartmentThreadState& state = *m_state;
    {
        Held held(state);
        if (state.abandoned) return false;
        if (!state.ended) state.order = DApartmentThreadState::Order::finish;
    }
    SetEvent(state.work);
    // Until the thread is gone: nothing of ours runs on it after that.
    if (WaitForSingleObject(state.thread, waitMilliseconds(deadline)) == WAIT_OBJECT_0) return true;
    Held held(state);
    state.abandoned = true;
    return false;
}
