#include "ReaderChecks.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::string at(std::size_t offset, const std::string& what)
{
    return what + " at byte " + std::to_string(offset);
}

std::string codePoint(std::uint32_t c)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

unsigned char byteAt(const std::string& s, std::size_t i)
{
    return static_cast<unsigned char>(s[i]);
}

// One character at s[i] as a strict decoder reads it (Unicode's table of
// well-formed byte sequences); i moves past it. False when ill-formed.
bool readUtf8(const std::string& s, std::size_t& i, std::uint32_t& c)
{
    const unsigned char first = byteAt(s, i);
    if (first < 0x80) {
        c = first;
        ++i;
        return true;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        c = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        c = first & 0x0F;
        if (first == 0xE0) low = 0xA0;
        if (first == 0xED) high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        c = first & 0x07;
        if (first == 0xF0) low = 0x90;
        if (first == 0xF4) high = 0x8F;
    } else {
        return false;
    }
    if (i + length > s.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byteAt(s, i + k);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
        c = (c << 6) | (next & 0x3F);
    }
    i += length;
    return true;
}

int digitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of the numeric reference "&#...;" at s[i]; i moves past it.
// False when the reference is not complete.
bool readNumericReference(const std::string& s, std::size_t& i, std::uint32_t& value)
{
    std::size_t k = i + 2;
    const bool hex = k < s.size() && (s[k] == 'x' || s[k] == 'X');
    if (hex) ++k;
    std::uint64_t v = 0;
    std::size_t digits = 0;
    for (; k < s.size() && s[k] != ';'; ++k, ++digits) {
        const int d = digitValue(s[k], hex);
        if (d < 0) return false;
        v = v * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
        if (v > 0x110000) v = 0x110000;
    }
    if (k >= s.size() || digits == 0) return false;
    i = k + 1;
    value = static_cast<std::uint32_t>(v);
    return true;
}

bool isSurrogateValue(std::uint32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

bool isNoncharacterValue(std::uint32_t c)
{
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// A reference HTML parsers take without an error (the numeric character
// reference rules of the HTML standard).
bool htmlAcceptsReference(std::uint32_t c)
{
    if (c == 0 || c > 0x10FFFF || isSurrogateValue(c) || isNoncharacterValue(c)) return false;
    const bool whiteSpace = c == '\t' || c == '\n' || c == '\f';
    return !((c < 0x20 && !whiteSpace) || c == '\r' || (c >= 0x7F && c <= 0x9F));
}

bool xmlAcceptsCharacter(std::uint32_t c)
{
    return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

struct Range {
    std::uint32_t first;
    std::uint32_t last;
};

// XML 1.0, fifth edition: NameStartChar, and what NameChar adds to it.
const Range nameStartRanges[] = {
    {':', ':'},       {'A', 'Z'},       {'_', '_'},       {'a', 'z'},
    {0xC0, 0xD6},     {0xD8, 0xF6},     {0xF8, 0x2FF},    {0x370, 0x37D},
    {0x37F, 0x1FFF},  {0x200C, 0x200D}, {0x2070, 0x218F}, {0x2C00, 0x2FEF},
    {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF},
};
const Range nameMoreRanges[] = {
    {'-', '-'}, {'.', '.'}, {'0', '9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040},
};

template <std::size_t N>
bool inRanges(std::uint32_t c, const Range (&ranges)[N])
{
    for (const Range& r : ranges) {
        if (c >= r.first && c <= r.last) return true;
    }
    return false;
}

// The XML name at s[i] (possibly empty); i moves past it.
std::string readXmlName(const std::string& s, std::size_t& i)
{
    const std::size_t start = i;
    while (i < s.size()) {
        std::size_t next = i;
        std::uint32_t c = 0;
        if (!readUtf8(s, next, c)) break;
        if (!inRanges(c, nameStartRanges) && (i == start || !inRanges(c, nameMoreRanges))) break;
        i = next;
    }
    return s.substr(start, i - start);
}

void skipXmlSpace(const std::string& s, std::size_t& i)
{
    while (i < s.size() && isXmlSpace(s[i])) ++i;
}

// The reference at s[i] ("&"): a numeric one to an XML character, or one
// of the five predefined entities; i moves past it.
std::string xmlReferenceProblem(const std::string& s, std::size_t& i)
{
    const std::size_t start = i;
    if (s.compare(i, 2, "&#") == 0) {
        std::uint32_t value = 0;
        if (!readNumericReference(s, i, value)) return at(start, "incomplete reference");
        if (!xmlAcceptsCharacter(value))
            return at(start, "reference to " + codePoint(value) + ", no XML character");
        return {};
    }
    for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
        const std::size_t n = std::strlen(entity);
        if (s.compare(i, n, entity) == 0) {
            i += n;
            return {};
        }
    }
    return at(start, "\"&\" that starts no reference");
}

// The attributes and the end of the start tag whose name ends at s[i];
// selfClosing tells whether it ended in "/>".
std::string xmlTagRestProblem(const std::string& s, std::size_t& i, bool& selfClosing)
{
    for (;;) {
        const std::size_t before = i;
        skipXmlSpace(s, i);
        if (i >= s.size()) return at(i, "unclosed tag");
        if (s[i] == '>' || s.compare(i, 2, "/>") == 0) {
            selfClosing = s[i] == '/';
            i += selfClosing ? 2 : 1;
            return {};
        }
        const std::size_t nameAt = i;
        if (i == before || readXmlName(s, i).empty()) return at(nameAt, "invalid attribute");
        skipXmlSpace(s, i);
        if (i >= s.size() || s[i] != '=') return at(nameAt, "attribute without a value");
        ++i;
        skipXmlSpace(s, i);
        if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) return at(nameAt, "unquoted attribute value");
        const char quote = s[i++];
        while (i < s.size() && s[i] != quote) {
            if (s[i] == '<') return at(i, "\"<\" in an attribute value");
            if (s[i] == '&') {
                const std::string problem = xmlReferenceProblem(s, i);
                if (!problem.empty()) return problem;
            } else {
                ++i;
            }
        }
        if (i >= s.size()) return at(nameAt, "unclosed attribute value");
        ++i;
    }
}

}  // namespace

std::string utf8Problem(const std::string& bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t start = i;
        std::uint32_t c = 0;
        if (!readUtf8(bytes, i, c)) return at(start, "ill-formed UTF-8");
    }
    return {};
}

std::string htmlProblem(const std::string& bytes, bool inBandBytes)
{
    const std::string& s = bytes;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = byteAt(s, i);
        if (s.compare(i, 4, "<!--") == 0) {
            const std::size_t end = s.find("-->", i + 4);
            if (end == std::string::npos) return at(i, "unclosed comment");
            const std::string text = s.substr(i + 4, end - i - 4);
            const bool rejected = text.find("--") != std::string::npos ||
                                  (!text.empty() && text.back() == '-') || text.rfind(">", 0) == 0 ||
                                  text.rfind("->", 0) == 0;
            if (rejected) return at(i, "comment \"" + text + "\"");
            // Raw controls are errors wherever they stand, comments included.
            for (std::size_t k = i + 4; k < end; ++k) {
                const unsigned char b = byteAt(s, k);
                const bool allowed =
                    b == '\t' || b == '\n' || b == '\f' || b == '\r' || (inBandBytes && b >= 1 && b <= 8);
                if ((b < 0x20 && !allowed) || b == 0x7F)
                    return at(k, "raw control " + codePoint(b) + " in a comment");
            }
            i = end + 3;
        } else if (c == '&' && i + 1 < s.size() && s[i + 1] == '#') {
            const std::size_t start = i;
            std::uint32_t value = 0;
            if (!readNumericReference(s, i, value)) return at(start, "incomplete reference");
            if (!htmlAcceptsReference(value)) return at(start, "reference to " + codePoint(value));
        } else {
            const bool whiteSpace = c == '\t' || c == '\n' || c == '\f' || c == '\r';
            const bool inBand = inBandBytes && c >= 1 && c <= 8;
            if ((c < 0x20 && !whiteSpace && !inBand) || c == 0x7F)
                return at(i, "raw control " + codePoint(c));
            ++i;
        }
    }
    return {};
}

std::string xmlProblem(const std::string& bytes)
{
    const std::string& s = bytes;
    std::vector<std::string> open;
    bool rootSeen = false;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = byteAt(s, i);
        if (c == '<') {
            const std::size_t tag = i;
            const bool closing = s.compare(i, 2, "</") == 0;
            i += closing ? 2 : 1;
            const std::string name = readXmlName(s, i);
            if (name.empty() || i >= s.size() || (!isXmlSpace(s[i]) && s[i] != '>' && s[i] != '/'))
                return at(tag, "invalid element name");
            if (closing) {
                skipXmlSpace(s, i);
                if (i >= s.size() || s[i] != '>') return at(tag, "unclosed end tag");
                if (open.empty() || open.back() != name)
                    return at(tag, "end tag </" + name + "> of no open element");
                open.pop_back();
                ++i;
                continue;
            }
            if (open.empty() && rootSeen) return at(tag, "second document element");
            bool selfClosing = false;
            const std::string problem = xmlTagRestProblem(s, i, selfClosing);
            if (!problem.empty()) return problem;
            if (!selfClosing) open.push_back(name);
            rootSeen = true;
        } else if (c == '&') {
            const std::string problem = xmlReferenceProblem(s, i);
            if (!problem.empty()) return problem;
            if (open.empty()) return at(i, "reference outside the document element");
        } else {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return at(i, "control character " + codePoint(c));
            if (open.empty() && !isXmlSpace(static_cast<char>(c)))
                return at(i, "text outside the document element");
            ++i;
        }
    }
    if (!open.empty()) return "element <" + open.back() + "> not closed";
    if (!rootSeen) return "no document element";
    return {};
}

std::string rtfProblem(const std::string& bytes)
{
    const std::string& s = bytes;
    int depth = 0;
    bool highPending = false;
    std::size_t highAt = 0;
    bool rowDefined = false;
    int cellBoundaries = 0;
    int cells = 0;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = byteAt(s, i);
        if (c >= 0x80) return at(i, "8-bit byte");
        const bool ignored = c == '\r' || c == '\n';
        const bool word = c == '\\' && i + 1 < s.size() && std::isalpha(byteAt(s, i + 1));
        if (highPending && !ignored && !word) return at(highAt, "lone high surrogate");
        if (c == '{' || c == '}') {
            depth += c == '{' ? 1 : -1;
            if (depth < 0) return at(i, "\"}\" that closes no group");
            ++i;
        } else if (c != '\\') {
            ++i;
        } else if (!word) {
            // A control symbol; \' takes two hexadecimal digits.
            i += i + 1 < s.size() && s[i + 1] == '\'' ? 4 : 2;
        } else {
            const std::size_t start = i;
            std::size_t k = i + 1;
            while (k < s.size() && std::isalpha(byteAt(s, k))) ++k;
            const std::string name = s.substr(i + 1, k - i - 1);
            long value = 0;
            const bool negative = k < s.size() && s[k] == '-';
            if (negative) ++k;
            while (k < s.size() && std::isdigit(byteAt(s, k))) value = value * 10 + (s[k++] - '0');
            if (negative) value = -value;
            if (k < s.size() && s[k] == ' ') ++k;
            i = k;
            if (name == "u") {
                // The fallback of one character (\'hh counts as one) is skipped.
                if (s.compare(i, 2, "\\'") == 0) {
                    i += 4;
                } else if (i < s.size()) {
                    ++i;
                }
                const std::uint32_t unit = static_cast<std::uint32_t>(value < 0 ? value + 65536 : value);
                const bool high = unit >= 0xD800 && unit <= 0xDBFF;
                const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
                if (highPending && !low) return at(highAt, "lone high surrogate");
                if (low && !highPending) return at(start, "lone low surrogate");
                highPending = high;
                highAt = start;
                continue;
            }
            if (highPending) return at(highAt, "lone high surrogate");
            if (name == "trowd") {
                rowDefined = true;
                cellBoundaries = 0;
                cells = 0;
            } else if (name == "cellx") {
                ++cellBoundaries;
            } else if (name == "cell") {
                ++cells;
            } else if (name == "row") {
                if (!rowDefined) return at(start, "\\row without a row definition");
                if (cells != cellBoundaries)
                    return at(start,
                              std::to_string(cells) + " cells in a row of " + std::to_string(cellBoundaries));
                rowDefined = false;
            }
        }
    }
    if (highPending) return at(highAt, "lone high surrogate");
    if (depth != 0) return "unclosed group";
    return {};
}
