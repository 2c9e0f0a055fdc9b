// File handles over file descriptors, attributes, times and the temporary folder.
// Paths are UTF-16 (wide) or Windows-1252 (ANSI); "\" and "/" both separate,
// and the "\\?\" and "\\?\UNC\" forms are understood. Share modes are honoured
// between the handles of this process, as Windows honours them between all.
#pragma once

#include <cstdint>

#include "Win32Base.h"
#include "Win32Time.h"

typedef char CHAR;

// A macro as on Windows: usable while other static objects are being built.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;

constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000u;
constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000u;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    void* lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// Asynchronous I/O is not offered; the pointer must be null.
struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

// Created files are private to the user (mode 0600, 0400 when created
// read-only). A file without the owner's write bit counts as read-only: it
// opens for reading only and cannot be deleted. CREATE_NEW never follows a
// symbolic link planted at the name. FILE_FLAG_DELETE_ON_CLOSE removes the
// name as soon as the file is open (when the name still is that file's):
// the data go with the last descriptor, also when the process is killed,
// and nothing can open the file by name meanwhile. Windows keeps the name
// until the last handle closes.
HANDLE CreateFileW(LPCWSTR name, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
HANDLE CreateFileA(LPCSTR name, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, const void* data, DWORD count, DWORD* bytesWritten, LPOVERLAPPED overlapped);

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;

// Moves from the start only (FILE_BEGIN). With distanceHigh the move is 64-bit
// and the new position's high word is stored there. A success whose low word
// is INVALID_SET_FILE_POINTER sets the last error to ERROR_SUCCESS.
DWORD SetFilePointer(HANDLE file, LONG distanceLow, LONG* distanceHigh, DWORD moveMethod);
BOOL SetEndOfFile(HANDLE file);
BOOL CloseHandle(HANDLE object);

struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
};

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information);
// Null times stay as they are; the creation time cannot be changed here.
BOOL SetFileTime(HANDLE file, const FILETIME* creationTime, const FILETIME* lastAccessTime,
                 const FILETIME* lastWriteTime);

DWORD GetFileAttributesW(LPCWSTR name);
DWORD GetFileAttributesA(LPCSTR name);
BOOL SetFileAttributesW(LPCWSTR name, DWORD attributes);
BOOL SetFileAttributesA(LPCSTR name, DWORD attributes);
BOOL DeleteFileW(LPCWSTR name);
BOOL DeleteFileA(LPCSTR name);

// TMPDIR, else "/tmp/", always ending in a separator. The length without the
// NUL, or the size needed (with the NUL) when the buffer is too small.
DWORD GetTempPathA(DWORD size, LPSTR buffer);

constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
typedef OSVERSIONINFOA* LPOSVERSIONINFOA;

// Answers the NT family, version 10.
BOOL GetVersionExA(LPOSVERSIONINFOA information);
