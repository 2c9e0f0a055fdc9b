#include "filterhost/CFrameOutbox.h"

namespace {

constexpr std::size_t batchBytes = 64 * 1024;
constexpr auto longCall = std::chrono::milliseconds(1);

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
    m_gathered.notify_all();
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
    const bool wasEmpty = m_pending.empty();
    m_pending.insert(m_pending.end(), frame, frame + bytes);
    if (m_pending.size() >= batchBytes) return sendLocked();
    // The watch thread waits only while something has gathered.
    if (wasEmpty) m_gathered.notify_one();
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
        if (m_pending.empty()) {
            m_gathered.wait(guard);
            continue;
        }
        m_gathered.wait_for(guard, longCall);
        if (m_pending.empty() || !m_inCall.load(std::memory_order_relaxed)) continue;
        const std::chrono::steady_clock::duration inCall(ticksNow() -
                                                         m_callStarted.load(std::memory_order_relaxed));
        if (inCall >= longCall) sendLocked();
    }
}
