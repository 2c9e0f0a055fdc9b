// Hands out chunk memory from 64 KiB heap blocks, so that large output never
// needs one contiguous buffer. Blocks live until the arena is emptied.
#pragma once

#include <cstdint>

#include "text/DPointerArray.h"

class BlockArena {
public:
    static constexpr int blockSize = 65536;

    // Blocks come with the chunks that need them: most documents' output
    // stays in the chunk store's tail and never needs one.
    BlockArena();
    ~BlockArena();

    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;

    // The next n bytes (n <= blockSize), or null when the heap is exhausted.
    char* allocate(int n);
    // Frees every block.
    void empty();

    int blockCount() const { return m_blocks.count(); }
    std::int64_t totalObtained() const { return m_total; }

private:
    bool obtainBlock();
    void freeBlocks();

    DPointerArray m_blocks;
    char* m_current = nullptr;
    int m_left = 0;
    char* m_next = nullptr;
    std::int64_t m_total = 0;
};
