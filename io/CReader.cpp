/*
 * Copies bytes out of a buffer that derived readers refill. read drains what is buffered, then
 * either calls fill or, for large requests, lets readStraight write to the destination directly.
 */
#include "io/CReader.h"

#include <cstring>

void CReader::erase(std::int64_t position, std::int64_t n)
{
    if (position < 0 || position > m_end || n < 1) return;
    // Compared with the bytes left, so a huge n cannot overflow a sum.
    if (n > m_end - position) n = m_end - position;
    std::memmove(m_buffer + position, m_buffer + position + n,
                 static_cast<std::size_t>(m_end - position - n));
    m_end -= n;
    seek(0);
}

std::int32_t CReader::read(void* dst, std::int64_t n)
{
    if (n < 1) return 0;
    char* out = static_cast<char*>(dst);
    std::int64_t copied = 0;
    while (n > 0) {
        // Goes direct only once the buffer is used up; otherwise buffered bytes would be skipped.
        if (m_cursor >= m_end && m_buffer != nullptr && n >= m_capacity) {
            const std::int64_t got = readStraight(out, n);
            if (got == 0) break;
            // A result of -1 falls through to the buffered path below.
            if (got > 0) {
                out += got;
                n -= got;
                copied += got;
                continue;
            }
        }
        if (m_cursor >= m_end && !fill()) break;
        const std::int64_t available = m_end - m_cursor;
        const std::int64_t piece = n < available ? n : available;
        std::memcpy(out, m_buffer + m_cursor, static_cast<std::size_t>(piece));
        m_cursor += piece;
        out += piece;
        n -= piece;
        copied += piece;
    }
    return static_cast<std::int32_t>(copied);
}

std::int64_t CReader::readStraight(char*, std::int64_t)
{
    return -1;
}

void CReader::setData(const char* data, std::int64_t n)
{
    m_cursor = 0;
    m_end = 0;
    // The buffer already counts as empty here, so a refused call leaves no old bytes readable.
    if (data == nullptr || n < 1 || n > 2147483646 || !ensureCapacity(n)) return;
    std::memcpy(m_buffer, data, static_cast<std::size_t>(n));
    m_end = n;
}
