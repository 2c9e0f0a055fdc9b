#include "writers/ITextWriter.h"

#include <cstring>

#include "text/DString.h"
#include "text/NumberText.h"
#include "text/Surrogates.h"

namespace {

constexpr std::int64_t twipsPerLine = 144;
constexpr std::int64_t mostBlankLines = 10;

std::int64_t wideTextLength(const WCHAR* units, std::int64_t length)
{
    if (units == nullptr) return 0;
    if (length >= 0) return length;
    std::int64_t n = 0;
    while (units[n] != 0) ++n;
    return n;
}

std::int64_t linesFor(std::int64_t twips)
{
    const std::int64_t lines = (twips + twipsPerLine / 2) / twipsPerLine;
    return lines > mostBlankLines ? mostBlankLines : lines;
}

}  // namespace

ITextWriter::~ITextWriter() = default;

std::int64_t ITextWriter::textLength(const char* bytes, std::int64_t length)
{
    if (bytes == nullptr) return 0;
    return length >= 0 ? length : static_cast<std::int64_t>(std::strlen(bytes));
}

void ITextWriter::put(const char* text)
{
    if (text == nullptr) return;
    m_sink->write(text, static_cast<std::int64_t>(std::strlen(text)));
}

void ITextWriter::putInt(std::int32_t value)
{
    char digits[16];
    intToText(value, digits, sizeof digits, 10);
    put(digits);
}

bool ITextWriter::putMarkupEscape(unsigned c)
{
    switch (c) {
    case '"': put("&quot;", 6); return true;
    case '&': put("&amp;", 5); return true;
    case '<': put("&lt;", 4); return true;
    case '>': put("&gt;", 4); return true;
    default: return false;
    }
}

void ITextWriter::putCharReference(unsigned value)
{
    putInPlace([value](char* out) { return putNumericReference(out, value); });
}

void ITextWriter::putHtmlCharReference(std::uint32_t c)
{
    putCharReference(htmlReferenceValue(c));
}

void ITextWriter::beginSection(const char*, const char*)
{
    writeChar(' ');
}
void ITextWriter::endSection(const char*, const char*)
{
    writeChar(' ');
}
void ITextWriter::writeMarker(const char*, const char*)
{
    writeChar(' ');
}
void ITextWriter::beginDocument() {}
void ITextWriter::endDocument() {}
void ITextWriter::beginTable(const TableFormat*)
{
    beginDefaultTable();
}
void ITextWriter::beginDefaultTable() {}
void ITextWriter::endTable() {}
void ITextWriter::beginRow() {}

void ITextWriter::endRow()
{
    writeChar('\r');
    writeChar('\n');
}

void ITextWriter::beginCell(const CellFormat*) {}
void ITextWriter::endCell()
{
    writeTab();
}

void ITextWriter::beginParagraph(const ParagraphFormat* p)
{
    if (p->pageBreakBefore || p->pageBreakAfter) {
        pageBreak();
    } else if (p->spaceBefore > 0) {
        for (std::int64_t n = linesFor(p->spaceBefore); n > 0; --n) {
            writeChar('\r');
            writeChar('\n');
        }
    }
    m_spaceAfterLines = static_cast<std::int32_t>(linesFor(p->spaceAfter));
    std::int64_t indent =
        (std::int64_t(p->leftIndent2) + p->leftIndent3 + p->firstLineIndent1 + p->firstLineIndent2) /
        twipsPerLine;
    if (p->alignRight) {
        indent += 40;
    } else if (p->alignCenter) {
        indent += 20;
    }
    for (; indent > 0; --indent) writeChar(' ');
}

void ITextWriter::endParagraph()
{
    writeChar('\r');
    writeChar('\n');
    for (std::int32_t n = m_spaceAfterLines; n > 0; --n) {
        writeChar('\r');
        writeChar('\n');
    }
}

void ITextWriter::beginCharFormat(CharFormat*) {}
void ITextWriter::endCharFormat() {}
void ITextWriter::beginLink(const char*) {}
void ITextWriter::endLink() {}
void ITextWriter::beginAnchor(const char*) {}
void ITextWriter::endAnchor() {}

void ITextWriter::pageBreak()
{
    writeChar('\r');
    writeChar('\n');
    writeChar('\f');
}

void ITextWriter::lineBreak()
{
    writeChar('\r');
    writeChar('\n');
}

void ITextWriter::footnoteReference(std::int32_t number, const char* text)
{
    DString note(1023);
    note.appendChar(' ');
    if (isBlankText(text)) {
        note.appendInt(number);
    } else {
        note.append(text);
    }
    note.appendChar(' ');
    writeChars(note.text(), note.length());
}

void ITextWriter::footnoteMark(std::int32_t number, const char* text)
{
    footnoteReference(number, text);
}

void ITextWriter::writeChars(const char* bytes, std::int64_t length)
{
    const std::int64_t n = textLength(bytes, length);
    for (std::int64_t i = 0; i < n; ++i) writeChar(static_cast<unsigned char>(bytes[i]));
}

void ITextWriter::writeWideChars(const WCHAR* units, std::int64_t length)
{
    const std::int64_t n = wideTextLength(units, length);
    for (std::int64_t i = 0; i < n; ++i) {
        if (startsSurrogatePair(units, i, n)) {
            writeSurrogatePair(units[i], units[i + 1]);
            ++i;
        } else {
            writeChar(units[i]);
        }
    }
}

void ITextWriter::beginMarkedRun()
{
    writeChar(' ');
}
void ITextWriter::endMarkedRun()
{
    writeChar(' ');
}

void ITextWriter::writeText(const char* bytes, std::int64_t length)
{
    put(bytes, textLength(bytes, length));
}

void ITextWriter::beginField(const WCHAR*, bool) {}
void ITextWriter::endField() {}

void ITextWriter::writeBytes(const char* bytes, std::int64_t length)
{
    if (bytes != nullptr) put(bytes, textLength(bytes, length));
}

void ITextWriter::writeTab()
{
    putByte('\t');
}
void ITextWriter::writeNonBreakingSpace()
{
    putByte(' ');
}

void ITextWriter::flushOutput()
{
    // The base rule only: a sink whose own flush closes its destination stays open.
    m_sink->deliverStaged();
}

void ITextWriter::writeMarkup(const char* bytes, std::int64_t length, bool)
{
    writeBytes(bytes, length);
}

void ITextWriter::writeHtmlRaw(const char*) {}
void ITextWriter::writeHtmlHead(const char*, const char*) {}
void ITextWriter::writeRtfRaw(const char*) {}

void ITextWriter::setPreformatted(bool preformatted)
{
    m_preformatted = preformatted;
}

void ITextWriter::writeSurrogatePair(WCHAR, WCHAR)
{
    writeChar(static_cast<WCHAR>(replacementCharacter));
}

void ITextWriter::writeRun(const WCHAR* units, std::int64_t count)
{
    for (std::int64_t i = 0; i < count; ++i) writeChar(units[i]);
}

IUtf8RunWriter* ITextWriter::utf8RunWriter()
{
    return nullptr;
}
