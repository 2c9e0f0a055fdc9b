// The documents of a batch: every regular file under a folder, hidden ones
// included, in name order folder by folder. Symbolic links are neither
// followed nor converted; devices, pipes and sockets are left out too, since
// reading them need not end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct TreeDocument {
    // Relative to the root, folders separated by "/", UTF-8.
    std::string relative;
    // The root joined with the relative path in the system's own form.
    std::filesystem::path source;
    std::uint64_t size = 0;
};

// A folder below the root that could not be listed.
struct TreeFailure {
    std::string relative;
    std::string reason;
};

class DocumentTree {
public:
    // root: UTF-8. excluded: a folder left out with all it holds (the
    // output folder, when it lies inside the root), or empty. False with a
    // one-line reason when the root itself cannot be listed.
    bool walk(const std::string& root, const std::filesystem::path& excluded);
    const std::string& error() const { return m_error; }

    const std::vector<TreeDocument>& documents() const { return m_documents; }
    const std::vector<TreeFailure>& failures() const { return m_failures; }
    std::uint64_t totalBytes() const { return m_totalBytes; }

private:
    bool walkFolder(const std::filesystem::path& folder, const std::string& relative);

    std::filesystem::path m_excluded;
    std::vector<TreeDocument> m_documents;
    std::vector<TreeFailure> m_failures;
    std::uint64_t m_totalBytes = 0;
    std::string m_error;
};
