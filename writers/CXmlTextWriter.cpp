#include "writers/CXmlTextWriter.h"

#include <cstring>
#include <new>

#include "text/DWideString.h"
#include "text/Surrogates.h"
#include "writers/RunEncoding.h"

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

// The characters that may start an XML name (XML 1.0, fifth edition), but
// ":", which namespace-aware readers take apart.
bool isNameStartChar(std::uint32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(std::uint32_t c)
{
    return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

const WCHAR nameFiller = '_';

// The field name as an element name: every character that a name cannot
// hold becomes "_", and a name that cannot start as it is gets a leading
// "_". Names that are valid already keep every character.
void appendElementName(DWideString& out, const WCHAR* name)
{
    int n = 0;
    while (name != nullptr && name[n] != 0) ++n;
    // At most one unit more than the name: appends never grow it.
    if (out.reserve(n + 1) < n + 1) throw std::bad_alloc();
    for (int i = 0; i < n; ++i) {
        const bool pair = startsSurrogatePair(name, i, n);
        const std::uint32_t c = pair ? combineSurrogates(name[i], name[i + 1]) : name[i];
        if (i == 0 && isNameChar(c) && !isNameStartChar(c)) out.appendWide(&nameFiller, 1);
        if (isNameChar(c)) {
            out.appendWide(name + i, pair ? 2 : 1);
        } else {
            out.appendWide(&nameFiller, 1);
        }
        if (pair) ++i;
    }
    if (n == 0) out.appendWide(&nameFiller, 1);
}

// Characters XML does not allow are written as "?"; c is above ASCII.
unsigned xmlReferenceValue(unsigned c)
{
    if (c <= 0x9F && c != 0x85) return 63;
    if (c >= 0xD800 && (c <= 0xDFFF || c >= 0xFFFE)) return 63;
    return c;
}

// A character above ASCII as writeChar writes it, and one above U+FFFF as
// writeSurrogatePair does.
[[gnu::always_inline]] inline char* putOther(char* out, std::uint32_t c)
{
    if (c == 0xA0) {
        *out = ' ';
        return out + 1;
    }
    return putNumericReference(out, c > 0xFFFF ? c : xmlReferenceValue(c));
}

// writeChar's bytes for the characters of a run, in place.
class XmlRunEncoding {
public:
    explicit XmlRunEncoding(CXmlTextWriter& writer) : m_writer(writer) {}

    template <typename Block>
    unsigned notStanding(const Block& block) const
    {
        return notStandingForThemselves(block);
    }
    bool standsAlone(std::uint32_t element) const { return selfStanding.has(element); }

    template <typename Element>
    bool encodeAscii(const Element*& at, char*& out) const
    {
        const std::uint32_t c = elementValue(*at++);
        char* const entity = putMarkupEntity(out, c);
        if (entity != nullptr) {
            out = entity;
        } else {
            *out++ = c < 0x20 && c != '\r' && c != '\n' ? ' ' : static_cast<char>(c);
        }
        return true;
    }

    [[gnu::always_inline]] static char* putNonAscii(char* out, std::uint32_t c) { return putOther(out, c); }

    const WCHAR* writeAlone(const WCHAR* at) const
    {
        m_writer.writeChar(*at);
        return at + 1;
    }

    const char* writeAlone(const char* at) const
    {
        return writeUtf8Alone(m_writer, at, [this](WCHAR c) { m_writer.writeChar(c); });
    }

private:
    CXmlTextWriter& m_writer;
};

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

CXmlTextWriter::CXmlTextWriter() = default;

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
    DWideString elementName;
    appendElementName(elementName, name);
    m_fieldName.assignUtf16(elementName.text(), elementName.length());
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

void CXmlTextWriter::writeRun(const WCHAR* units, std::int64_t count)
{
    writeEncodedRun(*sink(), units, units + count, XmlRunEncoding(*this));
}

void CXmlTextWriter::writeUtf8Run(const char* bytes, std::int64_t count)
{
    writeEncodedRun(*sink(), bytes, bytes + count, XmlRunEncoding(*this));
}

void CXmlTextWriter::writeSurrogatePair(WCHAR high, WCHAR low)
{
    putCharReference(combineSurrogates(high, low));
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
