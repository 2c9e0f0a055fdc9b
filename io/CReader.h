// A buffered byte source: the bytes handed out next are buffer[cursor, end).
#pragma once

#include <cstdint>

#include "io/CCharBufferBase.h"

class CReader : public CCharBufferBase {
public:
    virtual bool hasBuffer() const { return m_buffer != nullptr; }
    virtual void rewind() = 0;
    virtual std::int32_t getCount() const { return static_cast<std::int32_t>(m_end); }
    virtual std::int64_t getCount64() const { return m_end; }
    virtual std::int64_t tell() const = 0;
    virtual bool seek(std::int64_t position) = 0;
    // Loads the next bytes; false at the end.
    virtual bool fill() = 0;
    virtual std::int32_t getPermille() const = 0;
    // Removes buffer bytes [position, position + n), then seeks to 0.
    virtual void erase(std::int64_t position, std::int64_t n);

    // Up to n bytes into dst, refilling as needed; the count copied.
    std::int32_t read(void* dst, std::int64_t n);
    // Copies n bytes into the own buffer; bad arguments empty it.
    void setData(const char* data, std::int64_t n);

    // Whether bytes remain in the buffer without a refill.
    bool hasUnreadBytes() const { return m_cursor < m_end; }
    std::int64_t cursor() const { return m_cursor; }
    std::int64_t end() const { return m_end; }

protected:
    // Reads up to n bytes from the source straight into dst, past the used
    // up buffer, for a request at least as large as the buffer: the count,
    // 0 at the end, or -1 where the reader reads only through its buffer.
    virtual std::int64_t readStraight(char* dst, std::int64_t n);

    std::int64_t m_cursor = 0;
    std::int64_t m_end = 0;
};
