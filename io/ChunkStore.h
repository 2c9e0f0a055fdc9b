// Output kept in memory: full chunks of exactly 8192 bytes in order, then a
// tail shorter than a chunk between writes.
#pragma once

#include <cstdint>

#include "io/BlockArena.h"
#include "text/DPointerArray.h"
#include "text/DString.h"

class ChunkStore {
public:
    static constexpr int chunkSize = 8192;

    ChunkStore();

    int chunkCount() const { return m_chunks.count(); }
    const char* chunk(int i) const { return static_cast<const char*>(m_chunks.at(i)); }
    const DString& tail() const { return m_tail; }
    std::int64_t size() const { return std::int64_t(chunkCount()) * chunkSize + m_tail.length(); }
    const BlockArena& arena() const { return m_arena; }

    // False when a chunk could not be obtained; what was stored before stays.
    bool append(const char* bytes, std::int64_t length);
    // Drops everything; the chunk list keeps its capacity.
    void empty();

private:
    bool pushChunk(const char* bytes);
    bool normalise();

    DPointerArray m_chunks;
    BlockArena m_arena;
    DString m_tail;
};
