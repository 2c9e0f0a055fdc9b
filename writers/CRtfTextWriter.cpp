/*
 * Turns document events into RTF, with tables flattened to lines of tab-separated cells. Control
 * words go straight to the output, while document text passes through writeChar, which escapes it
 * and records in m_afterSpace whether it ended in a space. separate relies on that flag to keep
 * neighbouring pieces apart without doubling spaces. Groups opened by beginDocument and
 * beginCharFormat stay open until their end methods write the brace.
 */
#include "writers/CRtfTextWriter.h"

#include <cstring>

#include "text/NumberText.h"
#include "text/Surrogates.h"

namespace {

const char lineEnd[] = "\n";

}  // namespace

CRtfTextWriter::CRtfTextWriter() = default;

CRtfTextWriter::~CRtfTextWriter() = default;

void CRtfTextWriter::separate()
{
    // Going through writeChar sets the flag, so a second call in a row adds nothing.
    if (!m_afterSpace) writeChar(' ');
}

void CRtfTextWriter::beginDocument()
{
    put("{\\rtf1\\ansi ");
}

void CRtfTextWriter::endDocument()
{
    put(lineEnd);
    putByte('}');
    put(lineEnd);
}

void CRtfTextWriter::writeMarker(const char*, const char*)
{
    // Both arguments are dropped; RTF readers ignore a raw line end, so only the space can show.
    separate();
    put(lineEnd);
}

void CRtfTextWriter::beginDefaultTable()
{
    m_inTable = 1;
    separate();
}

void CRtfTextWriter::endTable()
{
    m_inTable = 0;
    separate();
}

void CRtfTextWriter::beginRow()
{
    put(lineEnd);
    putByte(' ');
}

void CRtfTextWriter::endRow()
{
    put("\\line ");
    put(lineEnd);
}

void CRtfTextWriter::beginCell(const CellFormat*)
{
    putByte(' ');
}

void CRtfTextWriter::endCell()
{
    separate();
    put("\\tab ");
}

void CRtfTextWriter::beginParagraph(const ParagraphFormat* p)
{
    // Resets paragraph properties, which RTF otherwise carries over from the paragraph before.
    put("\\pard");
    if (p->alignCenter) {
        put("\\qc");
    } else if (p->alignRight) {
        put("\\qr");
    }
    // Widened before adding, so the sum of the indents cannot overflow 32 bits.
    const std::int64_t left = std::int64_t(p->leftIndent1) + p->leftIndent2 + p->leftIndent3;
    const std::int64_t first = std::int64_t(p->firstLineIndent1) + p->firstLineIndent2;
    if (left != 0) {
        m_scratch.clear();
        m_scratch.append("\\li");
        m_scratch.appendInt64(left);
        m_scratch.appendChar(' ');
        put(m_scratch.text(), m_scratch.length());
    }
    if (left != 0 || p->rightIndent1 != 0 || first != 0) {
        if (p->firstLineIndent2 != 0) {
            m_scratch.clear();
            m_scratch.append("\\fi");
            m_scratch.appendInt64(first);
            m_scratch.appendChar(' ');
            put(m_scratch.text(), m_scratch.length());
        }
        if (p->rightIndent1 != 0) {
            put("\\ri");
            putInt(p->rightIndent1);
            putByte(' ');
        }
    }
    if (p->pageBreakBefore || p->pageBreakAfter) put("\\page ");
    putByte(' ');
}

void CRtfTextWriter::endParagraph()
{
    // Within a table a paragraph ends in a space only, because \par would break the flattened row
    // in the middle of a cell.
    if (m_inTable) {
        separate();
        return;
    }
    put("\\par ");
    put(lineEnd);
}

void CRtfTextWriter::beginCharFormat(CharFormat* f)
{
    m_scratch.clear();
    // The group confines the format to its text, and \plain drops inherited character properties,
    // so only what is set below applies.
    m_scratch.append("{\\plain");
    if (f->fontSize > 0) {
        // Tenths of a point to half-points, rounded.
        double halfPoints = f->fontSize / 5.0;
        // At least 7.5 points: a fontSize of 120 gives \fs24, while 60 gives 12 and is raised to
        // \fs15. A size of 0 or less writes no \fs at all.
        if (halfPoints < 15) halfPoints = 15;
        m_scratch.append("\\fs");
        m_scratch.appendDouble(halfPoints, "%.0f");
        m_scratch.appendChar(' ');
    }
    if (f->bold) m_scratch.append("\\b");
    if (f->underline) m_scratch.append("\\ul");
    if (f->italic) m_scratch.append("\\i");
    if (f->strikeThrough) m_scratch.append("\\strike");
    if (f->hidden) m_scratch.append(" \\v");
    // This space ends the last control word; without it, following letters would be read as part
    // of its name.
    m_scratch.appendChar(' ');
    put(m_scratch.text(), m_scratch.length());
    separate();
}

void CRtfTextWriter::endCharFormat()
{
    putByte('}');
    separate();
}

void CRtfTextWriter::beginLink(const char*)
{
    // The target is not written; the link text appears as ordinary text, kept apart from its
    // surroundings.
    separate();
}

void CRtfTextWriter::endLink()
{
    separate();
}

void CRtfTextWriter::pageBreak()
{
    put("\\page ");
}

void CRtfTextWriter::lineBreak()
{
    put("\\line ");
}

void CRtfTextWriter::writeFootnote(std::int32_t number, const char* text)
{
    put(" {\\super ");
    // A mark without visible text falls back to its number.
    if (isBlankText(text)) {
        putInt(number);
    } else {
        put(text);
    }
    put("} ");
}

void CRtfTextWriter::footnoteReference(std::int32_t number, const char* text)
{
    writeFootnote(number, text);
}

void CRtfTextWriter::footnoteMark(std::int32_t number, const char* text)
{
    writeFootnote(number, text);
}

void CRtfTextWriter::writeChar(WCHAR c)
{
    m_afterSpace = 0;
    if (c < 0x80) {
        switch (c) {
        case '\n':
        case '\r':
            // Readers skip raw CR and LF, so the space is what keeps the words on either side
            // apart.
            putByte(' ');
            putByte(static_cast<char>(c));
            return;
        case ' ':
            putByte(' ');
            m_afterSpace = 1;
            return;
        case '\\':
        case '{':
        case '}':
            // These three are RTF syntax; unescaped, a brace in the text would open or close a
            // group.
            putByte('\\');
            putByte(static_cast<char>(c));
            return;
        // Other control characters, TAB included, become a space but leave m_afterSpace at 0, so
        // separate may still add one.
        default: putByte(c < 0x20 ? ' ' : static_cast<char>(c)); return;
        }
    }
    if (c == 0xA0) {
        putByte(' ');
        m_afterSpace = 1;
        return;
    }
    putCharEscape(c);
}

void CRtfTextWriter::writeSurrogatePair(WCHAR high, WCHAR low)
{
    // Readers join the two \u words into one character.
    m_afterSpace = 0;
    putUnicodeEscape(high);
    putUnicodeEscape(low);
}

void CRtfTextWriter::putCharEscape(WCHAR c)
{
    // A surrogate alone would make a reader take the next character as its
    // partner.
    putUnicodeEscape(isSurrogate(c) ? replacementCharacter : c);
}

void CRtfTextWriter::putUnicodeEscape(unsigned value)
{
    // "\u", the unit in decimal, and "?" for readers without Unicode.
    char text[maxDigits + 8] = {'\\', 'u'};
    DigitBuffer digits;
    const int n = formatUnsignedDigits(value, 10, digits);
    std::memcpy(text + 2, digits, static_cast<std::size_t>(n));
    std::memcpy(text + 2 + n, "\\'3f", 4);
    put(text, n + 6);
}

void CRtfTextWriter::writeText(const char* bytes, std::int64_t length)
{
    const std::int64_t n = textLength(bytes, length);
    for (std::int64_t i = 0; i < n; ++i) writeChar(static_cast<unsigned char>(bytes[i]));
}

void CRtfTextWriter::beginField(const WCHAR* name, bool)
{
    put("\\|");
    // The name comes from the document: escaped as text is, so the RTF stays
    // well-formed 7-bit text. Characters are written directly, leaving the
    // spacing state alone.
    for (const WCHAR* c = name; c != nullptr && *c != 0; ++c) {
        // Reading c[1] stays in bounds, as c[0] is not the terminator. A pair is written whole
        // because putCharEscape would replace each half. A null name leaves just the delimiters.
        if (isHighSurrogate(c[0]) && isLowSurrogate(c[1])) {
            putUnicodeEscape(c[0]);
            putUnicodeEscape(c[1]);
            ++c;
        } else if (*c == '\\' || *c == '{' || *c == '}') {
            putByte('\\');
            putByte(static_cast<char>(*c));
        } else if (*c < 0x80) {
            putByte(static_cast<char>(*c));
        } else if (*c == 0xA0) {
            putByte(' ');
        } else {
            putCharEscape(*c);
        }
    }
    put("| ");
}

void CRtfTextWriter::endField()
{
    put("\\|| ");
}

void CRtfTextWriter::writeTab()
{
    put("\\tab ");
}

void CRtfTextWriter::writeRtfRaw(const char* text)
{
    // Written unescaped and without touching m_afterSpace, so the text must already be valid RTF
    // with balanced braces.
    put(text);
}
