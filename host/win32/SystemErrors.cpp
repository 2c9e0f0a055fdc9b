#include "host/win32/SystemErrors.h"

#include "text/DString.h"
#include "text/DWideString.h"

std::string reasonOfError(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "no such folder";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_DIRECTORY: return "not a folder";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return "a file has the name";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "the disk is full";
    case ERROR_SHARING_VIOLATION: return "in use by another program";
    case ERROR_FILENAME_EXCED_RANGE: return "the name is too long";
    case ERROR_CANT_RESOLVE_FILENAME: return "a symbolic link or junction";
    default: return "error " + std::to_string(error);
    }
}

std::wstring widePath(const std::string& utf8)
{
    DWideString wide;
    wide.assignUtf8(utf8.c_str(), static_cast<int>(utf8.size()));
    return std::wstring(wide.text(), static_cast<std::size_t>(wide.length()));
}

std::string utf8Name(const WCHAR* name)
{
    const DString converted(name);
    return std::string(converted.text(), static_cast<std::size_t>(converted.length()));
}

std::int64_t timeValue(const FILETIME& time)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(time.dwHighDateTime) << 32 |
                                     time.dwLowDateTime);
}

bool listedAsReparsePoint(const std::string& path)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(widePath(path).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
