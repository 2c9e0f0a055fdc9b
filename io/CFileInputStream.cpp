/*
 * Serves stream callbacks from a DFile. The seek callbacks only note a position, and the read
 * callback moves the file there before it reads, so the handle's own file pointer does not matter
 * between calls.
 */
#include "io/CFileInputStream.h"

CFileInputStream::CFileInputStream()
{
    publishCallbacks();
}

CFileInputStream::~CFileInputStream() = default;

void CFileInputStream::publishCallbacks()
{
    // The callbacks are static and find their object through this pointer, so the record is valid
    // only while the object lives at this address.
    m_record.userData = this;
    m_record.read = &CFileInputStream::readCallback;
    m_record.seek = &CFileInputStream::seekCallback;
    m_record.seek64 = &CFileInputStream::seek64Callback;
}

void CFileInputStream::close()
{
    if (m_file.isOpen()) m_file.close();
}

void CFileInputStream::openHandle(HANDLE handle, bool ownsHandle)
{
    m_file.attach(handle, DFile::OPEN_READ, ownsHandle);
    setSize(m_file.getLength());
    m_record.fileName = m_file.getName();
}

std::int32_t CFileInputStream::readCallback(void* self, void* buffer, std::int32_t count)
{
    CFileInputStream& stream = *static_cast<CFileInputStream*>(self);
    // A closed file reports -1, which sets it apart from an empty read.
    if (!stream.m_file.isOpen()) return -1;
    if (count < 1) return 0;
    stream.m_file.seek(stream.m_position);
    return static_cast<std::int32_t>(stream.m_file.read(buffer, count));
}

void CFileInputStream::seekCallback(void* self, std::int32_t position)
{
    static_cast<CFileInputStream*>(self)->m_position = position;
}

void CFileInputStream::seek64Callback(void* self, std::int64_t position)
{
    static_cast<CFileInputStream*>(self)->m_position = position;
}
