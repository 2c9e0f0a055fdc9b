/*
 * Zeroes memory out of line, where the size is no constant.
 */
#include "text/ClearBytes.h"

#include <cstring>

void clearBytes(void* block, std::size_t bytes)
{
    std::memset(block, 0, bytes);
}
