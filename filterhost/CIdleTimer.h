// Ends the host when it has waited for the library longer than its idle
// time, so that hosts of an engine that stopped converting go away by
// themselves. A thread of its own waits for the moment.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CIdleTimer {
public:
    CIdleTimer() = default;
    ~CIdleTimer();

    CIdleTimer(const CIdleTimer&) = delete;
    CIdleTimer& operator=(const CIdleTimer&) = delete;

    // Starts the thread; 0 ms: never.
    void start(std::uint32_t idleMs);
    // The host waits for the library from now on.
    void idle();
    // The library asked for something.
    void busy();

private:
    void watch();

    std::mutex m_lock;
    std::condition_variable m_stop;
    std::chrono::milliseconds m_idleTime{0};
    bool m_stopping = false;
    std::atomic<bool> m_idle{false};
    std::atomic<std::int64_t> m_idleSince{0};
    std::thread m_thread;
};
