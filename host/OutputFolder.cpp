#include "host/OutputFolder.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<bool> everyFileNamed{false};

}  // namespace

void OutputFolder::nameEveryFile(bool named)
{
    everyFileNamed = named;
}

bool OutputFolder::namesEveryFile()
{
    return everyFileNamed;
}

std::string temporaryOutputName(const std::string& finalName, std::uint64_t random)
{
    // Room for the rest within every system's 255 units of a name.
    constexpr std::size_t longestKept = 200;
    std::size_t kept = finalName.size() < longestKept ? finalName.size() : longestKept;
    // Not inside a UTF-8 character.
    while (kept > 0 && kept < finalName.size() &&
           (static_cast<unsigned char>(finalName[kept]) & 0xC0) == 0x80)
        --kept;
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random));
    return "." + finalName.substr(0, kept) + "." + digits + ".osvconvert-part";
}

bool OutputFolder::openRoot(const std::string& path, std::string& reason)
{
    m_new = false;
    return open(nullptr, path, false, true, reason) == Opening::opened;
}

bool OutputFolder::openChild(const OutputFolder& parent, const std::string& name, bool make,
                             std::string& reason)
{
    m_new = false;
    Opening opening = open(&parent, name, true, true, reason);
    if (opening == Opening::missing && make) {
        // Another worker may make it at the same time: one already there is as good.
        m_new = makeFolder(parent, name, reason);
        if (!m_new && !reason.empty()) return false;
        opening = open(&parent, name, true, true, reason);
    }
    return opening == Opening::opened;
}
