/*
 * Packs strings into one heap block, each ended by a NUL, with one more NUL after the last, and
 * keeps an index of pointers to their starts. New strings go in through addUnits; addPair and
 * tokenize choose what to store and hand it over. When the block is full, growBlock moves the
 * units to a larger one and rebuildIndex finds the strings again by walking the block. That walk
 * stops at the first empty string, so none may be stored.
 */
#include "text/DPackedStringList.h"

#include <cstring>

#include "text/Heap.h"

namespace {

constexpr int initialBlockUnits = 1024;
constexpr int initialIndexEntries = 32;

template <typename Unit>
bool isBlankUnit(Unit c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

template <typename Unit>
bool isBlankRange(const Unit* text, int length)
{
    for (int i = 0; i < length; ++i) {
        if (!isBlankUnit(text[i])) return false;
    }
    return true;
}

template <typename Unit>
int unitLength(const Unit* text)
{
    int n = 0;
    while (text[n] != 0) ++n;
    return n;
}

template <typename Unit>
bool isBlankString(const Unit* text)
{
    return text == nullptr || isBlankRange(text, unitLength(text));
}

template <typename Unit>
bool isOneOf(Unit c, const Unit* set)
{
    for (; *set != 0; ++set) {
        if (*set == c) return true;
    }
    return false;
}

template <typename Unit>
Unit* allocateUnits(int units)
{
    return static_cast<Unit*>(heapAllocate(sizeof(Unit) * static_cast<std::size_t>(units)));
}

}  // namespace

template <typename Unit>
DPackedStringList<Unit>::DPackedStringList() : m_index(initialIndexEntries)
{
    m_block = allocateUnits<Unit>(initialBlockUnits);
    if (m_block == nullptr) return;
    m_blockCapacity = initialBlockUnits;
    m_block[0] = m_block[1] = 0;
}

template <typename Unit>
DPackedStringList<Unit>::~DPackedStringList()
{
    heapFree(m_block);
}

// The result points into the block, so it is valid only until the list grows or is cleared.
template <typename Unit>
const Unit* DPackedStringList<Unit>::item(int i) const
{
    static const Unit empty[1] = {0};
    const void* entry = m_index.at(i);
    return entry ? static_cast<const Unit*>(entry) : empty;
}

template <typename Unit>
void DPackedStringList<Unit>::clear()
{
    m_count = 0;
    m_used = 1;
    m_index.clear();
    if (m_block) m_block[0] = m_block[1] = 0;
}

template <typename Unit>
bool DPackedStringList<Unit>::growBlock(int length)
{
    int size = length + 2 * m_blockCapacity + 1;
    // A list that never got its first block still needs room for both NULs.
    if (size < m_used + length + 1) size = m_used + length + 1;
    if (size < 3) size = 3;
    Unit* fresh = allocateUnits<Unit>(size);
    if (fresh == nullptr) return false;
    if (m_block) {
        std::memcpy(fresh, m_block, sizeof(Unit) * static_cast<std::size_t>(m_used));
    } else {
        fresh[0] = 0;
    }
    fresh[m_used] = 0;
    heapFree(m_block);
    m_block = fresh;
    m_blockCapacity = size;
    // The index still points into the freed block.
    rebuildIndex();
    return true;
}

template <typename Unit>
void DPackedStringList<Unit>::rebuildIndex()
{
    m_index.clear();
    int position = 0;
    m_count = 0;
    while (m_block[position] != 0) {
        m_index.setAt(m_count++, m_block + position);
        position += unitLength(m_block + position) + 1;
    }
    m_used = position + 1;
}

template <typename Unit>
int DPackedStringList<Unit>::addUnits(const Unit* text, int length)
{
    static const Unit blank[2] = {' ', 0};
    if (text != nullptr && length < 0) length = unitLength(text);
    // An empty string would read as the end of the list, so null and empty texts go in as one
    // blank.
    if (text == nullptr || length <= 0) {
        text = blank;
        length = 1;
    }
    if (m_used + length + 1 >= m_blockCapacity && !growBlock(length)) return 0;
    // m_used counts the closing NUL, which the new string overwrites. Adding ab to an empty list
    // (m_used 1) writes a, b, NUL, NUL from position 0, makes m_used 4 and returns 3; a return of
    // 0 means that the block could not grow.
    Unit* place = m_block + m_used - 1;
    m_index.setAt(m_count, place);
    std::memcpy(place, text, sizeof(Unit) * static_cast<std::size_t>(length));
    place[length] = 0;
    place[length + 1] = 0;
    m_used += length + 1;
    m_count += 1;
    return length + 1;
}

template <typename Unit>
void DPackedStringList<Unit>::dropLast()
{
    // With its first unit zero the last string reads as the end, so the walk leaves it out.
    Unit* last = static_cast<Unit*>(m_index.at(m_count - 1));
    *last = 0;
    rebuildIndex();
}

template <typename Unit>
void DPackedStringList<Unit>::addPair(const Unit* name, const Unit* value)
{
    if (isBlankString(name) || isBlankString(value)) return;
    if (addUnits(name, -1) == 0) return;
    // Names and values alternate: a name whose value cannot follow goes.
    if (addUnits(value, -1) == 0) dropLast();
}

// A kept empty token is stored as a blank, but text after the last delimiter goes in only if it is
// not blank, whatever keepEmpty says. With a comma as delimiter and keepEmpty set, "a,,b," gives
// a, a blank and b.
template <typename Unit>
void DPackedStringList<Unit>::tokenize(const Unit* text, const Unit* delimiters, bool keepEmpty)
{
    static const Unit none[1] = {0};
    if (text == nullptr) return;
    if (delimiters == nullptr) delimiters = none;
    const Unit* token = text;
    const Unit* at = text;
    for (; *at != 0; ++at) {
        if (!isOneOf(*at, delimiters)) continue;
        const int length = static_cast<int>(at - token);
        if (keepEmpty || !isBlankRange(token, length)) addUnits(token, length);
        token = at + 1;
    }
    const int length = static_cast<int>(at - token);
    if (length > 0 && !isBlankRange(token, length)) addUnits(token, length);
}

// The template bodies live here, so a list of another unit type would not link.
template class DPackedStringList<char>;
template class DPackedStringList<WCHAR>;
