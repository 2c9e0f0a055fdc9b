// The library's spill files as seen from outside it. On Linux a spill file
// has no name from its creation on: the files a process holds are its open
// descriptors of removed files in the folder. On Windows the name stays
// until the last handle closes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HeldSpillFile {
    // The name the library gave it.
    std::string name;
    // A path that reaches the same file: "/proc/<id>/fd/<n>" on Linux, the
    // name on Windows.
    std::string reachableAt;
};

// The spill files that the process processId (this one by default) holds
// open in folder.
std::vector<HeldSpillFile> heldSpillFiles(const std::string& folder, std::uint32_t processId = 0);
// Its bytes, read through a handle of its own.
std::string heldSpillFileBytes(const HeldSpillFile& file);
// The names in folder that are the library's temporary files.
std::vector<std::string> spillFilesOnDisk(const std::string& folder);
