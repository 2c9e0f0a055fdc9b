#include "support/ScratchFolder.h"

#include <fstream>
#include <iterator>

#include "platform/Platform.h"

ScratchFolder::ScratchFolder(const std::string& name)
{
    m_path = std::filesystem::temp_directory_path() /
             ("osv-" + name + "-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string ScratchFolder::write(const std::string& file, const std::string& bytes) const
{
    const std::filesystem::path path = m_path / std::filesystem::u8path(file);
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return path.u8string();
}

std::string ScratchFolder::read(const std::string& file) const
{
    std::ifstream in(m_path / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
