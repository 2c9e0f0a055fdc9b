// Shared by the file functions of the POSIX layer; not part of the surface.
#pragma once

#include <sys/stat.h>

#include <string>

#include "PlatformSurface.h"

namespace posix_files {

// A UTF-16 path as a POSIX one: UTF-8, "\" turned into "/", the "\\?\" form
// dropped and "\\?\UNC\server" read as "//server". Empty for a null path.
std::string posixPath(LPCWSTR name);
// A POSIX name (UTF-8) as UTF-16, the inverse of posixPath without the
// separator change; a byte that starts no UTF-8 sequence becomes U+FFFD.
std::u16string wideFromPosix(const std::string& name);
// A Windows-1252 path as UTF-16, for the ANSI entry points.
std::u16string widePath(LPCSTR name);

// The Win32 error for an errno value met on path. ENOENT is
// ERROR_PATH_NOT_FOUND when the folder itself is missing, as on Windows.
DWORD errorFromErrno(int error, const std::string& path);
// Sets the last error from errno (and path) and returns FALSE.
BOOL failFromErrno(int error, const std::string& path);

// True when a handle of this process has the file open.
bool isOpenInProcess(const struct stat& file);

FILETIME fileTimeFrom(const struct timespec& time);
struct timespec timespecFrom(const FILETIME& time);

}  // namespace posix_files
