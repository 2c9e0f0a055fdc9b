// An engine input stream: the library's own copy of the engine's record, read
// and positioned through the record's callbacks.
#pragma once

#include <cstdint>

#include "engine/HostRecords.h"

class oslInputStreamReader {
public:
    oslInputStreamReader();
    virtual ~oslInputStreamReader();

    oslInputStreamReader(const oslInputStreamReader&) = delete;
    oslInputStreamReader& operator=(const oslInputStreamReader&) = delete;

    // Versioned copy of the engine's record; position 0.
    virtual void attach(const InputStreamRecord* record);
    // File names, time stamps and sizes into a document-information record.
    virtual void describe(DocInfoRecord* info) const;

    // The int64 size when above 0, else the int32 size.
    std::int64_t getSize() const;
    std::int64_t getPosition() const { return m_position; }
    void seek(std::int64_t position);
    // Up to n bytes from the current position; the read callback's result.
    std::int32_t read(void* dst, std::int64_t n);
    std::int32_t getPermille(std::int32_t scale);
    void setSize(std::int64_t size);

    InputStreamRecord* ownRecord() { return &m_record; }
    const InputStreamRecord& record() const { return m_record; }

protected:
    InputStreamRecord m_record;
    std::int64_t m_position = 0;
};
