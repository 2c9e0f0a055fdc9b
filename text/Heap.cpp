/*
 * Passes requests on to malloc and free.
 */
#include "text/Heap.h"

#include <cstdlib>

void* heapAllocate(std::size_t bytes)
{
    // malloc(0) may return null, which would read as failure.
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void heapFree(void* block)
{
    std::free(block);
}
