#include "filterhost/CFrameOutbox.h"

#include <chrono>

namespace {

constexpr std::size_t batchBytes = 64 * 1024;
constexpr auto tick = std::chrono::milliseconds(1);
// The watch thread rests once neither a frame nor a call came for this many ticks.
constexpr int restAfterTicks = 100;

}  // namespace

CFrameOutbox::CFrameOutbox(DHostChannel& channel) : m_channel(channel)
{
    m_pending.reserve(batchBytes * 2);
}

void CFrameOutbox::start()
{
    if (!m_thread.joinable()) m_thread = std::thread([this] { watch(); });
}

CFrameOutbox::~CFrameOutbox()
{
    if (!m_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool CFrameOutbox::sendLocked()
{
    // A failed write is final: later sends return false without touching the channel.
    if (m_failed) return false;
    if (!m_pending.empty() && !m_channel.write(m_pending.data(), m_pending.size())) m_failed = true;
    m_pending.clear();
    return !m_failed;
}

bool CFrameOutbox::add(const unsigned char* frame, std::size_t bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pending.insert(m_pending.end(), frame, frame + bytes);
    m_added = true;
    if (m_pending.size() >= batchBytes) return sendLocked();
    // Only a resting watch thread needs a word.
    if (m_resting.load(std::memory_order_relaxed)) {
        m_resting.store(false, std::memory_order_relaxed);
        m_wake.notify_one();
    }
    return !m_failed;
}

bool CFrameOutbox::flush()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return sendLocked();
}

void CFrameOutbox::callStarted()
{
    // Only this thread counts, so a plain store does.
    m_calls.store(m_calls.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (m_resting.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_resting.store(false, std::memory_order_relaxed);
        m_wake.notify_one();
    }
}

bool CFrameOutbox::callEnded()
{
    const std::uint64_t call = m_calls.load(std::memory_order_relaxed);
    m_calls.store(call + 1, std::memory_order_relaxed);
    // True if the watch thread looked during this call: it stored, say, 5 while the counter stood
    // at 5.
    return m_seenInCall.load(std::memory_order_relaxed) == call;
}

void CFrameOutbox::watch()
{
    std::unique_lock<std::mutex> guard(m_lock);
    std::uint64_t lastCalls = 0;
    int quietTicks = 0;
    while (!m_stopping) {
        const std::uint64_t calls = m_calls.load(std::memory_order_relaxed);
        const bool inCall = (calls & 1) != 0;
        if (m_added || calls != lastCalls) {
            quietTicks = 0;
        } else if (!inCall && m_pending.empty() && ++quietTicks >= restAfterTicks) {
            m_resting.store(true, std::memory_order_relaxed);
            // Waits without a time limit; a stray wake just starts the count of quiet ticks again.
            m_wake.wait(guard);
            quietTicks = 0;
            continue;
        }
        m_added = false;
        if (inCall) {
            // The same call running at two looks in a row has taken a tick or more.
            if (m_seenInCall.load(std::memory_order_relaxed) == calls && !m_pending.empty()) sendLocked();
            m_seenInCall.store(calls, std::memory_order_relaxed);
        }
        lastCalls = calls;
        // Gives up the lock for the tick, so add and flush can get in.
        m_wake.wait_for(guard, tick);
    }
}
