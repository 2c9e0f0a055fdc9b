/*
 * Puts one system handle, borrowed or created, behind writes that return false on failure and
 * leave a one-line message. useStandard() or create() comes first, because write() refuses a
 * handle that was never set. Both store the name before anything can fail, since fail() builds its
 * message from it.
 */
#include "host/TextOutput.h"

#include "text/DWideString.h"

TextOutput::~TextOutput()
{
    // Standard handles belong to the process, so only a file made by create() is closed.
    if (m_owned) CloseHandle(m_handle);
}

bool TextOutput::fail(const char* doing, DWORD error)
{
    m_error = std::string("cannot ") + doing + " " + m_name + ": " +
              (error == ERROR_PATH_NOT_FOUND  ? "no such folder"
               : error == ERROR_ACCESS_DENIED ? "access denied (or a folder)"
               : error == ERROR_DISK_FULL     ? "the disk is full"
                                              : "error " + std::to_string(error));
    return false;
}

bool TextOutput::useStandard(DWORD which, const std::string& name)
{
    m_name = name;
    m_handle = GetStdHandle(which);
    if (m_handle == INVALID_HANDLE_VALUE || m_handle == nullptr) return fail("write", ERROR_INVALID_HANDLE);
    return true;
}

bool TextOutput::create(const std::string& path)
{
    m_name = path;
    DWideString widePath;
    widePath.assignUtf8(path.c_str(), static_cast<int>(path.size()));
    m_handle = CreateFileW(widePath.text(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE) return fail("create", GetLastError());
    m_owned = true;
    return true;
}

bool TextOutput::write(const char* data, std::size_t count)
{
    if (m_handle == INVALID_HANDLE_VALUE || m_handle == nullptr) return fail("write", ERROR_INVALID_HANDLE);
    while (count > 0) {
        // WriteFile takes a 32-bit count, so larger data goes out in pieces of at most 1 GiB.
        const DWORD piece = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!WriteFile(m_handle, data, piece, &written, nullptr)) return fail("write", GetLastError());
        // A success that wrote nothing would repeat this loop forever, so it counts as a full
        // disk.
        if (written == 0) return fail("write", ERROR_DISK_FULL);
        data += written;
        count -= written;
    }
    return true;
}

bool TextOutput::isConsole() const
{
    DWORD mode = 0;
    // GetConsoleMode fails for files and pipes, so redirected output gives false.
    return m_handle != INVALID_HANDLE_VALUE && GetConsoleMode(m_handle, &mode);
}
