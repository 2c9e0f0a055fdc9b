/*
 * Fills the packed record from a FILETIME and prints it; both are UTC, hence the closing Z.
 */
#include "text/FileDateTime.h"

#include "text/DString.h"

bool FileDateTime::setFromFileTime(const FILETIME& fileTime)
{
    SYSTEMTIME time;
    if (!FileTimeToSystemTime(&fileTime, &time)) {
        *this = FileDateTime{0, 0, 0, 0, 0, 0};
        return false;
    }
    year = time.wYear;
    // SYSTEMTIME uses 16-bit fields, but month through second fit in a byte.
    month = static_cast<std::uint8_t>(time.wMonth);
    day = static_cast<std::uint8_t>(time.wDay);
    hour = static_cast<std::uint8_t>(time.wHour);
    minute = static_cast<std::uint8_t>(time.wMinute);
    second = static_cast<std::uint8_t>(time.wSecond);
    return true;
}

void FileDateTime::appendTo(DString& out) const
{
    out.appendDate(year, month, day, '-');
    out.appendChar(' ');
    out.appendTime(hour, minute, second);
    out.appendChar('Z');
}
