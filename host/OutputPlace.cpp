#include "host/OutputPlace.h"

namespace {

std::vector<std::string> namesOf(const std::string& relative)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < relative.size()) {
        const std::size_t slash = relative.find('/', start);
        const std::size_t end = slash == std::string::npos ? relative.size() : slash;
        names.push_back(relative.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

}  // namespace

const OutputFolder* OutputPlace::enter(const std::string& relative, bool make, std::string& reason)
{
    const std::vector<std::string> names = namesOf(relative);
    std::size_t kept = 0;
    while (kept < names.size() && kept < m_names.size() && names[kept] == m_names[kept]) ++kept;
    m_names.resize(kept);
    m_folders.resize(kept);
    for (std::size_t i = kept; i < names.size(); ++i) {
        const OutputFolder& parent = i == 0 ? m_root : *m_folders.back();
        auto folder = std::make_unique<OutputFolder>();
        std::string why;
        if (!folder->openChild(parent, names[i], make, why)) {
            reason = "cannot create the folder " + parent.pathOf(names[i]) + ": " + why;
            return nullptr;
        }
        m_names.push_back(names[i]);
        m_folders.push_back(std::move(folder));
    }
    return m_folders.empty() ? &m_root : m_folders.back().get();
}
