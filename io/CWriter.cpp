#include "io/CWriter.h"

namespace {

// writeRaw takes a 32-bit count; larger unbuffered writes go in pieces.
constexpr std::int64_t largestBlock = std::int64_t(1) << 30;

}  // namespace

CWriter::CWriter() : m_staging(1023) {}

CWriter::~CWriter() = default;

void CWriter::flush()
{
    deliverStaged();
}

void CWriter::deliverStaged()
{
    if (m_bufferSize == 0 || m_staging.isEmpty()) return;
    writeRaw(m_staging.text(), static_cast<std::int32_t>(m_staging.length()));
    m_staging.clear();
}

void CWriter::setBufferSize(std::int32_t size)
{
    if (size < 0) size = 0;
    if (size > 0) m_staging.reserveOrThrow(size);
    m_bufferSize = size;
}

void CWriter::deliver(const char* bytes, std::int64_t length)
{
    while (length > 0) {
        const std::int64_t piece = length < largestBlock ? length : largestBlock;
        writeRaw(bytes, static_cast<std::int32_t>(piece));
        bytes += piece;
        length -= piece;
    }
}

void CWriter::write(const char* bytes, std::int64_t length)
{
    if (bytes == nullptr || length <= 0) return;
    m_total += length;
    if (m_bufferSize == 0) {
        deliver(bytes, length);
        return;
    }
    if (length == 1) {
        m_staging.appendChar(*bytes);
        if (m_staging.length() >= m_bufferSize) deliverStaged();
        return;
    }
    while (length > 0) {
        const std::int64_t room = m_bufferSize - m_staging.length();
        const std::int64_t piece = length < room ? length : room;
        m_staging.append(bytes, piece);
        bytes += piece;
        length -= piece;
        if (m_staging.length() >= m_bufferSize) deliverStaged();
    }
}
