// The documents of a batch: every regular file under a folder, hidden ones
// included, in name order folder by folder, handed out one at a time as the
// walk finds them, so that nothing grows with the size of the tree.
// Symbolic links (junctions and other reparse points on Windows) are
// neither followed nor converted; devices, pipes and sockets are left out
// too, since reading them need not end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/InputFolder.h"

struct TreeDocument {
    // Relative to the root, folders separated by "/", UTF-8.
    std::string relative;
    // Where the file's own name starts in relative.
    std::size_t nameStart = 0;
    // The root joined with the relative path in the system's own form.
    std::string source;
    // When the walk was asked for them.
    std::uint64_t size = 0;
    std::int64_t lastWrite = 0;
    // Not empty: a folder or file that could not be read, and why.
    std::string failure;

    // The folders part of relative ("a/b"), empty for the root.
    std::string folder() const { return relative.substr(0, nameStart == 0 ? 0 : nameStart - 1); }
    std::string name() const { return relative.substr(nameStart); }
};

class DocumentTree {
public:
    // Takes each document as the walk finds it; false stops the walk.
    using Visitor = std::function<bool(TreeDocument& document)>;

    // root: UTF-8. False with a one-line error when it is no folder that can
    // be read.
    bool open(const std::string& root, std::string& error);
    // A folder left out with all it holds (the output folder, when it lies
    // inside the root), known by identity whatever its path.
    void exclude(const FolderIdentity& folder) { m_excluded.push_back(folder); }
    const FolderIdentity& rootIdentity() const { return m_root.identity(); }

    // The whole tree, or until visit answers false (then false); with
    // stamps each document's size and last write too (else they may be 0).
    // Safe from several threads at once.
    bool walk(const Visitor& visit, bool stamps) const;

private:
    bool walkFolder(const InputFolder& folder, const std::string& relative,
                    std::vector<FolderIdentity>& above, const Visitor& visit, bool stamps) const;
    bool isExcluded(const FolderIdentity& folder, const std::vector<FolderIdentity>& above) const;

    InputFolder m_root;
    std::vector<FolderIdentity> m_excluded;
};
