/*
 * Reads a chunk store as one run of bytes by copying a segment at a time into its own buffer: the
 * full chunks in order, then the tail. m_chunkIndex names the loaded segment, and together with
 * the cursor it gives the source position.
 */
#include "io/CReader_From_StringBuilder.h"

#include "io/ChunkStore.h"

CReader_From_StringBuilder::CReader_From_StringBuilder(std::int64_t bufferSize)
{
    ensureCapacity(bufferSize);
}

void CReader_From_StringBuilder::bind(const ChunkStore* store)
{
    m_store = store;
    rewind();
}

// The chunks, then the tail.
int CReader_From_StringBuilder::segmentCount() const
{
    return m_store ? m_store->chunkCount() + 1 : 0;
}

void CReader_From_StringBuilder::load(int index)
{
    if (index < m_store->chunkCount()) {
        setData(m_store->chunk(index), ChunkStore::chunkSize);
    } else {
        // An empty tail is refused by setData, which leaves the buffer empty.
        setData(m_store->tail().text(), m_store->tail().length());
    }
    m_chunkIndex = index;
}

void CReader_From_StringBuilder::rewind()
{
    m_cursor = 0;
    if (m_store) load(0);
}

std::int64_t CReader_From_StringBuilder::tell() const
{
    if (m_store && m_store->chunkCount() > 0)
        return std::int64_t(m_chunkIndex) * ChunkStore::chunkSize + m_cursor;
    return m_cursor;
}

bool CReader_From_StringBuilder::seek(std::int64_t position)
{
    // Handled first because a store with neither chunks nor tail text has a segment size of 0, by
    // which the code below would divide.
    if (position == 0) {
        rewind();
        return true;
    }
    if (m_store == nullptr || position < 0 || position > m_store->size()) return false;
    const int chunks = m_store->chunkCount();
    const std::int64_t segmentSize = chunks > 0 ? ChunkStore::chunkSize : m_store->tail().length();
    // Without chunks and with a tail of 100 bytes, a seek to 100 gives index 1; it is cut back to
    // 0 and the cursor becomes 100.
    std::int64_t index = position / segmentSize;
    // The end of a store without chunks lies past its only segment.
    if (index >= segmentCount()) index = segmentCount() - 1;
    load(static_cast<int>(index));
    m_cursor = position - index * segmentSize;
    return true;
}

bool CReader_From_StringBuilder::fill()
{
    m_cursor = 0;
    m_end = 0;
    if (m_store == nullptr) return false;
    const int index = m_chunkIndex + 1;
    if (index >= segmentCount()) return false;
    // An empty tail still counts as a successful load; read then copies nothing and gets false on
    // its next round.
    load(index);
    return true;
}

std::int32_t CReader_From_StringBuilder::getPermille() const
{
    const std::int64_t position = tell();
    const std::int64_t size = m_store ? m_store->size() : 0;
    if (position == 0 || size == 0) return 1000;
    return static_cast<std::int32_t>(position * 1000 / size);
}
