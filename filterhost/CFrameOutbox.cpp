#include "filterhost/CFrameOutbox.h"

namespace {

constexpr std::size_t batchBytes = 64 * 1024;
constexpr auto longCall = std::chrono::milliseconds(1);
// The watch thread looks every longCall while frames come, and rests once
// none came for this long.
constexpr auto restAfter = std::chrono::milliseconds(100);

std::int64_t ticksNow()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

}  // namespace

CFrameOutbox::CFrameOutbox(DHostChannel& channel) : m_channel(channel)
{
    m_pending.reserve(batchBytes * 2);
    m_thread = std::thread([this] { watch(); });
}

CFrameOutbox::~CFrameOutbox()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool CFrameOutbox::sendLocked()
{
    if (m_failed) return false;
    if (!m_pending.empty() && !m_channel.write(m_pending.data(), m_pending.size())) m_failed = true;
    m_pending.clear();
    return !m_failed;
}

bool CFrameOutbox::add(const unsigned char* frame, std::size_t bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pending.insert(m_pending.end(), frame, frame + bytes);
    m_lastAdded = std::chrono::steady_clock::now();
    if (m_pending.size() >= batchBytes) return sendLocked();
    // Only a resting watch thread needs a word.
    if (m_resting) {
        m_resting = false;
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
    m_callStarted.store(ticksNow(), std::memory_order_relaxed);
    m_inCall.store(true, std::memory_order_relaxed);
}

void CFrameOutbox::watch()
{
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_stopping) {
        if (m_pending.empty() && std::chrono::steady_clock::now() - m_lastAdded >= restAfter) {
            m_resting = true;
            m_wake.wait(guard);
            continue;
        }
        m_wake.wait_for(guard, longCall);
        if (m_pending.empty() || !m_inCall.load(std::memory_order_relaxed)) continue;
        const std::chrono::steady_clock::duration inCall(ticksNow() -
                                                         m_callStarted.load(std::memory_order_relaxed));
        if (inCall >= longCall) sendLocked();
    }
}
