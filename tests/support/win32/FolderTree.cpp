/*
 * Makes folders and files for path tests and removes them again. Paths stay in UTF-8 with the
 * caller and get their "\\?\" form just before each system call. folder() and file() record what
 * the destructor deletes, and the two base makers build on folder() to return a base name that
 * does not exist yet.
 */
#include "support/win32/FolderTree.h"

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "support/win32/WineDocuments.h"

FolderTree::~FolderTree()
{
    // Files go first because RemoveDirectoryW takes only empty folders. Folders then go in reverse
    // order of creation, so a nested one is gone before its parent.
    for (const std::string& file : m_files) DeleteFileW(longForm(file).c_str());
    for (auto folder = m_folders.rbegin(); folder != m_folders.rend(); ++folder)
        RemoveDirectoryW(longForm(*folder).c_str());
}

std::wstring FolderTree::longForm(const std::string& path)
{
    // Windows does not normalize a path with this prefix, so it must be full and use backslashes,
    // without "." or ".." parts.
    return wide("\\\\?\\" + path);
}

std::string FolderTree::folder(const std::string& path)
{
    EXPECT_TRUE(CreateDirectoryW(longForm(path).c_str(), nullptr)) << path;
    m_folders.push_back(path);
    return path;
}

std::string FolderTree::file(const std::string& path)
{
    m_files.push_back(path);
    return path;
}

std::string FolderTree::write(const std::string& path, const std::string& bytes)
{
    // Recorded before the file is opened, so that it is removed even when a later step fails.
    file(path);
    HANDLE handle = CreateFileW(longForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) << path;
    CloseHandle(handle);
    return path;
}

std::string FolderTree::longBase(const std::string& scratch)
{
    // Each round adds 61 characters and creates that level, since CreateDirectoryW makes one level
    // at a time. A scratch path of 40 characters grows through 101, 162, 223 and 284 to 345, five
    // folders deep.
    std::string path = scratch;
    while (path.size() < 300) path = folder(path + "\\" + std::string(60, 'd'));
    return path + "\\long";
}

std::string FolderTree::nonAsciiBase(const std::string& scratch)
{
    // The folder holds characters of code page 1252, the base name also Greek letters, which that
    // page lacks; a path squeezed through it would be damaged.
    return folder(scratch + "\\Dok\xc3\xbcment \xe2\x82\xac") + "\\Caf\xc3\xa9 \xce\xb1\xce\xb2";
}

const FolderCase folderCases[2] = {{"LongerThan260", &FolderTree::longBase},
                                   {"NonAscii", &FolderTree::nonAsciiBase}};
