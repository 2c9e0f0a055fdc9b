#include "host/FieldNameScanner.h"

#include <cstring>

#include "engine/OutputFormatCodes.h"

FieldNameScanner::FieldNameScanner(std::int32_t outputFormat)
{
    switch (outputFormat) {
    // Text, XML and RTF writers: no name, or one the text could imitate.
    case OutputFormatCode::utf8:
    case OutputFormatCode::text:
    case OutputFormatCode::xml:
    case OutputFormatCode::ansi:
    case OutputFormatCode::rtf:
    case OutputFormatCode::rtfInternal:
    case OutputFormatCode::htmlEscaped: break;
    case OutputFormatCode::utf8Fields:
        m_open =
            "\x1F"
            "f\"";
        m_close = "\"";
        break;
    default:
        // The blank after the colon is the close's own when the name is
        // empty ("<!-- field: -->" ends a field).
        m_open = "<!-- field:";
        m_close = " -->";
        m_lead = " ";
        break;
    }
}

void FieldNameScanner::endName()
{
    m_name.resize(m_name.size() - std::strlen(m_close));
    const std::size_t lead = std::strlen(m_lead);
    // An empty name closes the field.
    if (m_name.size() > lead) m_names.push_back(m_name.substr(lead));
    m_name.clear();
    m_inName = false;
}

void FieldNameScanner::scan(const char* bytes, std::size_t count)
{
    if (m_open == nullptr) return;
    const std::size_t openLength = std::strlen(m_open);
    const std::size_t closeLength = std::strlen(m_close);
    const char* const end = bytes + count;
    const char* at = bytes;
    while (at < end) {
        if (m_inName) {
            m_name.push_back(*at++);
            if (m_name.size() >= closeLength &&
                m_name.compare(m_name.size() - closeLength, closeLength, m_close) == 0) {
                endName();
            } else if (m_name.size() > longestName) {
                m_name.clear();
                m_inName = false;
            }
            continue;
        }
        if (m_matched == 0) {
            // The marks' first byte appears nowhere else in them, so a
            // mismatch starts the search again at the byte that failed.
            const void* first = std::memchr(at, m_open[0], static_cast<std::size_t>(end - at));
            if (first == nullptr) return;
            at = static_cast<const char*>(first) + 1;
            m_matched = 1;
        } else if (*at == m_open[m_matched]) {
            ++at;
            ++m_matched;
        } else {
            m_matched = 0;
        }
        if (m_matched == openLength) {
            m_matched = 0;
            m_inName = true;
        }
    }
}
