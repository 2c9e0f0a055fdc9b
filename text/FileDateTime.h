// The engine's 7-byte date and time record; all zero means no date.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Platform.h"

class DString;

#pragma pack(push, 1)
struct FileDateTime {
    std::uint16_t year;
    std::uint8_t month;
    std::uint8_t day;
    std::uint8_t hour;
    std::uint8_t minute;
    std::uint8_t second;

    // The UTC date and time of a FILETIME; all zero and false when the
    // platform rejects it.
    bool setFromFileTime(const FILETIME& fileTime);
    // "YYYY-MM-DD HH:MM:SSZ".
    void appendTo(DString& out) const;
};
#pragma pack(pop)

static_assert(sizeof(FileDateTime) == 7, "FileDateTime is 7 bytes without padding");
static_assert(offsetof(FileDateTime, month) == 2 && offsetof(FileDateTime, second) == 6,
              "FileDateTime fields follow the year one byte each");
