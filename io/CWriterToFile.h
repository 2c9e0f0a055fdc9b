// A sink that writes to an open file at its own running position, in 64 KiB blocks.
#pragma once

#include "io/CWriter.h"
#include "io/DFile.h"

class CWriterToFile : public CWriter {
public:
    CWriterToFile();
    ~CWriterToFile() override;

    void writeRaw(const char* bytes, std::int32_t length) override;
    bool isOk() override { return m_file.isOpen(); }
    // Delivers what is staged, then closes the file.
    void flush() override;

    DFile& file() { return m_file; }
    std::int64_t position() const { return m_position; }

private:
    DFile m_file;
    std::int64_t m_position = 0;
};
