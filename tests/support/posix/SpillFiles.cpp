#include "support/SpillFiles.h"

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr char prefix[] = "~~OstrelTemp";
constexpr char removed[] = " (deleted)";

// As the descriptors' links spell it: without links of its own, with a "/".
std::string linkForm(const std::string& folder)
{
    std::error_code ignored;
    std::string form = std::filesystem::weakly_canonical(folder, ignored).string();
    if (form.empty() || form.back() != '/') form += '/';
    return form;
}

}  // namespace

std::vector<HeldSpillFile> heldSpillFiles(const std::string& folder, std::uint32_t processId)
{
    const std::string process = processId == 0 ? std::string("self") : std::to_string(processId);
    const std::string descriptors = "/proc/" + process + "/fd/";
    const std::string inFolder = linkForm(folder) + prefix;
    std::vector<HeldSpillFile> found;
    DIR* listing = opendir(descriptors.c_str());
    if (listing == nullptr) return found;
    while (const dirent* entry = readdir(listing)) {
        const std::string link = descriptors + entry->d_name;
        char target[4096];
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0) continue;
        std::string name(target, static_cast<std::size_t>(length));
        const std::size_t tail = sizeof removed - 1;
        if (name.compare(0, inFolder.size(), inFolder) != 0 || name.size() < tail ||
            name.compare(name.size() - tail, tail, removed) != 0)
            continue;
        name.resize(name.size() - tail);
        found.push_back({name, link});
    }
    closedir(listing);
    return found;
}

std::string heldSpillFileBytes(const HeldSpillFile& file)
{
    std::ifstream in(file.reachableAt, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> spillFilesOnDisk(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.find(prefix) != std::string::npos) names.push_back(name);
    }
    return names;
}
