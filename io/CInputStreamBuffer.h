// A reader over an engine input stream, refilled through the stream's callbacks.
#pragma once

#include "io/CReader.h"
#include "io/oslInputStreamReader.h"

class CInputStreamBuffer : public CReader {
public:
    explicit CInputStreamBuffer(std::int64_t bufferSize);
    ~CInputStreamBuffer() override;

    void rewind() override;
    std::int64_t tell() const override { return m_bufferStart + m_cursor; }
    bool seek(std::int64_t position) override;
    bool fill() override;
    std::int32_t getPermille() const override;
    virtual std::int32_t getStreamPermille();

    // Takes the record into the stream, then rewinds.
    void attach(const InputStreamRecord* record, bool closeWhenDone);

    bool isEof() const { return m_eof; }
    std::int64_t lastFill() const { return m_lastFill; }
    std::int32_t streamProgress() const { return m_streamProgress; }
    oslInputStreamReader& stream() { return m_stream; }

protected:
    // As fill, but into dst and for up to n bytes: the count, 0 at the end.
    // The buffer is left empty at the source position after them.
    std::int64_t readAround(char* dst, std::int64_t n);

private:
    bool m_eof = false;
    bool m_closeWhenDone = false;
    bool m_throwOnBadSeek = false;
    std::int64_t m_nextPos = 0;
    std::int64_t m_bufferStart = -1;
    std::int64_t m_lastFill = -1;
    oslInputStreamReader m_stream;
    std::int32_t m_streamProgress = 0;
};
