// Linux: the part of the Win32 surface the library uses, implemented on POSIX.
// Declared from what the library expects of each call; behaviour follows the
// Windows functions of the same names.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int BOOL;
typedef unsigned int UINT;
typedef std::uint32_t DWORD;
typedef std::uint16_t WORD;
typedef char16_t WCHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef BOOL* LPBOOL;
typedef int errno_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// A UTF-16 string literal of the platform's WCHAR type.
#define OSV_WIDE(text) u##text

// Last-error codes, per thread.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;

DWORD GetLastError();
void SetLastError(DWORD error);

// Code pages. The ANSI code page (CP_ACP) is Windows-1252.
constexpr UINT CP_ACP = 0;

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceBytes,
                        LPWSTR target, int targetUnits);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceUnits,
                        LPSTR target, int targetBytes, LPCSTR defaultChar,
                        LPBOOL usedDefaultChar);

// Time: FILETIME counts 100 ns intervals since 1601-01-01 00:00 UTC.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);

// The C library's bounded environment functions.
errno_t getenv_s(std::size_t* requiredSize, char* buffer, std::size_t bufferSize,
                 const char* name);
errno_t _putenv_s(const char* name, const char* value);
