/*
 * Appends each block to one string as it arrives; with buffer size 0, nothing waits in a stage.
 */
#include "io/CWriterToString_Deprecated.h"

CWriterToString_Deprecated::CWriterToString_Deprecated()
{
    setBufferSize(0);
}

CWriterToString_Deprecated::~CWriterToString_Deprecated()
{
    deliverStaged();
}

void CWriterToString_Deprecated::writeRaw(const char* bytes, std::int32_t length)
{
    if (bytes == nullptr || length <= 0) return;
    m_collected.append(bytes, length);
}
