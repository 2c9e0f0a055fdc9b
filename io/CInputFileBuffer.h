// A buffered reader over a file handle opened elsewhere (the spill file of a
// large output), read through a file stream of its own.
#pragma once

#include "io/CFileInputStream.h"
#include "io/CInputStreamBuffer.h"

class CInputFileBuffer : public CInputStreamBuffer {
public:
    // Reads the handle from offset 0; the handle stays with its owner.
    CInputFileBuffer(HANDLE handle, std::int64_t bufferSize);
    ~CInputFileBuffer() override;

    virtual bool isFileOpen() const { return m_fileStream.isOpen(); }

protected:
    // A request as large as the buffer goes straight to the file.
    std::int64_t readStraight(char* dst, std::int64_t n) override { return readAround(dst, n); }

private:
    CFileInputStream m_fileStream;
};
