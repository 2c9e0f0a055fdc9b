// A document file opened the way the engine opens it for the plug-in: its
// input record, with read, seek and progress callbacks over the open file
// (or over one opened at its first read).
#pragma once

#include <cstdint>
#include <string>

#include "engine/HostRecords.h"
#include "platform/Platform.h"

class EngineFileStream {
public:
    EngineFileStream();
    ~EngineFileStream();
    EngineFileStream(const EngineFileStream&) = delete;
    EngineFileStream& operator=(const EngineFileStream&) = delete;

    // path: UTF-8. False, with a one-line reason, when the file cannot be
    // opened for reading or its size and time are not to be had.
    bool open(const std::string& path);
    // The record for a file whose size and last write (FILETIME's units)
    // are known already; the file is opened only when a callback reads it,
    // which a plug-in that opens its documents by name never does.
    void describe(const std::string& path, std::int64_t size, std::int64_t lastWrite);
    const std::string& error() const { return m_error; }

    // Valid while the stream is open; the record's file name is the path.
    const InputStreamRecord& record() const { return m_record; }
    std::int64_t size() const { return m_size; }

private:
    static EngineFileStream& self(void* userData) { return *static_cast<EngineFileStream*>(userData); }
    static void seek32(void* userData, std::int32_t position);
    static void seek64(void* userData, std::int64_t position);
    static std::int32_t read(void* userData, void* buffer, std::int32_t count);
    static std::int32_t progress(void* userData, std::int32_t scale);

    bool fail(const std::string& path, DWORD error);
    void close();
    void fillRecord(const FILETIME& lastWrite);
    // The file open for reading, at the first read of a described one.
    bool ready();

    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::string m_path;
    std::int64_t m_size = 0;
    std::int64_t m_position = 0;
    InputStreamRecord m_record;
    std::string m_error;
};
