// The frames the host sends, gathered into few writes: a document's answers
// leave together when the host next waits for the library, when 64 KiB have
// gathered, or, when a call into the filter keeps them waiting, after a
// millisecond or two, so that what came before a call that hangs reaches
// the library long before its timeout. A thread of its own sends them then;
// it looks every millisecond while frames or calls come and rests between
// documents far apart. The calls are counted, not timed: a call the thread
// finds running at two looks in a row has taken long. The thread starts
// with start(), once the host has confined itself, so that it runs
// confined too; until then frames leave only with flush.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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

    // Starts the thread that sends frames kept waiting.
    void start();
    // Adds a whole frame; false when the library is gone.
    bool add(const unsigned char* frame, std::size_t bytes);
    // Sends what has gathered; false when the library is gone.
    bool flush();
    // Around each call into the filter. callEnded tells whether the watch
    // thread found the call running: a call of a millisecond or more does,
    // a short one seldom.
    void callStarted();
    bool callEnded();

private:
    bool sendLocked();
    void watch();

    DHostChannel& m_channel;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<unsigned char> m_pending;
    bool m_added = false;
    bool m_failed = false;
    bool m_stopping = false;
    std::atomic<bool> m_resting{false};
    // Calls started and ended, counted: odd while a call runs.
    std::atomic<std::uint64_t> m_calls{0};
    // The count the watch thread last found odd.
    std::atomic<std::uint64_t> m_seenInCall{0};
    std::thread m_thread;
};
