/*
 * Reads the file version stored in a loaded module's resources: the handle gives a path, the path
 * gives the version block, and the block's fixed part gives the numbers. Failure at any of these
 * steps yields an empty string.
 */
#include "platform/ModuleVersion.h"

#include <vector>

namespace {

// The module's file name, however long.
std::vector<WCHAR> modulePath(HMODULE module)
{
    std::vector<WCHAR> path(MAX_PATH);
    while (path.size() <= 65536) {
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) break;
        // A cut-off name returns the buffer size itself, so only a smaller length proves the path
        // whole and terminated.
        if (length < path.size()) return path;
        path.resize(path.size() * 2);
    }
    return std::vector<WCHAR>();
}

}  // namespace

std::string moduleVersion(HMODULE module)
{
    const std::vector<WCHAR> path = modulePath(module);
    if (path.empty()) return std::string();
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.data(), &unused);
    if (size == 0) return std::string();
    std::vector<char> block(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoW(path.data(), 0, size, block.data()) ||
        !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
        length < sizeof *fixed)
        return std::string();
    std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                          std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                          std::to_string(HIWORD(fixed->dwFileVersionLS));
    if (LOWORD(fixed->dwFileVersionLS) != 0) version += "." + std::to_string(LOWORD(fixed->dwFileVersionLS));
    return version;
}
