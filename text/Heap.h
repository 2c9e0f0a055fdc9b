// The heap behind the support library's buffers. Allocation failure is a
// null result, never an exception: each caller decides what failure means.
#pragma once

#include <cstddef>

void* heapAllocate(std::size_t bytes);
void heapFree(void* block);
