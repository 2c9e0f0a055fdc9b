/*
 * Lists a folder tree depth first, gathering regular files with their sizes, while subfolders and
 * entries that cannot be read are recorded as failures without stopping the walk. walk() clears
 * the earlier results and checks the root, then walkFolder() calls itself for subfolders, adding
 * to the same member lists. Only trouble with the root makes walk() return false.
 */
#include "host/DocumentTree.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string reasonOf(const std::error_code& error)
{
    return error == std::errc::no_such_file_or_directory ? "no such folder"
           : error == std::errc::permission_denied       ? "access denied"
           : error == std::errc::not_a_directory         ? "not a folder"
                                                         : error.message();
}

}  // namespace

bool DocumentTree::walk(const std::string& root, const fs::path& excluded)
{
    m_documents.clear();
    m_failures.clear();
    m_totalBytes = 0;
    m_excluded = excluded;
    const fs::path rootPath = fs::u8path(root);
    std::error_code error;
    if (!fs::is_directory(rootPath, error)) {
        m_error = "cannot read the folder " + root + ": " +
                  reasonOf(error ? error : std::make_error_code(std::errc::not_a_directory));
        return false;
    }
    // A false result comes right after the root's own failure was recorded, so back() holds its
    // reason.
    if (!walkFolder(rootPath, "")) {
        m_error = "cannot read the folder " + root + ": " + m_failures.back().reason;
        return false;
    }
    return true;
}

bool DocumentTree::walkFolder(const fs::path& folder, const std::string& relative)
{
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    // An error part way through drops the entries already read, so a folder is listed whole or not
    // at all.
    if (error) {
        m_failures.push_back({relative, reasonOf(error)});
        return false;
    }
    // Directory iteration has no set order. Files and folders sort together: the documents of
    // folder "b" come between "a.txt" and "c.txt".
    std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return a.path().filename() < b.path().filename();
    });
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().u8string();
        const std::string path = relative.empty() ? name : relative + "/" + name;
        const fs::file_status status = entry.symlink_status(error);
        if (error) {
            m_failures.push_back({path, reasonOf(error)});
            continue;
        }
        if (fs::is_directory(status)) {
            // Compares the folders themselves, so another spelling of the excluded path still
            // matches.
            if (!m_excluded.empty() && fs::equivalent(entry.path(), m_excluded, error)) continue;
            walkFolder(entry.path(), path);
        } else if (fs::is_regular_file(status)) {
            const std::uint64_t size = entry.file_size(error);
            // A file whose size cannot be read stays listed, counted as 0 bytes.
            m_documents.push_back({path, entry.path(), error ? 0 : size});
            m_totalBytes += m_documents.back().size;
        }
    }
    return true;
}
