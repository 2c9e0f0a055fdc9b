// A fresh folder under the system's temporary folder, removed afterwards.
#pragma once

#include <filesystem>
#include <string>

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The folder as the library's 8-bit paths spell it.
    std::string text() const { return m_path.string(); }
    // The whole content of a file in the folder; "" when it is missing.
    std::string read(const std::string& file) const;
    // Writes bytes to the file (a UTF-8 name) in the folder; its path as
    // the library's 8-bit (UTF-8) paths spell it.
    std::string write(const std::string& file, const std::string& bytes) const;

private:
    std::filesystem::path m_path;
};
