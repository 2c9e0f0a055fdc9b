/*
 * Carries written bytes to writeRaw through one staging buffer that the buffered and the staged
 * mode share. The inline writes copy while bytes fit below m_end; the rest reaches writeSlowly,
 * which picks the mode from m_bufferSize and m_stageBlock. m_end is derived from the buffer, its
 * capacity and the limits, so a change to one of these has to be followed by placeEnd. m_total
 * counts what has left the stage, and total() adds what is still in it.
 */
#include "io/CWriter.h"

#include <new>

#include "text/Heap.h"

namespace {

// writeRaw takes a 32-bit count; larger unbuffered writes go in pieces.
constexpr std::int64_t largestBlock = std::int64_t(1) << 30;
constexpr std::int64_t initialCapacity = 1023;

}  // namespace

// The staging buffer comes with the first buffered write: sinks that are
// made unbuffered, or that a document never writes to, need none.
CWriter::CWriter()
{
    placeEnd();
}

CWriter::~CWriter()
{
    // Staged bytes are not delivered here: the derived part is already gone, and writeRaw with it.
    // A sink that wants them delivered does so in its own destructor.
    heapFree(m_stage);
}

void CWriter::flush()
{
    deliverStaged();
}

void CWriter::placeEnd()
{
    std::int64_t limit = 0;
    if (m_bufferSize > 0) {
        // A buffer size without room reserved for it, as after construction (512 against 0), gives
        // no inline room, so the first write goes to writeBuffered, which allocates.
        limit = m_bufferSize <= m_capacity ? m_bufferSize : 0;
    } else if (m_stageBlock > 0) {
        limit = m_stageLimit < m_stageBlock ? m_stageLimit : m_stageBlock;
    }
    // One byte short, so that the write that fills the stage takes the slow path and is delivered
    // there: with 512, inline writes stop at 511.
    m_end = limit > 0 ? m_stage + (limit - 1) : m_stage;
}

void CWriter::reserveStage(std::int64_t capacity)
{
    if (capacity <= m_capacity) return;
    char* grown = static_cast<char*>(heapAllocate(static_cast<std::size_t>(capacity) + 1));
    if (grown == nullptr) throw std::bad_alloc();
    const std::int64_t staged = stagedLength();
    if (staged > 0) std::memcpy(grown, m_stage, static_cast<std::size_t>(staged));
    heapFree(m_stage);
    m_stage = grown;
    m_cursor = grown + staged;
    m_capacity = capacity;
}

void CWriter::deliverStaged()
{
    if (m_bufferSize == 0 || m_cursor == m_stage) return;
    const std::int64_t staged = stagedLength();
    m_total += staged;
    // Emptied before writeRaw, so that total() is already right during the call and an exception
    // cannot lead to a second delivery.
    m_cursor = m_stage;
    writeRaw(m_stage, static_cast<std::int32_t>(staged));
}

void CWriter::setBufferSize(std::int32_t size)
{
    if (size < 0) size = 0;
    if (size > 0) reserveStage(size);
    m_bufferSize = size;
    placeEnd();
}

void CWriter::stageWrites(std::int32_t capacity)
{
    reserveStage(capacity);
    m_stageBlock = capacity;
    placeEnd();
}

void CWriter::setStageLimit(std::int64_t bytes)
{
    m_stageLimit = bytes;
    placeEnd();
}

void CWriter::deliverStage()
{
    const std::int64_t staged = stagedLength();
    if (staged == 0) return;
    m_total += staged;
    m_cursor = m_stage;
    placeEnd();
    writeRaw(m_stage, static_cast<std::int32_t>(staged));
}

void CWriter::dropStage()
{
    m_total += stagedLength();
    m_cursor = m_stage;
    placeEnd();
}

bool CWriter::makeRoom(std::int64_t n)
{
    if (room() >= n) return true;
    // A buffered sink must get blocks of exactly its buffer size, so its stage is not delivered
    // early.
    if (m_bufferSize != 0 || m_stageBlock == 0) return false;
    deliverStage();
    return room() >= n;
}

void CWriter::deliver(const char* bytes, std::int64_t length)
{
    while (length > 0) {
        const std::int64_t piece = length < largestBlock ? length : largestBlock;
        writeRaw(bytes, static_cast<std::int32_t>(piece));
        bytes += piece;
        length -= piece;
    }
}

void CWriter::writeSlowly(const char* bytes, std::int64_t length)
{
    if (bytes == nullptr || length <= 0) return;
    if (m_bufferSize > 0) {
        writeBuffered(bytes, length);
    } else if (m_stageBlock > 0) {
        writeStaged(bytes, length);
    } else {
        m_total += length;
        deliver(bytes, length);
    }
}

void CWriter::writeBuffered(const char* bytes, std::int64_t length)
{
    // The buffer comes with the first buffered write (or after a refusal).
    reserveStage(m_bufferSize > initialCapacity ? m_bufferSize : initialCapacity);
    while (length > 0) {
        // Never 0, since a full stage is delivered at once. With size 512 and 500 staged, 600
        // bytes go as 12, 512 and a staged 76.
        const std::int64_t room = m_bufferSize - stagedLength();
        const std::int64_t piece = length < room ? length : room;
        std::memcpy(m_cursor, bytes, static_cast<std::size_t>(piece));
        m_cursor += piece;
        bytes += piece;
        length -= piece;
        if (stagedLength() >= m_bufferSize) deliverStaged();
    }
    placeEnd();
}

void CWriter::writeStaged(const char* bytes, std::int64_t length)
{
    // A write that does not fit ends the block staged before it; one that
    // starts at the limit, or that fills a block alone, goes alone.
    if (stagedLength() < m_stageLimit && length >= m_stageBlock - stagedLength()) deliverStage();
    // Tested again because deliverStage runs writeRaw, which may have moved the limit.
    if (stagedLength() >= m_stageLimit || length >= m_stageBlock - stagedLength()) {
        deliverStage();
        m_total += length;
        deliver(bytes, length);
        return;
    }
    std::memcpy(m_cursor, bytes, static_cast<std::size_t>(length));
    m_cursor += length;
}
