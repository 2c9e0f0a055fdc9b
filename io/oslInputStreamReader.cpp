/*
 * Answers size, position and read requests from a private copy of an engine record, calling the
 * callbacks stored in it. attach blanks whatever the engine's record did not supply, so the other
 * methods can take a zero field or null callback as absent. attach and seek set the position that
 * read and getPermille measure against the size.
 */
#include "io/oslInputStreamReader.h"

#include <cstring>

#include "text/NumberText.h"

namespace {

constexpr std::int64_t largestInt32 = 2147483647;

// Only the bytes a versioned copy took are fields; the rest stays absent.
void clearRecord(InputStreamRecord& record)
{
    std::memset(&record, 0, sizeof record);
    record.sizeField = InputStreamRecord::completeSize;
}

struct Field {
    std::size_t offset;
    std::size_t width;
};

// Fields that an older, shorter record may hold only in part.
constexpr Field laterFields[] = {
    {offsetof(InputStreamRecord, secondName), sizeof(const char*)},
    {offsetof(InputStreamRecord, flags), sizeof(std::uint32_t)},
    {offsetof(InputStreamRecord, progress), sizeof(StreamProgressCallback)},
    {offsetof(InputStreamRecord, size64), sizeof(std::int64_t)},
    {offsetof(InputStreamRecord, seek64), sizeof(StreamSeek64Callback)},
};

// A field not wholly within the copied bytes counts as absent.
void clearPartialFields(InputStreamRecord& record, std::int32_t copied)
{
    for (const Field& field : laterFields) {
        // A field at offset 40 of width 8 needs 48 copied bytes; with 44 it is zeroed whole,
        // because half a pointer must not be called or followed.
        if (field.offset + field.width > static_cast<std::size_t>(copied))
            std::memset(reinterpret_cast<char*>(&record) + field.offset, 0, field.width);
    }
}

}  // namespace

oslInputStreamReader::oslInputStreamReader()
{
    clearRecord(m_record);
}

oslInputStreamReader::~oslInputStreamReader() = default;

void oslInputStreamReader::attach(const InputStreamRecord* record)
{
    // Clearing before the null test makes attach(nullptr) a detach: size 0, no callbacks, and read
    // returns 0.
    clearRecord(m_record);
    m_position = 0;
    if (record == nullptr) return;
    constexpr std::size_t sizeOffset = offsetof(InputStreamRecord, sizeField);
    versionedCopy(&m_record, record, sizeOffset, InputStreamRecord::defaultSize);
    // Must use the same size offset and default as the copy above, or the wrong fields would be
    // cleared.
    clearPartialFields(m_record, versionedSize(record, sizeOffset, InputStreamRecord::defaultSize));
}

void oslInputStreamReader::describe(DocInfoRecord* info) const
{
    if (info == nullptr) return;
    copyText(info->fileName, m_record.fileName, sizeof info->fileName);
    // Without a second name, the text already in info stays.
    if (m_record.secondName != nullptr)
        copyText(info->secondName, m_record.secondName, sizeof info->secondName);
    info->firstTime = m_record.firstTime;
    info->secondTime = m_record.secondTime;
    const std::int64_t size = getSize();
    info->size64 = size;
    // A size of 3000000000 is reported as 0 here and in full in size64.
    info->size32 = size > largestInt32 ? 0 : static_cast<std::int32_t>(size);
    info->zero1044 = 0;
}

std::int64_t oslInputStreamReader::getSize() const
{
    return m_record.size64 > 0 ? m_record.size64 : m_record.size32;
}

void oslInputStreamReader::seek(std::int64_t position)
{
    // A negative position is ignored. One past the end is accepted, and read then returns 0.
    if (position < 0) return;
    m_position = position;
    if (m_record.seek64) {
        m_record.seek64(m_record.userData, position);
    } else if (m_record.seek) {
        m_record.seek(m_record.userData, static_cast<std::int32_t>(position));
    }
}

std::int32_t oslInputStreamReader::read(void* dst, std::int64_t n)
{
    const std::int64_t size = getSize();
    if (n <= 0 || m_position >= size || m_record.read == nullptr) return 0;
    // The test above guarantees a positive remainder: at position 90 of 100, a request for 50
    // becomes 10.
    if (n > size - m_position) n = size - m_position;
    // The callback counts in 32 bits, so a larger request comes back short.
    if (n > largestInt32) n = largestInt32;
    return m_record.read(m_record.userData, dst, static_cast<std::int32_t>(n));
}

std::int32_t oslInputStreamReader::getPermille(std::int32_t scale)
{
    if (m_record.progress) return m_record.progress(m_record.userData, scale);
    const std::int64_t size = getSize();
    // Multiplies before dividing to keep the fraction: 50 of 200 gives 250, where 50 / 200 alone
    // would give 0.
    return size == 0 ? 0 : static_cast<std::int32_t>(m_position * 1000 / size);
}

void oslInputStreamReader::setSize(std::int64_t size)
{
    // Both fields are written; otherwise a size of 0 would let getSize fall back on the old
    // size32.
    m_record.size64 = size;
    m_record.size32 = size > largestInt32 ? 0 : static_cast<std::int32_t>(size);
}
