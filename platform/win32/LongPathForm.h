// Windows only: a full path as the wide file functions take it past
// MAX_PATH, in the "\\?\" (or "\\?\UNC\") form; shorter paths and paths in
// that form already stay as they are.
#pragma once

#include <string>

#include "PlatformSurface.h"

inline std::wstring longPathForm(const std::wstring& path)
{
    if (path.size() < MAX_PATH || path.compare(0, 4, L"\\\\?\\") == 0) return path;
    if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\') return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}
