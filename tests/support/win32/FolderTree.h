// Windows only: folders made with "\\?\" in front, which plain paths longer
// than 260 characters need, removed again with the files they hold.
#pragma once

#include <string>
#include <vector>

class FolderTree {
public:
    FolderTree() = default;
    FolderTree(const FolderTree&) = delete;
    FolderTree& operator=(const FolderTree&) = delete;
    ~FolderTree();

    // The "\\?\" form of a full path (UTF-8) in UTF-16.
    static std::wstring longForm(const std::string& path);

    // Makes the folder at path; path.
    std::string folder(const std::string& path);
    // Remembers a file to remove; path.
    std::string file(const std::string& path);
    // Writes bytes to the file at path, remembered; path.
    std::string write(const std::string& path, const std::string& bytes);

    // A folder under scratch that takes the path past 300 characters, and
    // the base name "long" in it.
    std::string longBase(const std::string& scratch);
    // A non-ASCII folder under scratch and a non-ASCII base name in it.
    std::string nonAsciiBase(const std::string& scratch);

private:
    std::vector<std::string> m_folders;
    std::vector<std::string> m_files;
};

// The awkward places the path tests convert documents in: a base name from
// one of FolderTree's makers, with a test name.
struct FolderCase {
    const char* label;
    std::string (FolderTree::*base)(const std::string& scratch);
};
extern const FolderCase folderCases[2];
