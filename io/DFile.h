// A file on disk over a Win32 handle. Keeps its own position and size, reads
// past the end as zeros, can retry failed transfers, reports failures to the
// debug log and, when asked, raises DFileException instead of returning.
#pragma once

#include <cstdint>

#include "io/DStreamBase.h"
#include "platform/Platform.h"
#include "text/DString.h"
#include "text/FileDateTime.h"

class DFile : public DStreamBase {
public:
    // Flags of open and attach.
    enum OpenFlags : std::int32_t {
        OPEN_READ = 0x001,
        OPEN_WRITE = 0x002,
        OPEN_CREATE = 0x004,
        OPEN_TRUNCATE = 0x020,
        OPEN_SHARE_WRITE = 0x040,
        OPEN_SHARE_READ = 0x080,
        OPEN_KEEP_ACCESS_TIME = 0x100,
        OPEN_SHARED = 0x400,
    };

    // The object's mode bits, derived from the flags.
    enum ModeBits : std::uint32_t {
        MODE_READABLE = 0x008,
        MODE_WRITABLE = 0x010,
        MODE_CREATE = 0x020,
        MODE_TRUNCATE = 0x040,
        MODE_SHARE_READ = 0x080,
        MODE_SHARE_WRITE = 0x100,
        MODE_RESTORE_ACCESS_TIME = 0x200,
    };

    DFile();
    ~DFile() override;

    DFile(const DFile&) = delete;
    DFile& operator=(const DFile&) = delete;

    std::int64_t getLength() override { return m_size; }
    std::int64_t getPosition() override { return m_position; }
    std::int64_t read(void* buffer, std::int64_t count) override { return readBlock(buffer, count); }
    std::int64_t write(const void* data, std::int64_t count) override { return writeBlock(data, count); }
    std::int32_t seek(std::int64_t position) override;
    std::int32_t setLength(std::int64_t length) override;
    bool isWritable() override { return (m_mode & MODE_WRITABLE) != 0; }
    bool isReadable() override { return (m_mode & MODE_READABLE) != 0; }
    bool isValid() override { return true; }

    // Forgets the file without closing anything.
    virtual void reset();
    // 0, or -1 with the reason in lastError().
    virtual std::int32_t open(const char* name, std::int32_t flags);
    virtual void close();
    // Bytes read, the rest of the buffer up to count zeroed; -1 (all zeros)
    // when not readable or at the end.
    virtual std::int64_t readBlock(void* buffer, std::int64_t count);
    virtual std::int64_t writeBlock(const void* data, std::int64_t count);

    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    // Takes a handle opened elsewhere; flags as for open.
    void attach(HANDLE handle, std::int32_t flags, bool ownsHandle);
    const char* getName() const { return m_name.text(); }
    // Size, times and last access from the handle.
    void getHandleInfo();
    // A new file of a unique name in the temporary folder, opened with 0x0A7.
    // deleteOnClose: the system removes it when its handle closes, also when
    // the process is killed (on Linux its name goes at once), so that it is
    // read back only through this object's handle.
    std::int32_t createTempFile(const char* tag, bool deleteOnClose);

    bool throwOnError() const { return m_throwOnError; }
    void setThrowOnError(bool on) { m_throwOnError = on; }
    bool retryIo() const { return m_retryIo; }
    void setRetryIo(bool on) { m_retryIo = on; }
    bool deleteOnClose() const { return m_deleteOnClose; }
    HANDLE handle() const { return m_handle; }
    bool ownsHandle() const { return m_ownsHandle; }
    std::int32_t openFlags() const { return m_openFlags; }
    DWORD desiredAccess() const { return m_desiredAccess; }
    DWORD shareMode() const { return m_shareMode; }
    std::uint32_t mode() const { return m_mode; }
    DWORD lastError() const { return m_lastError; }
    const FileDateTime& created() const { return m_created; }
    const FileDateTime& modified() const { return m_modified; }
    const FILETIME& lastAccess() const { return m_lastAccess; }

private:
    // exclusive: the file must not exist yet (CREATE_NEW); deleteOnClose:
    // the system removes it with its last handle.
    std::int32_t openAs(const char* name, std::int32_t flags, bool exclusive, bool deleteOnClose);
    void setModeFromFlags(std::int32_t flags);
    // Closes an owned handle and restores the access time; false when
    // CloseHandle failed.
    bool letGo();
    void finishClose(bool mayThrow);
    bool transfer(bool reading, void* buffer, std::int64_t count, std::int64_t& done);
    // "os_read" and "os_write": the transfer with the retry policy; the
    // bytes moved, 0 after a failure.
    std::int64_t transferWithRetries(const char* operation, bool reading, void* buffer, std::int64_t count);
    void report(const char* operation, std::int64_t count, DWORD error, DString& out) const;
    void logReport(const char* operation, std::int64_t count, DWORD error) const;

    bool m_throwOnError = false;
    bool m_retryIo = false;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    bool m_ownsHandle = false;
    bool m_deleteOnClose = false;
    std::int32_t m_openFlags = 0;
    DWORD m_desiredAccess = 0;
    DWORD m_shareMode = 0;
    std::uint32_t m_mode = 0;
    DWORD m_lastError = 0;
    std::int64_t m_position = 0;
    FileDateTime m_created{};
    FileDateTime m_modified{};
    FILETIME m_lastAccess{};
    std::int64_t m_size = 0;
    DString m_name;
};
