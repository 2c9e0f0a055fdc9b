// The field names of a document's field block, read from its output as the
// blocks arrive. Only formats that mark each field with its name in a form
// the text cannot take give them: the HTML writer's field comments (html,
// html-plain, fpml and every code without a name) and utf8-fields' marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FieldNameScanner {
public:
    explicit FieldNameScanner(std::int32_t outputFormat);

    // Whether the format's output carries the names at all.
    bool marksNames() const { return m_open != nullptr; }
    void scan(const char* bytes, std::size_t count);
    // In the order of the output, each time it opens a field.
    const std::vector<std::string>& names() const { return m_names; }

private:
    // A name longer than this is no name of ours; it is dropped.
    static constexpr std::size_t longestName = 4096;

    void endName();

    const char* m_open = nullptr;   // the mark before a name
    const char* m_close = nullptr;  // the mark after it
    const char* m_lead = "";        // what the name starts with before its first byte
    std::size_t m_matched = 0;      // bytes of m_open seen so far
    bool m_inName = false;
    std::string m_name;
    std::vector<std::string> m_names;
};
