// The byte sink under every text writer: a cheap non-virtual write over a
// staging buffer, and one virtual hook that delivers whole blocks.
#pragma once

#include <cstdint>

#include "text/DString.h"

class CWriter {
public:
    CWriter();
    virtual ~CWriter();

    CWriter(const CWriter&) = delete;
    CWriter& operator=(const CWriter&) = delete;

    // Delivers a block to the destination.
    virtual void writeRaw(const char* bytes, std::int32_t length) = 0;
    virtual bool isOk() { return true; }
    virtual void flush();

    // Counts the bytes; stages them when buffered, else delivers them at once.
    void write(const char* bytes, std::int64_t length);
    void writeByte(char byte) { write(&byte, 1); }

    // The base flush: staged bytes go to writeRaw, whatever the sink's own
    // flush would also do to its destination.
    void deliverStaged();

    std::int64_t total() const { return m_total; }
    std::int32_t bufferSize() const { return m_bufferSize; }
    std::int64_t stagedLength() const { return m_staging.length(); }

protected:
    // 0 makes the sink unbuffered; a larger size reserves staging room for it.
    void setBufferSize(std::int32_t size);

private:
    void deliver(const char* bytes, std::int64_t length);

    std::int64_t m_total = 0;
    DString m_staging;
    std::int32_t m_bufferSize = 512;
};
