#include "filterhost/CIdleTimer.h"

#include <cstdlib>

CIdleTimer::~CIdleTimer()
{
    if (!m_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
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
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_idle = true;
        m_idleSince = std::chrono::steady_clock::now();
    }
    m_changed.notify_all();
}

void CIdleTimer::busy()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_idle = false;
}

void CIdleTimer::watch()
{
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_stopping) {
        if (!m_idle) {
            m_changed.wait(guard);
            continue;
        }
        const auto until = m_idleSince + m_idleTime;
        if (std::chrono::steady_clock::now() >= until) {
            // Nothing of a document is open while idle: nothing to finish.
            std::_Exit(0);
        }
        m_changed.wait_until(guard, until);
    }
}
