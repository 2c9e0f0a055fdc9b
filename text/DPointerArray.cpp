/*
 * Keeps pointers in one heap block that grows on demand. Both setAt and ensure go through grow,
 * which moves the entries in use to a larger block, so a pointer into the old block is dead
 * afterwards. Flags set at construction choose what fills unused slots and whether ensure throws
 * on a refused allocation.
 */
#include "text/DPointerArray.h"

#include <cstring>
#include <new>

#include "text/Heap.h"

DPointerArray::DPointerArray(int initialCapacity, void* defaultItem, bool fillNewSlots, bool throwOnFailure)
    : m_defaultItem(defaultItem), m_fillNewSlots(fillNewSlots), m_throwOnFailure(throwOnFailure)
{
    // An array that starts without memory grows later.
    grow(initialCapacity, false);
}

DPointerArray::~DPointerArray()
{
    heapFree(m_items);
}

bool DPointerArray::ensure(int n)
{
    return grow(n, m_throwOnFailure);
}

bool DPointerArray::grow(int n, bool throwOnFailure)
{
    if (m_capacity >= n) return true;
    // At least doubles: capacity 8 asked for 9 becomes 16, asked for 40 becomes 40.
    const int grown = n > 2 * m_capacity ? n : 2 * m_capacity;
    void** fresh = static_cast<void**>(heapAllocate(sizeof(void*) * static_cast<std::size_t>(grown)));
    if (fresh == nullptr) {
        if (throwOnFailure) throw std::bad_alloc();
        return false;
    }
    if (m_count > 0) std::memcpy(fresh, m_items, sizeof(void*) * static_cast<std::size_t>(m_count));
    void* const filler = m_fillNewSlots ? m_defaultItem : nullptr;
    for (int i = m_count; i < grown; ++i) fresh[i] = filler;
    heapFree(m_items);
    m_items = fresh;
    m_capacity = grown;
    return true;
}

void DPointerArray::setAt(int i, void* item)
{
    if (i < 0 || !ensure(i + 1)) return;
    if (m_count < i + 1) m_count = i + 1;
    m_items[i] = item;
}
