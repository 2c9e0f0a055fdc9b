// --shard I/N: the documents split into N disjoint shares by a hash of their
// report path, so that N machines (or N runs) convert a tree between them
// into the same output layout without talking to each other.
#pragma once

#include <cstdint>
#include <string>

// FNV-1a, 64 bits, of the bytes of text.
std::uint64_t fnv1a64(const std::string& text);

class Shard {
public:
    // "I/N" with 0 <= I < N, both whole numbers; false otherwise, shard untouched.
    bool parse(const std::string& text);
    // Whether the document at path (relative, UTF-8, "/" between folders)
    // is this shard's; every one when there is a single shard.
    bool takes(const std::string& path) const { return m_count == 1 || fnv1a64(path) % m_count == m_index; }

    std::uint64_t index() const { return m_index; }
    std::uint64_t count() const { return m_count; }

private:
    std::uint64_t m_index = 0;
    std::uint64_t m_count = 1;
};
