#include "io/DFile.h"

#include <cstring>

#include "diag/Logging.h"
#include "diag/ResultCodes.h"
#include "io/DFileException.h"
#include "io/Paths.h"
#include "text/DInlineString.h"

namespace {

// One ReadFile or WriteFile moves at most this much.
constexpr std::int64_t maxPiece = 0x40000000;
constexpr int retryAttempts = 3;
constexpr DWORD retryPauseMs = 100;

// Set while this thread logs a file report. The log's own file is a DFile:
// were its writes to fail, each report would cause the next one without end.
thread_local bool reporting = false;

void logGuarded(const char* label, const char* text)
{
    if (reporting) return;
    // The destructor clears the flag even if logging throws; otherwise this thread would report
    // nothing from then on.
    struct Reporting {
        Reporting() { reporting = true; }
        ~Reporting() { reporting = false; }
    } during;
    if (label != nullptr) {
        logText(label, text);
    } else {
        logLine(text);
    }
}

}  // namespace

DFile::DFile() : m_name(1023) {}

DFile::~DFile()
{
    finishClose(false);
}

// The retry and throw settings are left alone, so they carry over to the next file.
void DFile::reset()
{
    m_handle = INVALID_HANDLE_VALUE;
    m_ownsHandle = false;
    m_deleteOnClose = false;
    m_desiredAccess = 0;
    m_shareMode = 0;
    m_mode = 0;
    m_lastError = 0;
    m_position = 0;
    m_size = 0;
    m_name.clear();
    m_openFlags = 0;
}

void DFile::setModeFromFlags(std::int32_t flags)
{
    // Clears bits 3 to 9 only; the other mode bits survive a reopening.
    std::uint32_t mode = m_mode & ~0x3F8u;
    const bool writable = (flags & OPEN_WRITE) != 0;
    if (flags & OPEN_READ) mode |= MODE_READABLE;
    if (writable) mode |= MODE_WRITABLE;
    // Creating needs write access: without OPEN_WRITE, OPEN_CREATE has no effect and the file must
    // exist.
    if (writable && (flags & OPEN_CREATE)) mode |= MODE_CREATE;
    if (flags & OPEN_TRUNCATE) mode |= MODE_TRUNCATE;
    if (flags & OPEN_KEEP_ACCESS_TIME) mode |= MODE_RESTORE_ACCESS_TIME;
    // A file opened without write access always lets others read it.
    if (!writable) mode |= MODE_SHARE_READ;
    if (flags & OPEN_SHARE_WRITE) mode |= MODE_SHARE_WRITE;
    if (flags & OPEN_SHARE_READ) mode |= MODE_SHARE_READ;
    // Others may always read a shared file, but may write to it only if this object does not.
    if (flags & OPEN_SHARED) {
        mode |= MODE_SHARE_READ;
        if (!writable) mode |= MODE_SHARE_WRITE;
    }
    m_mode = mode;
}

std::int32_t DFile::open(const char* name, std::int32_t flags)
{
    return openAs(name, flags, false, false);
}

std::int32_t DFile::openAs(const char* name, std::int32_t flags, bool exclusive, bool deleteOnClose)
{
    if (isOpen()) letGo();
    m_name.assign(name);
    setModeFromFlags(flags);
    m_openFlags = flags;
    m_deleteOnClose = deleteOnClose;
    m_desiredAccess =
        ((m_mode & MODE_READABLE) ? GENERIC_READ : 0) | ((m_mode & MODE_WRITABLE) ? GENERIC_WRITE : 0);
    m_shareMode = ((m_mode & MODE_SHARE_READ) ? FILE_SHARE_READ : 0) |
                  ((m_mode & MODE_SHARE_WRITE) ? FILE_SHARE_WRITE : 0);
    const bool create = (m_mode & MODE_CREATE) != 0;
    const bool truncate = (m_mode & MODE_TRUNCATE) != 0;
    DWORD disposition =
        create ? (truncate ? CREATE_ALWAYS : OPEN_ALWAYS) : (truncate ? TRUNCATE_EXISTING : OPEN_EXISTING);
    if (exclusive) disposition = CREATE_NEW;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS;
    // The system removes the file with its last handle, even when the
    // process is killed; every other handle to it must allow that.
    if (deleteOnClose) {
        attributes |= FILE_FLAG_DELETE_ON_CLOSE;
        m_shareMode |= FILE_SHARE_DELETE;
    }
    m_handle = createFileLong(m_name.text(), m_desiredAccess, m_shareMode, nullptr, disposition, attributes,
                              nullptr);
    if (m_handle == INVALID_HANDLE_VALUE) {
        m_lastError = GetLastError();
        return -1;
    }
    m_ownsHandle = true;
    getHandleInfo();
    m_position = 0;
    // A file created exclusively is new, so empty already; cutting it again
    // would also make ext4 write all its blocks out when it is closed (its
    // rule for files truncated to nothing and written again), which for a
    // spill file that is deleted at once is wasted work.
    if (isWritable() && (flags & OPEN_TRUNCATE) && !exclusive) setLength(0);
    return 0;
}

bool DFile::letGo()
{
    bool closed = true;
    // A borrowed handle is only forgotten; its owner closes it.
    if (m_ownsHandle && !CloseHandle(m_handle)) {
        closed = false;
        m_lastError = GetLastError();
        if (isLogEnabled()) logReport("closeHandle", 0, m_lastError);
    }
    if (m_mode & MODE_RESTORE_ACCESS_TIME) restoreLastAccessTime(m_name.text(), m_lastAccess);
    m_ownsHandle = false;
    m_handle = INVALID_HANDLE_VALUE;
    return closed;
}

void DFile::close()
{
    finishClose(true);
}

// The object is closed before an exception leaves, and the destructor never throws.
void DFile::finishClose(bool mayThrow)
{
    // Nothing is deleted by name: by now the name may be another file's. A
    // temporary file went with its handle.
    const bool closed = !isOpen() || letGo();
    m_openFlags = 0;
    if (!closed && mayThrow && m_throwOnError) {
        DString256 text;
        report("closeHandle", 0, m_lastError, text);
        throw DFileException(m_lastError, text.text());
    }
}

void DFile::attach(HANDLE handle, std::int32_t flags, bool ownsHandle)
{
    // Also empties the name and the delete mark, so closing an attached file deletes nothing. The
    // position becomes 0 while the handle's pointer stays where it was; a seek brings the two
    // together.
    reset();
    m_handle = handle;
    m_ownsHandle = ownsHandle;
    setModeFromFlags(flags);
    m_openFlags = flags;
    if (isOpen()) getHandleInfo();
}

void DFile::getHandleInfo()
{
    if (!isOpen()) return;
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(m_handle, &information)) {
        m_lastError = GetLastError();
        if (isLogEnabled()) logReport("getHandleInfo", 0, m_lastError);
        return;
    }
    // Widened before the shift, as shifting a 32-bit value by 32 is undefined. High 1 and low 5
    // give 4294967301.
    m_size = static_cast<std::int64_t>((static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) |
                                       information.nFileSizeLow);
    m_created.setFromFileTime(information.ftCreationTime);
    m_modified.setFromFileTime(information.ftLastWriteTime);
    m_lastAccess = information.ftLastAccessTime;
}

std::int32_t DFile::seek(std::int64_t position)
{
    m_position = position;
    LONG high = static_cast<LONG>(position >> 32);
    const DWORD low =
        SetFilePointer(m_handle, static_cast<LONG>(static_cast<DWORD>(position)), &high, FILE_BEGIN);
    // The low half of a valid position can equal the error value, as at 4294967295, so the last
    // error has to decide.
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return -1;
    return 0;
}

std::int32_t DFile::setLength(std::int64_t length)
{
    if (!isWritable()) return -1;
    // Without the pointer at length, SetEndOfFile would cut the file elsewhere.
    if (seek(length) != 0 || !SetEndOfFile(m_handle)) {
        m_lastError = GetLastError();
        if (isLogEnabled()) logReport("setLength", length, m_lastError);
        return -1;
    }
    // The seek above also moved m_position, so the next transfer starts at the new end.
    m_size = length;
    return 0;
}

std::int64_t DFile::readBlock(void* buffer, std::int64_t count)
{
    if (count < 0) count = 0;
    if (!isReadable() || m_position >= m_size) {
        if (count > 0) std::memset(buffer, 0, static_cast<std::size_t>(count));
        return -1;
    }
    // The buffer is always filled: with size 100, position 90 and count 50, 10 bytes are read, 40
    // are zeroed and 10 is returned. The next call finds the end and returns -1.
    const std::int64_t wanted = count < m_size - m_position ? count : m_size - m_position;
    const std::int64_t got = transferWithRetries("os_read", true, buffer, wanted);
    if (got < count) std::memset(static_cast<char*>(buffer) + got, 0, static_cast<std::size_t>(count - got));
    m_position += got;
    return got;
}

std::int64_t DFile::writeBlock(const void* data, std::int64_t count)
{
    if (!isWritable()) return -1;
    if (count < 0) count = 0;
    const std::int64_t put = transferWithRetries("os_write", false, const_cast<void*>(data), count);
    // A failed write returns 0, so the position stays at the start of the block, even if part of
    // it reached the file.
    m_position += put;
    if (m_position > m_size) m_size = m_position;
    return put;
}

bool DFile::transfer(bool reading, void* buffer, std::int64_t count, std::int64_t& done)
{
    done = 0;
    char* bytes = static_cast<char*>(buffer);
    do {
        const DWORD piece = static_cast<DWORD>(count - done < maxPiece ? count - done : maxPiece);
        DWORD moved = 0;
        const BOOL ok = reading ? ReadFile(m_handle, bytes + done, piece, &moved, nullptr)
                                : WriteFile(m_handle, bytes + done, piece, &moved, nullptr);
        done += moved;
        if (!ok) return false;
        // A short piece without an error, such as the end of the file, is no failure: the caller
        // sees it from done being below count.
        if (moved < piece) break;
    } while (done < count);
    return true;
}

std::int64_t DFile::transferWithRetries(const char* operation, bool reading, void* buffer, std::int64_t count)
{
    std::int64_t done = 0;
    bool ok = transfer(reading, buffer, count, done);
    // Taken at once: logging in between may change the thread's last error.
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    // At most four tries in all, with three pauses of 100 ms between them.
    for (int attempt = 0; !ok && m_retryIo && attempt < retryAttempts; ++attempt) {
        const DWORD before = error;
        Sleep(retryPauseMs);
        // The failed try may have moved the pointer. m_position still marks the start of the
        // block, and transfer resets done, so each retry repeats the whole block.
        seek(m_position);
        ok = transfer(reading, buffer, count, done);
        error = ok ? ERROR_SUCCESS : GetLastError();
        if (isLogEnabled()) {
            logReport(operation, count, before);
            logGuarded("Retry result:", ok ? "OK" : "FAILED");
        }
    }
    if (ok) return done;
    m_lastError = error;
    if (isLogEnabled() || m_throwOnError) {
        DString256 text;
        report(operation, count, m_lastError, text);
        logGuarded(nullptr, text.text());
        if (m_throwOnError) throw DFileException(m_lastError, text.text());
    }
    // Bytes moved by the last failed try are not counted: a block is reported as transferred only
    // if its try ended without an error.
    return 0;
}

// A failed read of 4096 bytes starts "File I/O error os_read 4096 error: " and goes on with the
// code, the system's text, size, position and name. A count of 0 is left out.
void DFile::report(const char* operation, std::int64_t count, DWORD error, DString& out) const
{
    out.clear();
    out.append("File I/O error ");
    if (!isBlankText(operation)) {
        out.append(operation);
        out.appendChar(' ');
    }
    if (count != 0) out.appendInt64(count);
    out.append(" error: ");
    out.appendUInt(error);
    out.append(" {");
    DString256 systemText;
    appendSystemErrorText(systemText, static_cast<std::int64_t>(error));
    out.append(systemText.text());
    out.append("} file size = ");
    out.appendInt64(m_size);
    out.append(" pos = ");
    out.appendInt64(m_position);
    out.append(" file = \"");
    out.append(m_name.text());
    out.append("\" ");
}

// For callers that need no text afterwards; transferWithRetries calls report itself for its final
// failure, because the exception carries the same text.
void DFile::logReport(const char* operation, std::int64_t count, DWORD error) const
{
    DString256 text;
    report(operation, count, error, text);
    logGuarded(nullptr, text.text());
}
