/*
 * Owns a growable byte buffer whose contents do not survive growth, since ensureCapacity frees the
 * old buffer before it allocates.
 */
#include "io/CCharBufferBase.h"

#include <cstring>

#include "text/Heap.h"

CCharBufferBase::~CCharBufferBase()
{
    if (m_ownsBuffer) heapFree(m_buffer);
}

bool CCharBufferBase::ensureCapacity(std::int64_t n)
{
    if (m_buffer != nullptr && m_capacity >= n) return true;
    if (m_ownsBuffer) heapFree(m_buffer);
    m_buffer = nullptr;
    m_capacity = 0;
    m_ownsBuffer = 0;
    if (n < 0) return false;
    // The two extra bytes are neither zeroed nor counted in m_capacity.
    char* fresh = static_cast<char*>(heapAllocate(static_cast<std::size_t>(n) + 2));
    if (fresh == nullptr) return false;
    std::memset(fresh, 0, static_cast<std::size_t>(n));
    m_buffer = fresh;
    m_capacity = n;
    m_ownsBuffer = 1;
    return true;
}
