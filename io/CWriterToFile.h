// A sink that writes to an open file at its own running position, in 64 KiB blocks.
#pragma once

#include "io/CWriter.h"
#include "io/DFile.h"

class CWriterToFile : public CWriter {
public:
    CWriterToFile();
    ~CWriterToFile() override;

    // A block the file does not take whole fails the sink: it takes nothing
    // more, and isOk answers false from then on.
    void writeRaw(const char* bytes, std::int32_t length) override;
    bool isOk() override { return m_file.isOpen() && !m_failed; }
    // Delivers what is staged, then closes the file.
    void flush() override;

    DFile& file() { return m_file; }
    std::int64_t position() const { return m_position; }
    bool failed() const { return m_failed; }

private:
    DFile m_file;
    std::int64_t m_position = 0;
    bool m_failed = false;
};
