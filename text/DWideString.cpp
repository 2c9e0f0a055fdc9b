/*
 * Holds UTF-16 text in one growing block and fills it from UTF-8, ANSI or UTF-16. After start has
 * set up the storage, only reserve replaces the block, and edits finish in setLength, which stores
 * length and NUL together. A refused allocation does not throw: the methods look at the capacity
 * they really have and write no more than that. m_text and m_storage.block name the same memory
 * and must change together.
 */
#include "text/DWideString.h"

#include <cstring>

#include "text/AsciiText.h"
#include "text/Heap.h"
#include "text/UnicodeConversion.h"

namespace {

int wideLength(const WCHAR* text)
{
    int n = 0;
    while (text[n] != 0) ++n;
    return n;
}

}  // namespace

DWideString::DWideString()
{
    start(513);
}

DWideString::DWideString(const char* utf8)
{
    // Two extra units make the capacity the byte count plus 1, which is what assignUtf8 reserves,
    // so no second block is needed.
    start(utf8 ? static_cast<int>(std::strlen(utf8)) + 2 : 2);
    assignUtf8(utf8);
}

DWideString::~DWideString()
{
    if (m_storage.owned) heapFree(m_storage.block);
}

void DWideString::start(int units)
{
    m_storage.block = static_cast<WCHAR*>(heapAllocate(sizeof(WCHAR) * static_cast<std::size_t>(units)));
    m_storage.owned = m_storage.block != nullptr;
    // The fallback has room for two units and a NUL. It is part of the object, so owned stays
    // false and keeps it from heapFree.
    if (!m_storage.owned) {
        m_storage.block = m_storage.fallback;
        units = 3;
    }
    m_storage.units = units;
    m_text = m_storage.block;
    m_text[0] = 0;
    m_capacity = units - 1;
}

void DWideString::setLength(int n)
{
    m_length = n;
    m_text[n] = 0;
}

int DWideString::reserve(int n)
{
    if (n <= m_capacity) return m_capacity;
    const std::size_t units = static_cast<std::size_t>(n) + 1;
    WCHAR* fresh = static_cast<WCHAR*>(heapAllocate(sizeof(WCHAR) * units));
    // The 0 reports the refusal, but text and capacity are unchanged and the string remains
    // usable.
    if (fresh == nullptr) return 0;
    std::memcpy(fresh, m_text, sizeof(WCHAR) * (static_cast<std::size_t>(m_length) + 1));
    if (m_storage.owned) heapFree(m_storage.block);
    m_storage.block = fresh;
    m_storage.units = static_cast<std::int64_t>(units);
    m_storage.owned = true;
    m_text = fresh;
    m_capacity = n;
    return m_capacity;
}

void DWideString::assignUtf8(const char* text, int byteCount)
{
    if (byteCount < 0 && text != nullptr) byteCount = static_cast<int>(std::strlen(text));
    setLength(0);
    if (text == nullptr || byteCount == 0) return;
    // UTF-8 never yields more units than it has bytes: three bytes make one unit, four make a
    // surrogate pair. The byte count is therefore room enough before converting.
    reserve(byteCount + 1);
    if (ascii_text::isAscii(text, byteCount)) {
        // The capacity can still be the old one when reserve was refused.
        const int n = byteCount < m_capacity ? byteCount : m_capacity;
        ascii_text::copyAscii(text, n, m_text);
        setLength(n);
        return;
    }
    const char* source = text;
    WCHAR* target = m_text;
    convertUtf8ToUtf16(&source, text + byteCount, &target, m_text + m_capacity);
    setLength(static_cast<int>(target - m_text));
}

void DWideString::assignAnsi(const char* text)
{
    setLength(0);
    addAnsi(text);
}

void DWideString::appendAnsi(const char* text)
{
    addAnsi(text);
}

void DWideString::addAnsi(const char* text)
{
    if (text == nullptr || *text == 0) return;
    const int bytes = static_cast<int>(std::strlen(text));
    // With no output buffer the call only counts the units.
    const int total = m_length + MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0);
    if (total >= m_capacity) reserve(total);
    const int room = m_capacity - m_length;
    if (room <= 0) return;
    // A block too small for the whole text takes what fits.
    const int fits = bytes < room ? bytes : room;
    const int written = MultiByteToWideChar(CP_ACP, 0, text, fits, m_text + m_length, room);
    setLength(m_length + (written > 0 ? written : 0));
}

void DWideString::appendWide(const WCHAR* utf16, int count)
{
    if (utf16 == nullptr) return;
    if (count < 0) count = wideLength(utf16);
    // Adding the old capacity spares later appends a new block: length 500, capacity 512 and 20
    // more units give 1032. The source must lie outside this string, since growing frees the old
    // block before the copy.
    if (m_length + count > m_capacity) reserve(m_length + count + m_capacity);
    const int room = m_capacity - m_length;
    const int n = count < room ? count : room;
    std::memcpy(m_text + m_length, utf16, sizeof(WCHAR) * static_cast<std::size_t>(n));
    setLength(m_length + n);
}

void DWideString::insertWide(const WCHAR* utf16, int position)
{
    if (utf16 == nullptr || *utf16 == 0 || position < 0) return;
    if (position >= m_length) {
        appendWide(utf16, -1);
        return;
    }
    const int count = wideLength(utf16);
    reserve(m_length + count + 1);
    const int room = m_capacity - m_length;
    const int n = count < room ? count : room;
    // Opens a gap of n units, with memmove because the ranges may overlap: "XY" at position 1 of
    // "abcd" moves "bcd" to 3 and gives "aXYbcd".
    std::memmove(m_text + position + n, m_text + position,
                 sizeof(WCHAR) * static_cast<std::size_t>(m_length - position));
    std::memcpy(m_text + position, utf16, sizeof(WCHAR) * static_cast<std::size_t>(n));
    setLength(m_length + n);
}

void DWideString::remove(int position, int count)
{
    if (position < 0 || position >= m_length || count <= 0) return;
    if (count > m_length - position) count = m_length - position;
    // The NUL is not moved here; setLength writes it at the new end.
    std::memmove(m_text + position, m_text + position + count,
                 sizeof(WCHAR) * static_cast<std::size_t>(m_length - position - count));
    setLength(m_length - count);
}
