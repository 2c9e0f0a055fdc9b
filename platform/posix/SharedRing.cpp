#include "SharedRing.h"

#include <cstring>

void DSharedRing::attach(DRingControl* control, unsigned char* bytes, std::size_t capacity)
{
    m_control = control;
    m_bytes = bytes;
    m_capacity = capacity;
    m_own = 0;
    m_peer = 0;
}

DSharedRing::Step DSharedRing::put(const void* bytes, std::size_t count, std::size_t& moved)
{
    moved = 0;
    const std::uint64_t consumed = m_control->consumed.load(std::memory_order_seq_cst);
    // The reader's index only grows and never passes what was written.
    if (consumed < m_peer || consumed > m_own) return Step::broken;
    m_peer = consumed;
    const std::size_t room = m_capacity - static_cast<std::size_t>(m_own - consumed);
    if (room == 0 || count == 0) return Step::none;
    moved = count < room ? count : room;
    const std::size_t at = static_cast<std::size_t>(m_own) & (m_capacity - 1);
    const std::size_t first = moved < m_capacity - at ? moved : m_capacity - at;
    std::memcpy(m_bytes + at, bytes, first);
    std::memcpy(m_bytes, static_cast<const unsigned char*>(bytes) + first, moved - first);
    m_own += moved;
    m_control->produced.store(m_own, std::memory_order_seq_cst);
    return Step::moved;
}

DSharedRing::Step DSharedRing::take(void* buffer, std::size_t capacity, std::size_t& moved)
{
    moved = 0;
    const std::uint64_t produced = m_control->produced.load(std::memory_order_seq_cst);
    // The writer's index only grows and never runs more than the ring ahead.
    if (produced < m_peer || produced - m_own > m_capacity) return Step::broken;
    m_peer = produced;
    const std::size_t held = static_cast<std::size_t>(produced - m_own);
    if (held == 0 || capacity == 0) return Step::none;
    moved = held < capacity ? held : capacity;
    const std::size_t at = static_cast<std::size_t>(m_own) & (m_capacity - 1);
    const std::size_t first = moved < m_capacity - at ? moved : m_capacity - at;
    std::memcpy(buffer, m_bytes + at, first);
    std::memcpy(static_cast<unsigned char*>(buffer) + first, m_bytes, moved - first);
    m_own += moved;
    m_control->consumed.store(m_own, std::memory_order_seq_cst);
    return Step::moved;
}

// Every index and flag is read and written in one total order: a side that
// raised its flag and then looked at the index, and a side that moved the
// index and then looked at the flag, cannot both miss the other.
bool DSharedRing::readerSleeps() const
{
    return m_control->readerSleeps.load(std::memory_order_seq_cst) != 0;
}

bool DSharedRing::writerSleeps() const
{
    return m_control->writerSleeps.load(std::memory_order_seq_cst) != 0;
}

void DSharedRing::setReaderSleeps(bool sleeps)
{
    m_control->readerSleeps.store(sleeps ? 1 : 0, std::memory_order_seq_cst);
}

void DSharedRing::setWriterSleeps(bool sleeps)
{
    m_control->writerSleeps.store(sleeps ? 1 : 0, std::memory_order_seq_cst);
}
