// Code-page conversions.
#pragma once

#include "Win32Base.h"

// Code pages. The ANSI code page (CP_ACP) is Windows-1252.
constexpr UINT CP_ACP = 0;

// Fails a conversion at the first byte sequence the code page has no
// character for (ERROR_NO_UNICODE_TRANSLATION).
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;

// CP_ACP and 1252 with flags 0 or MB_ERR_INVALID_CHARS; 874, 932, 936, 949,
// 950 and 1250-1258 with MB_ERR_INVALID_CHARS only.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceBytes, LPWSTR target,
                        int targetUnits);
// CP_ACP and 1252, flags 0.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceUnits, LPSTR target,
                        int targetBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar);
