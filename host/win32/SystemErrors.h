// What the Windows side of osvconvert's folders shares: system errors as
// one-line reasons, UTF-8 names, times, and the listing's view of a name.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

std::string reasonOfError(DWORD error);
// The UTF-16 form of a UTF-8 path.
std::wstring widePath(const std::string& utf8);
std::string utf8Name(const WCHAR* name);
std::int64_t timeValue(const FILETIME& time);
// Whether the folder's listing shows path as a reparse point. The handle
// says so on Windows; Wine shows its symbolic links only in listings.
bool listedAsReparsePoint(const std::string& path);
