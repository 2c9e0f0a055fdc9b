#include "filterhost/CIdleTimer.h"

#include <cstdlib>

namespace {

std::int64_t ticksNow()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

}  // namespace

CIdleTimer::~CIdleTimer()
{
    if (!m_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_stop.notify_all();
    m_thread.join();
}

void CIdleTimer::start(std::uint32_t idleMs)
{
    if (idleMs == 0 || m_thread.joinable()) return;
    m_idleTime = std::chrono::milliseconds(idleMs);
    m_thread = std::thread([this] { watch(); });
}

void CIdleTimer::idle()
{
    m_idleSince.store(ticksNow(), std::memory_order_relaxed);
    m_idle.store(true, std::memory_order_release);
}

void CIdleTimer::busy()
{
    m_idle.store(false, std::memory_order_relaxed);
}

void CIdleTimer::watch()
{
    // Without a word from the host's thread: it looks when the idle time
    // would be over. The library takes no host idle for more than half of
    // it, so none ends while a request is on its way.
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_stopping) {
        const auto now = std::chrono::steady_clock::now();
        auto until = now + m_idleTime;
        if (m_idle.load(std::memory_order_acquire)) {
            const std::chrono::steady_clock::time_point since(
                std::chrono::steady_clock::duration(m_idleSince.load(std::memory_order_relaxed)));
            // Nothing of a document is open while idle: nothing to finish.
            if (now - since >= m_idleTime) std::_Exit(0);
            until = since + m_idleTime;
        }
        m_stop.wait_until(guard, until);
    }
}
