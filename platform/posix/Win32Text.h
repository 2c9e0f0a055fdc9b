// Code-page conversions.
#pragma once

#include "Win32Base.h"

// Code pages. The ANSI code page (CP_ACP) is Windows-1252.
constexpr UINT CP_ACP = 0;

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceBytes, LPWSTR target,
                        int targetUnits);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceUnits, LPSTR target,
                        int targetBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar);
