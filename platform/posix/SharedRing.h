// One direction of a filter host's channel on Linux: a ring of bytes in a
// mapping both processes share, its two indices and the flags that say a
// side sleeps on the channel's socket. Each side keeps its own index to
// itself and checks the peer's before it uses it: the peer may be a host
// that broke, and nothing it writes may move a copy out of the ring.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "ring indices must be shared lock-free");

// In the shared mapping. The writer's and the reader's fields on lines of
// their own, so that neither side's stores slow the other's loads.
struct DRingControl {
    alignas(64) std::atomic<std::uint64_t> produced;
    std::atomic<std::uint32_t> writerSleeps;
    alignas(64) std::atomic<std::uint64_t> consumed;
    std::atomic<std::uint32_t> readerSleeps;
};

class DSharedRing {
public:
    enum class Step { moved, none, broken };

    // capacity: a power of two. Both sides start from the indices the
    // control holds when the ring is new (zero).
    void attach(DRingControl* control, unsigned char* bytes, std::size_t capacity);

    // The writer: copies in as much of bytes as there is room for and
    // publishes it; none when the ring is full.
    Step put(const void* bytes, std::size_t count, std::size_t& moved);
    // The reader: copies out what is there, at most capacity, and frees
    // its room; none when the ring is empty.
    Step take(void* buffer, std::size_t capacity, std::size_t& moved);

    // Whether the peer sleeps: asked after put or take, a peer that raised
    // its flag before is seen, or it sees what this side moved.
    bool readerSleeps() const;
    bool writerSleeps() const;
    // This side going to sleep (it looks once more after) or waking.
    void setReaderSleeps(bool sleeps);
    void setWriterSleeps(bool sleeps);

private:
    DRingControl* m_control = nullptr;
    unsigned char* m_bytes = nullptr;
    std::size_t m_capacity = 0;
    // This side's own index, and the last one it saw of the peer's.
    std::uint64_t m_own = 0;
    std::uint64_t m_peer = 0;
};
