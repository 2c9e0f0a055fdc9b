/*
 * Keeps one table of output formats and answers three questions from it: which code a name stands
 * for, what the help listing shows, and which extension a code's output gets. Text that matches no
 * name is tried as a decimal number, which need not be in the table.
 */
#include "host/OutputFormats.h"

#include <cerrno>
#include <cstdlib>

#include "engine/OutputFormatCodes.h"

namespace {

struct OutputFormat {
    const char* name;
    std::int32_t code;
    const char* extension;
    const char* description;
};

// The listing follows this order. Names may have at most 14 characters and codes at most 6, or the
// columns in describeOutputFormats() break.
const OutputFormat formats[] = {
    {"html", OutputFormatCode::html, ".html", "HTML (the default; so is any code without a name here)"},
    {"html-plain", OutputFormatCode::htmlPlain, ".html",
     "HTML with the whitespace kept as it is, no property table"},
    {"fpml", OutputFormatCode::fpml, ".html", "HTML with in-band control bytes at structural points"},
    {"rtf", OutputFormatCode::rtf, ".rtf", "RTF"},
    {"rtf-internal", OutputFormatCode::rtfInternal, ".rtf", "RTF of the engine's internal variant"},
    {"xml", OutputFormatCode::xml, ".xml", "XML"},
    {"utf8", OutputFormatCode::utf8, ".txt", "UTF-8 text"},
    {"text", OutputFormatCode::text, ".txt", "UTF-8 text, as utf8 (the engine's second code for it)"},
    {"utf8-fields", OutputFormatCode::utf8Fields, ".txt", "UTF-8 text with the field values marked in band"},
    {"ansi", OutputFormatCode::ansi, ".txt", "one byte per character"},
    {"html-escaped", OutputFormatCode::htmlEscaped, ".html", "text escaped for HTML, without tags"},
};

// Expects text that is not empty, which the caller checks. A leading minus is allowed but a plus
// is not, and "-" alone is refused because no digit follows it.
bool parseCode(const std::string& text, std::int32_t& code)
{
    const std::size_t digits = text[0] == '-' ? 1 : 0;
    if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos)
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so a stale value would
    // refuse a good number.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != 0 || value < INT32_MIN || value > INT32_MAX) return false;
    code = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace

bool parseOutputFormat(const std::string& text, std::int32_t& code)
{
    if (text.empty()) return false;
    for (const OutputFormat& format : formats) {
        if (text == format.name) {
            code = format.code;
            return true;
        }
    }
    // Names go first; matching is exact and case-sensitive, so "HTML" fails both as a name and as
    // a number.
    return parseCode(text, code);
}

std::string describeOutputFormats()
{
    std::string out;
    for (const OutputFormat& format : formats) {
        std::string line = "  ";
        line += format.name;
        // The two leading blanks count towards the 16 columns: "html" gets ten blanks after it.
        // The code is then right-aligned in six.
        line.resize(16, ' ');
        const std::string code = std::to_string(format.code);
        line.append(6 - code.size(), ' ');
        line += code + "  " + format.description + "\n";
        out += line;
    }
    return out;
}

const char* outputExtension(std::int32_t code)
{
    for (const OutputFormat& format : formats) {
        if (code == format.code) return format.extension;
    }
    // Every other code selects the HTML writer.
    return ".html";
}
