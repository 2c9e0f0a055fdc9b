// Zeroes bytes with the C library's memset, which picks its stores by the
// size: a clear the compiler inlines for a known size is a string
// instruction, twice as slow as vector stores for a block of 2 KiB.
#pragma once

#include <cstddef>

void clearBytes(void* block, std::size_t bytes);
