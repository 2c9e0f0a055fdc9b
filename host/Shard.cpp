#include "host/Shard.h"

namespace {

// Up to 18 digits: no overflow of 64 bits.
bool wholeNumber(const std::string& text, std::uint64_t& value)
{
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = 0;
    for (const char digit : text) value = value * 10 + static_cast<std::uint64_t>(digit - '0');
    return true;
}

}  // namespace

std::uint64_t fnv1a64(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037u;
    for (const char byte : text) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211u;
    }
    return hash;
}

bool Shard::parse(const std::string& text)
{
    const std::size_t slash = text.find('/');
    std::uint64_t index = 0;
    std::uint64_t count = 0;
    if (slash == std::string::npos || !wholeNumber(text.substr(0, slash), index) ||
        !wholeNumber(text.substr(slash + 1), count) || count == 0 || index >= count)
        return false;
    m_index = index;
    m_count = count;
    return true;
}
