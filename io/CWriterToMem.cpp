#include "io/CWriterToMem.h"

CWriterToMem::CWriterToMem() : m_reader(512)
{
    setBufferSize(0);
}

CWriterToMem::~CWriterToMem() = default;

void CWriterToMem::writeRaw(const char* bytes, std::int32_t length)
{
    // Out of memory once: the output is cut here, and what came before stays.
    if (m_failed) return;
    if (!m_store.append(bytes, length)) m_failed = true;
}

CReader* CWriterToMem::getReader()
{
    if (!m_readerPrepared) {
        m_reader.bind(&m_store);
        m_readerPrepared = true;
    }
    return &m_reader;
}

void CWriterToMem::emptyStore()
{
    m_store.empty();
    m_readerPrepared = false;
    m_failed = false;
}
