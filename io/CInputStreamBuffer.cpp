/*
 * Keeps a window of an input stream in memory: m_bufferStart is the source offset of buffer byte
 * 0, m_cursor the place within the window and m_nextPos the offset of the next load. fill loads
 * the next window, readAround bypasses the buffer, and seek stays inside the window where it can.
 * A load that brings nothing sets m_eof, which blocks further loads until a valid seek clears it.
 */
#include "io/CInputStreamBuffer.h"

#include <cstdint>

#include "io/DFileException.h"
#include "text/DInlineString.h"

CInputStreamBuffer::CInputStreamBuffer(std::int64_t bufferSize)
{
    ensureCapacity(bufferSize);
}

CInputStreamBuffer::~CInputStreamBuffer()
{
    const InputStreamRecord& record = m_stream.record();
    if (m_closeWhenDone && record.close) record.close(record.userData);
}

void CInputStreamBuffer::attach(const InputStreamRecord* record, bool closeWhenDone)
{
    m_stream.attach(record);
    m_closeWhenDone = closeWhenDone;
    rewind();
}

void CInputStreamBuffer::rewind()
{
    // With -1 the seek below cannot match the old window, so it loads from the newly attached
    // stream.
    m_bufferStart = -1;
    m_lastFill = -1;
    m_streamProgress = 0;
    seek(0);
}

bool CInputStreamBuffer::fill()
{
    if (m_eof) return false;
    m_bufferStart = m_nextPos;
    m_cursor = 0;
    m_end = 0;
    m_lastFill = 0;
    const std::int64_t size = m_stream.getSize();
    if (m_nextPos >= size) return false;
    std::int64_t want = m_capacity;
    // With 10000 bytes and a capacity of 4096, the third load starts at 8192 and asks for 1808.
    if (want > size - m_nextPos) want = size - m_nextPos;
    m_stream.seek(m_nextPos);
    const std::int32_t got = m_buffer ? m_stream.read(m_buffer, want) : 0;
    // A negative or oversized count is treated as nothing read, which ends the stream below.
    if (got >= 0 && got <= m_capacity) m_end = got;
    m_streamProgress = m_stream.getPermille(1000);
    m_lastFill = m_end;
    if (m_end == 0) {
        m_eof = true;
        return false;
    }
    m_nextPos = m_stream.getPosition() + m_end;
    return true;
}

std::int64_t CInputStreamBuffer::readAround(char* dst, std::int64_t n)
{
    if (m_eof) return 0;
    m_bufferStart = m_nextPos;
    m_cursor = 0;
    m_end = 0;
    m_lastFill = 0;
    const std::int64_t size = m_stream.getSize();
    if (m_nextPos >= size) return 0;
    // The stream returns a 32-bit count, so one piece is capped to fit it.
    std::int64_t want = n < INT32_MAX ? n : INT32_MAX;
    if (want > size - m_nextPos) want = size - m_nextPos;
    m_stream.seek(m_nextPos);
    const std::int32_t got = m_stream.read(dst, want);
    m_streamProgress = m_stream.getPermille(1000);
    if (got <= 0 || got > want) {
        m_eof = true;
        return 0;
    }
    m_nextPos = m_stream.getPosition() + got;
    // With the cursor at 0, tell now gives the offset after these bytes; m_lastFill of 0 keeps
    // seek from matching a window that was not loaded.
    m_bufferStart = m_nextPos;
    return got;
}

bool CInputStreamBuffer::seek(std::int64_t position)
{
    const std::int64_t size = m_stream.getSize();
    if (position < 0 || position > size) {
        if (m_throwOnBadSeek) {
            DString256 message;
            message.append("Invalid seek location ");
            message.appendInt64(position);
            message.append(" in file of size ");
            message.appendInt64(size);
            throw DFileException(0, message.text());
        }
        return false;
    }
    m_eof = false;
    // In a window of 4096 bytes from offset 4096, a seek to 5000 just sets the cursor to 904;
    // m_nextPos stays valid for the load that follows.
    if (m_bufferStart >= 0 && position >= m_bufferStart && position < m_bufferStart + m_lastFill) {
        m_cursor = position - m_bufferStart;
    } else {
        m_cursor = 0;
        m_end = 0;
        m_nextPos = position;
        // The result is ignored because a seek to the very end is valid and simply leaves the
        // buffer empty.
        fill();
    }
    return true;
}

std::int32_t CInputStreamBuffer::getPermille() const
{
    const std::int64_t position = tell();
    const std::int64_t size = m_stream.getSize();
    if (position <= 0 || size == 0) return 0;
    return static_cast<std::int32_t>(position * 1000 / size);
}

std::int32_t CInputStreamBuffer::getStreamPermille()
{
    return m_stream.getPermille(1000);
}
