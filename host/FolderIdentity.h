// Which folder a handle is, whatever the path that led to it: the device
// and inode on Linux, the volume and file ID on Windows.
#pragma once

#include <cstdint>

struct FolderIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;

    bool operator==(const FolderIdentity& other) const
    {
        return volume == other.volume && file == other.file;
    }
    bool operator!=(const FolderIdentity& other) const { return !(*this == other); }
};
