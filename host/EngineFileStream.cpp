#include "host/EngineFileStream.h"

#include <cstring>

#include "text/DWideString.h"

EngineFileStream::EngineFileStream()
{
    std::memset(&m_record, 0, sizeof m_record);
}

EngineFileStream::~EngineFileStream()
{
    close();
}

void EngineFileStream::close()
{
    if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    std::memset(&m_record, 0, sizeof m_record);
}

bool EngineFileStream::fail(const std::string& path, DWORD error)
{
    // The error code arrives as an argument, taken before CloseHandle can change the thread's last
    // error.
    close();
    const char* reason = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? "no such file"
                         : error == ERROR_ACCESS_DENIED     ? "access denied (or a folder)"
                         : error == ERROR_SHARING_VIOLATION ? "in use by another program"
                                                            : nullptr;
    m_error = "cannot read " + path + ": " + (reason != nullptr ? reason : "error " + std::to_string(error));
    return false;
}

bool EngineFileStream::open(const std::string& path)
{
    close();
    m_path = path;
    m_position = 0;
    DWideString widePath;
    widePath.assignUtf8(path.c_str(), static_cast<int>(path.size()));
    m_file = CreateFileW(widePath.text(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) return fail(path, GetLastError());

    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(m_file, &information)) return fail(path, GetLastError());
    m_size = static_cast<std::int64_t>(static_cast<std::uint64_t>(information.nFileSizeHigh) << 32 |
                                       information.nFileSizeLow);

    fillRecord(information.ftLastWriteTime);
    return true;
}

void EngineFileStream::describe(const std::string& path, std::int64_t size, std::int64_t lastWrite)
{
    close();
    m_path = path;
    m_position = 0;
    m_size = size;
    const std::uint64_t bits = static_cast<std::uint64_t>(lastWrite < 0 ? 0 : lastWrite);
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(bits);
    time.dwHighDateTime = static_cast<DWORD>(bits >> 32);
    fillRecord(time);
}

void EngineFileStream::fillRecord(const FILETIME& lastWrite)
{
    m_record.fileName = m_path.c_str();
    m_record.size32 = m_size > INT32_MAX ? 0 : static_cast<std::int32_t>(m_size);
    // The engine stamps a document with its last change, twice.
    m_record.firstTime.setFromFileTime(lastWrite);
    m_record.secondTime = m_record.firstTime;
    m_record.userData = this;
    m_record.seek = &seek32;
    m_record.read = &read;
    m_record.sizeField = InputStreamRecord::completeSize;
    m_record.progress = &progress;
    m_record.size64 = m_size;
    m_record.seek64 = &seek64;
}

bool EngineFileStream::ready()
{
    if (m_file != INVALID_HANDLE_VALUE) return true;
    DWideString widePath;
    widePath.assignUtf8(m_path.c_str(), static_cast<int>(m_path.size()));
    m_file = CreateFileW(widePath.text(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    return m_file != INVALID_HANDLE_VALUE;
}

void EngineFileStream::seek32(void* userData, std::int32_t position)
{
    seek64(userData, position);
}

void EngineFileStream::seek64(void* userData, std::int64_t position)
{
    // A negative position is ignored and the old one kept; one past the end is accepted, and
    // read() then returns 0.
    if (position >= 0) self(userData).m_position = position;
}

std::int32_t EngineFileStream::read(void* userData, void* buffer, std::int32_t count)
{
    EngineFileStream& stream = self(userData);
    if (count <= 0 || stream.m_position >= stream.m_size) return 0;
    if (!stream.ready()) return -1;
    LONG high = static_cast<LONG>(stream.m_position >> 32);
    const DWORD low =
        SetFilePointer(stream.m_file, static_cast<LONG>(stream.m_position & 0xFFFFFFFF), &high, FILE_BEGIN);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return -1;
    DWORD got = 0;
    if (!ReadFile(stream.m_file, buffer, static_cast<DWORD>(count), &got, nullptr)) return -1;
    stream.m_position += got;
    return static_cast<std::int32_t>(got);
}

std::int32_t EngineFileStream::progress(void* userData, std::int32_t scale)
{
    const EngineFileStream& stream = self(userData);
    if (stream.m_size <= 0) return 0;
    // The position may lie past the end, so it is capped at the size. With 500 of 2000 bytes done
    // and a scale of 100 the answer is 25.
    const std::int64_t done = stream.m_position < stream.m_size ? stream.m_position : stream.m_size;
    return static_cast<std::int32_t>(done * scale / stream.m_size);
}
