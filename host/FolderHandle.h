// A folder held open, the ground of the batch's input and output folders:
// a descriptor on Linux, a handle on Windows, with the folder's identity and
// the path it was reached by. Opening a name never follows a link there
// when asked not to. Implemented for each system in host/posix and
// host/win32.
#pragma once

#include <cstdint>
#include <string>

#include "host/FolderIdentity.h"

class FolderHandle {
public:
    const FolderIdentity& identity() const { return m_identity; }
    // The root's path as given, joined with the names below it.
    const std::string& path() const { return m_path; }
    // path() joined with name by the system's separator.
    std::string pathOf(const std::string& name) const;

protected:
    enum class Opening { opened, missing, link, notFolder, failed };

    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // The folder name inside parent (null: name is a path of its own, links
    // in it followed), a link at name refused when noFollow is set. pinned:
    // on Windows, held so that nobody renames or deletes it meanwhile.
    // Anything but opened comes with a one-line reason.
    Opening open(const FolderHandle* parent, const std::string& name, bool noFollow, bool pinned,
                 std::string& reason);
    void close();

    std::intptr_t m_handle = -1;
    FolderIdentity m_identity;
    std::string m_path;
};
