// A folder of the batch's input, open, and its entries as they are: nothing
// is followed, so a symbolic link (a junction or any reparse point on
// Windows) is an entry of its own, never the file or folder it names.
// Implemented for each system in host/posix and host/win32.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/FolderHandle.h"

enum class EntryKind {
    file,
    folder,
    // Links, junctions, devices, pipes and sockets: left out.
    other,
    // Could not be looked at; the entry's reason says why.
    unreadable
};

struct FolderEntry {
    std::string name;  // UTF-8
    EntryKind kind = EntryKind::other;
    // For files, when asked for: the size, and the last write in
    // FILETIME's units (100 ns since 1601) on every system.
    std::uint64_t size = 0;
    std::int64_t lastWrite = 0;
    std::string reason;
};

class InputFolder : public FolderHandle {
public:
    // path: UTF-8, links in it followed (the user named it). False with a
    // one-line reason when it is no folder that can be read.
    bool openRoot(const std::string& path, std::string& reason);
    // The sub-folder name of parent, never through a link: false with an
    // empty reason when name is a link (made one since it was listed).
    // Safe while other threads use parent.
    bool openChild(const InputFolder& parent, const std::string& name, std::string& reason);

    // Every entry but "." and "..", in the system's order; with stamps the
    // size and last write of each file too, which may take a look at each
    // (without, they are 0). Safe from several threads at once.
    bool list(std::vector<FolderEntry>& entries, bool stamps, std::string& reason) const;
};
