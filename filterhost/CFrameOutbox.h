// The frames the host sends, gathered into few writes: a document's answers
// leave together when the host next waits for the library, when 64 KiB have
// gathered, or, when a call into the filter keeps them waiting, after 1 ms,
// so that what came before a call that hangs reaches the library long
// before its timeout. A thread of its own sends them then; it looks every
// millisecond while frames come and rests between documents far apart.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/HostChannel.h"

class CFrameOutbox {
public:
    explicit CFrameOutbox(DHostChannel& channel);
    ~CFrameOutbox();

    CFrameOutbox(const CFrameOutbox&) = delete;
    CFrameOutbox& operator=(const CFrameOutbox&) = delete;

    // Adds a whole frame; false when the library is gone.
    bool add(const unsigned char* frame, std::size_t bytes);
    // Sends what has gathered; false when the library is gone.
    bool flush();
    // Around each call into the filter.
    void callStarted();
    void callEnded() { m_inCall.store(false, std::memory_order_relaxed); }

private:
    bool sendLocked();
    void watch();

    DHostChannel& m_channel;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<unsigned char> m_pending;
    std::chrono::steady_clock::time_point m_lastAdded;
    bool m_resting = false;
    bool m_failed = false;
    bool m_stopping = false;
    std::atomic<bool> m_inCall{false};
    std::atomic<std::int64_t> m_callStarted{0};
    std::thread m_thread;
};
