// The documents between the walk and the workers: bounded, so that the walk
// runs only a little ahead of the conversions and memory stays the same
// whatever the size of the tree.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

#include "host/DocumentTree.h"

class DocumentQueue {
public:
    explicit DocumentQueue(std::size_t capacity) : m_capacity(capacity) {}

    // Waits for room; false once the queue is closed.
    bool push(TreeDocument&& document);
    // Waits for a document; false when the walk has finished and none is
    // left, or once the queue is closed.
    bool pop(TreeDocument& document);
    // The walk has handed over everything.
    void finish();
    // Stops both sides: pushes and pops answer false from now on.
    void close();
    // Whether the walk finished and every document was taken.
    bool drained() const;

private:
    const std::size_t m_capacity;
    mutable std::mutex m_lock;
    std::condition_variable m_room;
    std::condition_variable m_ready;
    std::deque<TreeDocument> m_documents;
    // Who waits: a wake-up only for them, and the walk only once the queue
    // is half empty, so that the threads do not take turns document by
    // document.
    std::size_t m_waitingWorkers = 0;
    bool m_walkWaits = false;
    bool m_finished = false;
    bool m_closed = false;
};
