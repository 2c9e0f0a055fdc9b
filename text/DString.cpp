#include "text/DString.h"

#include <cstring>
#include <new>

#include "text/AsciiText.h"
#include "text/Heap.h"
#include "text/TextKernels.h"
#include "text/UnicodeConversion.h"

namespace {

std::int64_t wideLength(const WCHAR* text)
{
    std::int64_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

}  // namespace

bool isBlankText(const char* text)
{
    if (text == nullptr) return true;
    for (; *text != 0; ++text) {
        if (!isBlankChar(*text)) return false;
    }
    return true;
}

DString::DString(std::int64_t capacity)
{
    allocateOwned(capacity);
}

DString::DString(char* externalBuffer, std::int64_t size)
{
    takeExternal(externalBuffer, size);
}

DString::DString(char* externalBuffer, std::int64_t size, bool holdsText, bool exactLength)
{
    if (!holdsText || externalBuffer == nullptr || size == 0) {
        takeExternal(externalBuffer, size);
        return;
    }
    m_buffer = externalBuffer;
    // The size is read in three ways. Negative measures the text up to its NUL. With exactLength
    // it is the text's own length, and the byte after the text must be readable because reserve
    // copies it as the NUL. Otherwise it is the whole buffer: size 8 holding "abc" gives length 3
    // and capacity 7.
    if (size < 0) {
        m_length = m_capacity = static_cast<std::int64_t>(std::strlen(externalBuffer));
    } else if (exactLength) {
        m_length = m_capacity = size;
    } else {
        const void* nul = std::memchr(externalBuffer, 0, static_cast<std::size_t>(size));
        m_length = nul ? static_cast<const char*>(nul) - externalBuffer : size;
        m_capacity = size - 1;
        // Text that fills the whole buffer loses its last byte to the NUL.
        if (m_length > m_capacity) {
            m_length = m_capacity;
            m_buffer[m_length] = 0;
        }
    }
}

DString::DString(const char* text)
{
    if (text == nullptr) text = "";
    const std::int64_t n = static_cast<std::int64_t>(std::strlen(text));
    allocateOwned(n);
    // Without memory the string stays empty and has no buffer.
    if (m_buffer) {
        std::memcpy(m_buffer, text, static_cast<std::size_t>(n) + 1);
        m_length = n;
    }
}

DString::DString(const WCHAR* utf16)
{
    // The same size that assignAsciiOrConvert asks for, so the text needs no second allocation: 10
    // units reserve 62.
    allocateOwned(utf16 ? 5 * wideLength(utf16) + 12 : 12);
    assignUtf16(utf16);
}

DString::~DString()
{
    if (m_ownsBuffer) heapFree(m_buffer);
}

void DString::takeExternal(char* externalBuffer, std::int64_t size)
{
    if (externalBuffer == nullptr || size <= 1) {
        allocateOwned(size > 512 ? size : 512);
        return;
    }
    m_buffer = externalBuffer;
    m_buffer[0] = 0;
    m_capacity = size - 1;
}

void DString::allocateOwned(std::int64_t capacity)
{
    if (capacity < 0) capacity = 0;
    m_buffer = static_cast<char*>(heapAllocate(static_cast<std::size_t>(capacity) + 1));
    if (m_buffer == nullptr) {
        m_capacity = 0;
        return;
    }
    m_buffer[0] = 0;
    m_capacity = capacity;
    m_ownsBuffer = true;
}

// The new block is filled before the old one is freed, so a refused allocation leaves the text as
// it was. A lent buffer is only abandoned, and from then on the string owns its block.
bool DString::reserve(std::int64_t n)
{
    if (m_capacity >= n) return true;
    char* fresh = static_cast<char*>(heapAllocate(static_cast<std::size_t>(n) + 1));
    if (fresh == nullptr) return false;
    if (m_buffer) {
        std::memcpy(fresh, m_buffer, static_cast<std::size_t>(m_length) + 1);
    } else {
        fresh[0] = 0;
    }
    if (m_ownsBuffer) heapFree(m_buffer);
    m_buffer = fresh;
    m_capacity = n;
    m_ownsBuffer = true;
    return true;
}

void DString::reserveOrThrow(std::int64_t n)
{
    if (!reserve(n)) throw std::bad_alloc();
}

// Room for n more bytes: one byte doubles, more add the old capacity.
void DString::growFor(std::int64_t n)
{
    // Byte by byte, capacity 0 goes to 1, 3 and 7, which keeps allocations rare. For longer text,
    // length 10 and capacity 12 with 5 more bytes give 27.
    if (n == 1) {
        if (m_length >= m_capacity) reserveOrThrow(2 * m_capacity + 1);
    } else if (m_capacity < m_length + n) {
        reserveOrThrow(m_length + n + m_capacity);
    }
}

void DString::clear()
{
    m_length = 0;
    if (m_buffer) m_buffer[0] = 0;
}

void DString::append(const char* text)
{
    if (text == nullptr) return;
    append(text, static_cast<std::int64_t>(std::strlen(text)));
}

void DString::append(const char* text, std::int64_t n)
{
    if (text == nullptr || n <= 0) return;
    // The text may live in this string's own buffer, which growing replaces.
    const bool inside = m_buffer && text >= m_buffer && text <= m_buffer + m_length;
    // The offset stays valid when the block moves, where the pointer would not, so a string can
    // append its own text().
    const std::int64_t offset = inside ? text - m_buffer : 0;
    growFor(n);
    if (inside) text = m_buffer + offset;
    std::memmove(m_buffer + m_length, text, static_cast<std::size_t>(n));
    m_length += n;
    m_buffer[m_length] = 0;
}

void DString::appendChar(char c)
{
    growFor(1);
    m_buffer[m_length++] = c;
    m_buffer[m_length] = 0;
}

void DString::assign(const char* text)
{
    // Clearing first would wipe the source. A pointer further into the buffer still works, because
    // append shifts the bytes to the front: text() + 2 of "abcd" leaves "cd".
    if (text != nullptr && text == m_buffer) return;
    clear();
    append(text);
}

void DString::assign(const DString& other)
{
    // Two strings can be wrapped around one lent buffer, and clearing this one would then empty
    // the other before the copy.
    if (&other == this || (m_buffer != nullptr && other.m_buffer == m_buffer)) return;
    clear();
    if (other.isEmpty()) return;
    reserveOrThrow(other.m_length + 1);
    std::memcpy(m_buffer, other.m_buffer, static_cast<std::size_t>(other.m_length) + 1);
    m_length = other.m_length;
}

void DString::assignUtf16(const WCHAR* utf16)
{
    assignUtf16(utf16, -1);
}

void DString::assignUtf16(const WCHAR* utf16, std::int64_t count)
{
    if (count < 0 && utf16 != nullptr) count = wideLength(utf16);
    // True means a conversion took place, and the length is then cut at the first NUL in the
    // result. An ASCII copy keeps count as its length.
    if (assignAsciiOrConvert(utf16, count)) m_length = static_cast<std::int64_t>(std::strlen(m_buffer));
}

void DString::assignUtf16WithoutNul(const WCHAR* utf16, std::int64_t count)
{
    assignAsciiOrConvert(utf16, count);
}

bool DString::assignAsciiOrConvert(const WCHAR* utf16, std::int64_t count)
{
    if (utf16 == nullptr || count <= 0) {
        clear();
        return false;
    }
    const TextKernels& kernels = textKernels();
    const std::uint16_t* const units = reinterpret_cast<const std::uint16_t*>(utf16);
    // The ASCII at the start goes straight into a buffer with room for all
    // of it: if that is the whole text, the string is done.
    std::int64_t ascii = 0;
    if (m_buffer != nullptr && m_capacity >= count + 1) {
        ascii =
            static_cast<std::int64_t>(kernels.asciiToBytes(units, static_cast<std::size_t>(count), m_buffer));
    } else if (ascii_text::isAscii(utf16, count)) {
        if (!reserve(count + 1)) return false;
        ascii =
            static_cast<std::int64_t>(kernels.asciiToBytes(units, static_cast<std::size_t>(count), m_buffer));
    }
    if (ascii == count) {
        m_length = count;
        m_buffer[m_length] = 0;
        return false;
    }
    const char* const before = m_buffer;
    reserve(5 * count + 12);
    if (m_buffer == nullptr) return false;
    // What went in before a new buffer was taken is not in it.
    if (m_buffer != before) ascii = 0;
    // The target keeps one byte for the NUL even when growing failed.
    const WCHAR* source = utf16 + ascii;
    char* target = m_buffer + ascii;
    convertUtf16ToUtf8(&source, utf16 + count, &target, m_buffer + m_capacity);
    *target = 0;
    m_length = target - m_buffer;
    return true;
}

void DString::assignUtf16AsAnsi(const WCHAR* utf16, std::int64_t count)
{
    if (count < 0 && utf16 != nullptr) count = wideLength(utf16);
    clear();
    if (utf16 == nullptr || count == 0) return;
    const int units = static_cast<int>(count);
    // Without an output buffer this call only returns the bytes needed. Characters that the code
    // page lacks become "$".
    const int needed = WideCharToMultiByte(CP_ACP, 0, utf16, units, nullptr, 0, "$", nullptr);
    reserveOrThrow(needed + 4);
    const int written =
        WideCharToMultiByte(CP_ACP, 0, utf16, units, m_buffer, static_cast<int>(m_capacity), "$", nullptr);
    // A failed conversion returns 0 and leaves the string empty.
    m_length = written > 0 ? written : 0;
    m_buffer[m_length] = 0;
}

void DString::truncate(std::int64_t n)
{
    // A negative n counts back from the end: length 10 with -3 leaves 7, with -12 leaves 0.
    if (n < 0) n = m_length + n < 0 ? 0 : m_length + n;
    if (n >= m_length) return;
    m_length = n;
    m_buffer[m_length] = 0;
}

void DString::remove(std::int64_t position, std::int64_t count)
{
    if (position < 0 || position >= m_length || count <= 0) return;
    // Comparing with the bytes left avoids adding position and count, which could overflow for a
    // huge count.
    if (count > m_length - position) count = m_length - position;
    // The extra byte carries the NUL along: removing 2 at position 1 of "abcdef" moves "def" and
    // its NUL down, giving "adef".
    std::memmove(m_buffer + position, m_buffer + position + count,
                 static_cast<std::size_t>(m_length - position - count) + 1);
    m_length -= count;
}

std::int64_t DString::find(const char* text, std::int64_t start) const
{
    if (text == nullptr || *text == 0 || m_buffer == nullptr) return -1;
    if (start < 0) start = 0;
    const std::int64_t n = static_cast<std::int64_t>(std::strlen(text));
    // A start too near the end for a match skips the loop and gives -1. The first byte is compared
    // before memcmp to pass over most positions cheaply.
    for (std::int64_t i = start; i + n <= m_length; ++i) {
        if (m_buffer[i] == text[0] && std::memcmp(m_buffer + i, text, static_cast<std::size_t>(n)) == 0)
            return i;
    }
    return -1;
}

void DString::replaceAll(const char* text, const char* replacement)
{
    if (text == nullptr || *text == 0) return;
    if (replacement == nullptr) replacement = "";
    // A replacement that contains the text would be replaced again forever.
    if (std::strstr(replacement, text) != nullptr) return;
    const std::int64_t oldLength = static_cast<std::int64_t>(std::strlen(text));
    const std::int64_t newLength = static_cast<std::int64_t>(std::strlen(replacement));
    for (std::int64_t at = find(text, 0); at >= 0;) {
        // Growing can move the buffer, so it must come before place is computed.
        if (newLength > oldLength) growFor(newLength - oldLength);
        char* place = m_buffer + at;
        // Shifts the tail with its NUL to open or close the gap, before the replacement is written
        // over it.
        std::memmove(place + newLength, place + oldLength,
                     static_cast<std::size_t>(m_length - at - oldLength) + 1);
        std::memcpy(place, replacement, static_cast<std::size_t>(newLength));
        m_length += newLength - oldLength;
        // The search resumes within the replacement, so a match it forms with the text after it is
        // replaced too: "ab" to "xa" turns "abb" into "xab" and then "xxa".
        at = find(text, newLength == oldLength ? at : at + 1);
    }
}

void DString::trimRight()
{
    if (m_buffer == nullptr) return;
    // The length is taken afresh from the NUL, so anything after an embedded NUL is dropped as
    // well.
    m_length = static_cast<std::int64_t>(std::strlen(m_buffer));
    while (m_length > 0 && isBlankChar(m_buffer[m_length - 1])) --m_length;
    m_buffer[m_length] = 0;
}

const char* DString::getEnv(const char* name)
{
    clear();
    if (isBlankText(name)) return nullptr;
    reserveOrThrow(256);
    std::size_t required = 0;
    errno_t status = getenv_s(&required, m_buffer, static_cast<std::size_t>(m_capacity), name);
    // getenv_s reports the size it needs with the NUL counted. A value of 300 characters reports
    // 301, and a string too small for it grows to 302 and asks once more.
    if (status != 0 && required > static_cast<std::size_t>(m_capacity)) {
        reserveOrThrow(static_cast<std::int64_t>(required) + 1);
        status = getenv_s(&required, m_buffer, static_cast<std::size_t>(m_capacity), name);
    }
    if (status != 0) m_buffer[0] = 0;
    m_length = static_cast<std::int64_t>(std::strlen(m_buffer));
    // A blank value gives null although its blanks stay in the string.
    return isBlankText(m_buffer) ? nullptr : m_buffer;
}
