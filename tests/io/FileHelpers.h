// Files for the io tests: made and read with the standard library, so that
// what the library does is checked by other means.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Platform.h"

// The stream is closed when the function returns, so a test can open the file right after the
// call. Binary mode keeps line ends and zero bytes as given, and content already in the file is
// dropped.
inline void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool fileExists(const std::string& path)
{
    // The overload with an error code does not throw: a path that can't be examined counts as
    // absent.
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::path(path), ignored);
}

// 100 bytes: 0, 1, ... 99.
inline std::string hundredBytes()
{
    std::string bytes;
    for (int i = 0; i < 100; ++i) bytes += static_cast<char>(i);
    return bytes;
}

inline FILETIME fileTimeOf(std::int64_t unixSeconds)
{
    // FILETIME counts 100-nanosecond ticks from 1601, which is 11644473600 seconds before the Unix
    // epoch; unixSeconds 0 gives 116444736000000000.
    const std::uint64_t ticks = static_cast<std::uint64_t>(unixSeconds + 11644473600LL) * 10000000ULL;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

inline std::uint64_t ticksOf(const FILETIME& time)
{
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

inline std::string hexText(std::uint64_t value)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The test comes after the first digit, so 0 gives "0" and not an empty string.
    do {
        out.insert(out.begin(), digits[value & 15]);
        value >>= 4;
    } while (value != 0);
    return out;
}
