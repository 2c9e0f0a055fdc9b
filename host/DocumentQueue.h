// The documents between the walk and the workers: bounded, so that the walk
// runs only a little ahead of the conversions and memory stays the same
// whatever the size of the tree. Documents come in the walk's order, folder
// by folder; a worker takes the first one whose output folder no other
// worker is writing into, while there is one, since writes into one folder
// wait for each other in the file system.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "host/DocumentTree.h"

class DocumentQueue {
public:
    // What a worker holds between two documents: the folder of the last one.
    struct Hold {
        std::string folder;
        bool holding = false;
    };

    explicit DocumentQueue(std::size_t capacity) : m_capacity(capacity) {}

    // Waits for room; false once the queue is closed.
    bool push(TreeDocument&& document);
    // Lets go of hold's folder, waits for a document and holds its folder;
    // false when the walk has finished and none is left, or once the queue
    // is closed.
    bool pop(TreeDocument& document, Hold& hold);
    // The walk has handed over everything.
    void finish();
    // Stops both sides: pushes and pops answer false from now on.
    void close();
    // Whether the walk finished and every document was taken.
    bool drained() const;

private:
    // Documents of one folder, one after another in the walk.
    struct Run {
        std::string folder;
        std::deque<TreeDocument> documents;
    };

    bool isBusy(const std::string& folder) const;
    void letGo(Hold& hold);

    const std::size_t m_capacity;
    mutable std::mutex m_lock;
    std::condition_variable m_room;
    std::condition_variable m_ready;
    std::deque<Run> m_runs;
    std::size_t m_size = 0;
    // The folders workers write into now, with how many write there.
    std::vector<std::pair<std::string, std::size_t>> m_busy;
    // Who waits: a wake-up only for them, and the walk only once the queue
    // is half empty, so that the threads do not take turns document by
    // document.
    std::size_t m_waitingWorkers = 0;
    bool m_walkWaits = false;
    bool m_finished = false;
    bool m_closed = false;
};
