#include "io/CWriterToFile.h"

namespace {
constexpr std::int32_t fileBlock = 65536;
}

CWriterToFile::CWriterToFile()
{
    setBufferSize(fileBlock);
}

CWriterToFile::~CWriterToFile()
{
    if (m_file.isOpen()) {
        deliverStaged();
        m_file.close();
    }
}

void CWriterToFile::writeRaw(const char* bytes, std::int32_t length)
{
    // Past a failed block the file has a gap: what follows would not fit it.
    if (!m_failed) {
        m_file.seek(m_position);
        if (m_file.write(bytes, length) != length) m_failed = true;
    }
    m_position += length;
}

void CWriterToFile::flush()
{
    if (!m_file.isOpen()) return;
    deliverStaged();
    m_file.close();
}
