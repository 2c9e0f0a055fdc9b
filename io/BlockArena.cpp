/*
 * Serves requests by moving a pointer through the current heap block and starts a new block when
 * the rest is too small. Single pieces are not freed; all blocks go together.
 */
#include "io/BlockArena.h"

#include "text/Heap.h"

BlockArena::BlockArena() : m_blocks(32, nullptr, false, false) {}

BlockArena::~BlockArena()
{
    freeBlocks();
}

bool BlockArena::obtainBlock()
{
    char* block = static_cast<char*>(heapAllocate(blockSize));
    if (block == nullptr) return false;
    // The list grows before any state changes, so on failure the current block stays in use.
    if (!m_blocks.ensure(m_blocks.count() + 1)) {
        heapFree(block);
        return false;
    }
    m_blocks.setAt(m_blocks.count(), block);
    // Whatever was left in the previous block is abandoned.
    m_current = block;
    m_next = block;
    m_left = blockSize;
    m_total += blockSize;
    return true;
}

char* BlockArena::allocate(int n)
{
    if (n > blockSize || n < 0) return nullptr;
    // Three requests for 30000 bytes: the third finds 5536 left and starts a new block.
    if (m_left < n && !obtainBlock()) return nullptr;
    char* bytes = m_next;
    m_next += n;
    m_left -= n;
    return bytes;
}

void BlockArena::freeBlocks()
{
    for (int i = 0; i < m_blocks.count(); ++i) heapFree(m_blocks.at(i));
    m_blocks.clear();
    m_current = m_next = nullptr;
    m_left = 0;
}

void BlockArena::empty()
{
    freeBlocks();
}
