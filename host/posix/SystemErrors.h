// errno values as the one-line reasons osvconvert gives.
#pragma once

#include <cstdint>
#include <string>

std::string reasonOfErrno(int error);
// Whether name in the folder at is a symbolic link, after an open with
// O_NOFOLLOW | O_DIRECTORY failed with error (ELOOP, or ENOTDIR).
bool isLinkAfter(int error, int at, const char* name);
// Last write of a stat result in FILETIME's units (100 ns since 1601), as
// the platform layer gives it.
struct stat;
std::int64_t lastWriteOf(const struct stat& status);
