#include "support/SpillFiles.h"

#include <filesystem>

#include "platform/Platform.h"

namespace {

constexpr char prefix[] = "~~OstrelTemp";

std::filesystem::path folderPath(const std::string& folder)
{
    return std::filesystem::u8path(folder);
}

}  // namespace

// The names stay while the files are open, whatever process holds them.
std::vector<HeldSpillFile> heldSpillFiles(const std::string& folder, std::uint32_t)
{
    std::vector<HeldSpillFile> found;
    for (const std::string& name : spillFilesOnDisk(folder)) {
        const std::string path = (folderPath(folder) / std::filesystem::u8path(name)).u8string();
        found.push_back({path, path});
    }
    return found;
}

std::string heldSpillFileBytes(const HeldSpillFile& held)
{
    // A file that is removed when closed opens only with delete sharing.
    const HANDLE file = CreateFileW(std::filesystem::u8path(held.reachableAt).wstring().c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string bytes;
    char piece[65536];
    DWORD got = 0;
    while (ReadFile(file, piece, sizeof piece, &got, nullptr) && got > 0) bytes.append(piece, got);
    CloseHandle(file);
    return bytes;
}

std::vector<std::string> spillFilesOnDisk(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folderPath(folder), ignored)) {
        const std::string name = entry.path().filename().u8string();
        if (name.find(prefix) != std::string::npos) names.push_back(name);
    }
    return names;
}
