#include "writers/CXmlTextWriter.h"

#include <cstring>

namespace {

const char lineEnd[] = "\n";
const char sectionPrefix[] = "section.";
const std::size_t sectionPrefixLength = sizeof sectionPrefix - 1;

bool startsWithSectionPrefix(const char* type)
{
    for (std::size_t i = 0; i < sectionPrefixLength; ++i) {
        char c = type[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != sectionPrefix[i]) return false;
    }
    return true;
}

// Space and ":" as always; the rest are the characters that would end the
// tag or start other markup when a document names a field with them.
char elementNameByte(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return '_';
    switch (c) {
    case ' ':
    case ':':
    case '<':
    case '>':
    case '&':
    case '"':
    case '\'':
    case '/':
    case '=':
    case '!':
    case '?': return '_';
    default: return c;
    }
}

// Characters XML does not allow are written as "?".
unsigned xmlReferenceValue(unsigned c)
{
    if (c >= 0x80 && c <= 0x9F && c != 0x85) return 63;
    if (c >= 0xD800 && c <= 0xDFFF) return 63;
    if (c == 0xFFFE || c == 0xFFFF) return 63;
    return c;
}

void appendAttribute(DString& tag, const char* attribute, const char* value)
{
    tag.appendChar(' ');
    tag.append(attribute);
    tag.append("=\"");
    for (; *value != 0; ++value) {
        const unsigned char b = static_cast<unsigned char>(*value);
        switch (b) {
        case '\r':
        case '\n': tag.appendChar(' '); break;
        case '"': tag.append("&quot;"); break;
        case '&': tag.append("&amp;"); break;
        case '<': tag.append("&lt;"); break;
        case '>': tag.append("&gt;"); break;
        default:
            if (b >= 0x20) tag.appendChar(*value);
        }
    }
    tag.appendChar('"');
}

}  // namespace

CXmlTextWriter::CXmlTextWriter() : m_fieldName(1023), m_openSections(80) {}

CXmlTextWriter::~CXmlTextWriter() = default;

void CXmlTextWriter::beginDocument()
{
    put(lineEnd);
    put("<document>");
    put(lineEnd);
}

void CXmlTextWriter::endDocument()
{
    endField();
    while (sectionDepth() > 0) endSection("", "");
    put(lineEnd);
    put("</document>");
    put(lineEnd);
}

void CXmlTextWriter::writeSectionTag(const char* name, const char* type, bool closing)
{
    if (name == nullptr) name = "";
    if (type == nullptr) type = "";
    DString tag(1023);
    tag.appendChar('<');
    if (closing) {
        // The end tag names the element it closes, whatever type the caller
        // passes, so the XML stays well-formed.
        tag.appendChar('/');
        tag.append(m_openSections.text()[sectionDepth() - 1] == 'F' ? "Fields" : "Section");
        m_openSections.truncate(sectionDepth() - 1);
    } else {
        const bool fields = std::strcmp(type, "Fields") == 0;
        tag.append(fields ? "Fields" : "Section");
        m_openSections.appendChar(fields ? 'F' : 'S');
        const char* shownType = std::strlen(type) >= sectionPrefixLength && startsWithSectionPrefix(type)
                                    ? type + sectionPrefixLength
                                    : type;
        if (!isBlankText(shownType)) appendAttribute(tag, "type", shownType);
        if (!isBlankText(name)) appendAttribute(tag, "name", name);
    }
    tag.appendChar('>');
    put(tag.text(), tag.length());
}

void CXmlTextWriter::beginSection(const char* name, const char* type)
{
    writeSectionTag(name, type, false);
}

void CXmlTextWriter::endSection(const char* name, const char* type)
{
    if (sectionDepth() > 0) writeSectionTag(name, type, true);
}

void CXmlTextWriter::beginField(const WCHAR* name, bool)
{
    DString utf8(1023);
    utf8.assignUtf16(name);
    m_fieldName.clear();
    const char* text = utf8.text();
    for (std::int64_t i = 0; i < utf8.length(); ++i) m_fieldName.appendChar(elementNameByte(text[i]));
    put(lineEnd);
    putByte('<');
    put(m_fieldName.text(), m_fieldName.length());
    putByte('>');
    put(lineEnd);
}

void CXmlTextWriter::endField()
{
    if (isBlankText(m_fieldName.text())) return;
    put(lineEnd);
    put("</");
    put(m_fieldName.text(), m_fieldName.length());
    putByte('>');
    put(lineEnd);
    m_fieldName.clear();
}

void CXmlTextWriter::writeChar(WCHAR c)
{
    if (c == 0xA0) {
        putByte(' ');
        return;
    }
    if (c < 0x80) {
        putMarkupAscii(c);
        return;
    }
    putCharReference(xmlReferenceValue(c));
}

void CXmlTextWriter::writeText(const char* bytes, std::int64_t length)
{
    const std::int64_t n = textLength(bytes, length);
    for (std::int64_t i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == '\t' || b == '\r' || b == '\n' || b >= 0x20) {
            if (!putMarkupEscape(b)) putByte(static_cast<char>(b));
        }
        // Other controls are dropped: XML allows no control but TAB, CR and LF.
    }
}
