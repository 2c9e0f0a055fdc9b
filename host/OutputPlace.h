// The output folder a batch worker writes into now, held open from the root
// down while the worker's documents are in it: documents come folder by
// folder, so most of them find it open already.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/OutputFolder.h"

class OutputPlace {
public:
    explicit OutputPlace(const OutputFolder& root) : m_root(root) {}

    // The folder at relative ("a/b", empty for the root), made where
    // missing if make is set; null with a one-line reason (which folder,
    // and why) when it cannot be, a link in its place included.
    const OutputFolder* enter(const std::string& relative, bool make, std::string& reason);

private:
    const OutputFolder& m_root;
    // The names from the root down and their folders, open.
    std::vector<std::string> m_names;
    std::vector<std::unique_ptr<OutputFolder>> m_folders;
};
