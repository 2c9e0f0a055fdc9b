// A file made to look like an engine input stream: its record's callbacks are
// this object's own, backed by a DFile.
#pragma once

#include "io/DFile.h"
#include "io/oslInputStreamReader.h"

class CFileInputStream : public oslInputStreamReader {
public:
    CFileInputStream();
    ~CFileInputStream() override;

    virtual bool isOpen() const { return m_file.isOpen(); }
    virtual void close();

    // Reads an already open handle; the record takes the file's size and name.
    void openHandle(HANDLE handle, bool ownsHandle);

    DFile& file() { return m_file; }

private:
    void publishCallbacks();
    static std::int32_t readCallback(void* self, void* buffer, std::int32_t count);
    static void seekCallback(void* self, std::int32_t position);
    static void seek64Callback(void* self, std::int64_t position);

    DFile m_file;
};
