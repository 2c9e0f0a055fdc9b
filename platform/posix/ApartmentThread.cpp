// The apartment thread on POSIX: a thread of ours that has initialised our
// COM stand-in for a single-threaded apartment, with a lock and a condition
// in place of the events the Windows side pumps messages around.
#include "platform/ApartmentThread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "PlatformSurface.h"

struct DApartmentThreadState {
    enum class Order { none, call, finish };

    std::mutex lock;
    std::condition_variable changed;
    Order order = Order::none;
    GuardedBody body = nullptr;
    void* context = nullptr;
    bool answered = false;
    bool returned = false;
    GuardedFault fault{};
    // The thread has ended its loop, or is to end it when its call returns.
    bool ended = false;
    bool abandoned = false;
    std::thread thread;
    // The owner's and the thread's.
    std::atomic<int> references{2};

    void release()
    {
        if (--references == 0) delete this;
    }
};

namespace {

// Waits for changed until ready(), or until the deadline; false past it.
template <typename Ready>
bool waitUntil(DApartmentThreadState& state, std::unique_lock<std::mutex>& held, const CallDeadline& deadline,
               Ready ready)
{
    if (!deadline) {
        state.changed.wait(held, ready);
        return true;
    }
    return state.changed.wait_until(held, *deadline, ready);
}

void serve(DApartmentThreadState* state)
{
    const bool initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    std::unique_lock<std::mutex> held(state->lock);
    for (;;) {
        state->changed.wait(
            held, [state] { return state->abandoned || state->order != DApartmentThreadState::Order::none; });
        if (state->abandoned) break;
        if (state->order == DApartmentThreadState::Order::finish) {
            held.unlock();
            if (initialised) CoUninitialize();
            held.lock();
            state->ended = true;
            state->changed.notify_all();
            break;
        }
        state->order = DApartmentThreadState::Order::none;
        const GuardedBody body = state->body;
        void* const context = state->context;
        held.unlock();
        GuardedFault fault{};
        const bool returned = runGuarded(body, context, fault);
        held.lock();
        // Given up on: the caller has gone on without the answer.
        if (state->abandoned) break;
        state->answered = true;
        state->returned = returned;
        state->fault = fault;
        if (!returned) state->ended = true;
        state->changed.notify_all();
        if (!returned) break;
    }
    state->ended = true;
    held.unlock();
    state->release();
}

}  // namespace

DApartmentThread::~DApartmentThread()
{
    if (m_state == nullptr) return;
    bool ended = false;
    {
        std::lock_guard<std::mutex> held(m_state->lock);
        ended = m_state->ended && !m_state->abandoned;
        if (!m_state->ended) {
            m_state->abandoned = true;
            m_state->changed.notify_all();
        }
    }
    if (m_state->thread.joinable()) {
        if (ended) {
            m_state->thread.join();
        } else {
            m_state->thread.detach();
        }
    }
    m_state->release();
}

bool DApartmentThread::start()
{
    if (m_state != nullptr) return true;
    DApartmentThreadState* state = new (std::nothrow) DApartmentThreadState;
    if (state == nullptr) return false;
    try {
        state->thread = std::thread(serve, state);
    } catch (...) {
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
    std::unique_lock<std::mutex> held(state.lock);
    if (state.ended) {
        fault = state.fault;
        return CallEnd::faulted;
    }
    state.body = body;
    state.context = context;
    state.answered = false;
    state.order = DApartmentThreadState::Order::call;
    state.changed.notify_all();
    CallEnd end = CallEnd::returned;
    if (!waitUntil(state, held, deadline, [&state] { return state.answered; })) {
        state.abandoned = true;
        state.ended = true;
        state.changed.notify_all();
        end = CallEnd::timedOut;
    } else if (!state.returned) {
        fault = state.fault;
        end = CallEnd::faulted;
    }
    held.unlock();
    // The thread ends by itself (or when its call returns): nobody waits
    // for it, not even the owner kept for good after such a call.
    if (end != CallEnd::returned && state.thread.joinable()) state.thread.detach();
    return end;
}

bool DApartmentThread::finish(const CallDeadline& deadline)
{
    if (m_state == nullptr) return true;
    DApartmentThreadState& state = *m_state;
    {
        std::unique_lock<std::mutex> held(state.lock);
        if (!state.ended) {
            state.order = DApartmentThreadState::Order::finish;
            state.changed.notify_all();
            if (!waitUntil(state, held, deadline, [&state] { return state.ended; })) {
                state.abandoned = true;
                state.ended = true;
                return false;
            }
        } else if (state.abandoned) {
            return false;
        }
    }
    if (state.thread.joinable()) state.thread.join();
    return true;
}
