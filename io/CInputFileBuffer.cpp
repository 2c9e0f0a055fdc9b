/*
 * Connects a file stream of its own to the buffered reader.
 */
#include "io/CInputFileBuffer.h"

CInputFileBuffer::CInputFileBuffer(HANDLE handle, std::int64_t bufferSize) : CInputStreamBuffer(bufferSize)
{
    m_fileStream.openHandle(handle, false);
    m_fileStream.seek(0);
    // Comes last because attaching rewinds, which already reads from the file.
    attach(m_fileStream.ownRecord(), false);
}

CInputFileBuffer::~CInputFileBuffer()
{
    if (m_fileStream.isOpen()) m_fileStream.close();
}
