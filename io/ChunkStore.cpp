#include "io/ChunkStore.h"

#include <cstring>

// The tail has room for a chunk less one byte and a block just short of a
// chunk after it, so it never grows while bytes are appended.
ChunkStore::ChunkStore() : m_chunks(32, nullptr, false, false), m_tail(2 * chunkSize - 1) {}

bool ChunkStore::pushChunk(const char* bytes)
{
    if (!m_chunks.ensure(m_chunks.count() + 1)) return false;
    char* chunk = m_arena.allocate(chunkSize);
    if (chunk == nullptr) return false;
    std::memcpy(chunk, bytes, chunkSize);
    m_chunks.setAt(m_chunks.count(), chunk);
    return true;
}

bool ChunkStore::normalise()
{
    while (m_tail.length() > chunkSize - 1) {
        if (!pushChunk(m_tail.text())) return false;
        m_tail.remove(0, chunkSize);
    }
    return true;
}

bool ChunkStore::append(const char* bytes, std::int64_t length)
{
    if (bytes == nullptr || length <= 0) return true;
    if (length >= chunkSize) {
        // Large blocks fill chunks straight from the caller's bytes.
        while (length >= chunkSize) {
            if (m_tail.isEmpty()) {
                if (!pushChunk(bytes)) return false;
                bytes += chunkSize;
                length -= chunkSize;
            } else {
                const std::int64_t fill = chunkSize - m_tail.length();
                m_tail.append(bytes, fill);
                bytes += fill;
                length -= fill;
                if (!normalise()) return false;
            }
        }
    }
    m_tail.append(bytes, length);
    return normalise();
}

void ChunkStore::empty()
{
    m_arena.empty();
    m_chunks.clear();
    m_tail.clear();
}
