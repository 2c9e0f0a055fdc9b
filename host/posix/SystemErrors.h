// errno values as the one-line reasons osvconvert gives.
#pragma once

#include <cstdint>
#include <string>

std::string reasonOfErrno(int error);
// Last write of a stat result in 100 ns units since 1970.
struct stat;
std::int64_t lastWriteOf(const struct stat& status);
