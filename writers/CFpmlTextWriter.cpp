#include "writers/CFpmlTextWriter.h"

namespace {

const char markupStart = '\x01';
const char markupEnd = '\x02';
const char sectionMark = '\x03';
const char fieldOpen = '\x04';
const char fieldClose = '\x05';
const char markedRunStart = '\x06';
const char markedRunEnd = '\x07';
const char lineEndMark = '\x08';
const char crlf[] = "\r\n";

bool isInBandByte(char c)
{
    return c >= 1 && c <= 8;
}

// A copy whose in-band bytes are spaces, so brackets around it stay intact.
void copyWithoutInBandBytes(DString& out, const char* text)
{
    out.clear();
    if (text == nullptr) return;
    for (; *text != 0; ++text) out.appendChar(isInBandByte(*text) ? ' ' : *text);
}

}  // namespace

void CFpmlTextWriter::beginDocument()
{
    put("<HTML>");
    put(crlf);
    put("<HEAD>");
    put(crlf);
    put("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">");
    put(crlf);
    writeHtmlHead(styleSheet, "");
    putByte(sectionMark);
    putByte('x');
    put("</HEAD>");
    put(crlf);
    put("<BODY>");
    put(crlf);
    putByte(sectionMark);
    putByte('b');
    putByte(sectionMark);
    putByte('h');
}

void CFpmlTextWriter::writeHtmlHead(const char* head, const char* more)
{
    DString clean(1023);
    putByte(markupStart);
    copyWithoutInBandBytes(clean, head);
    put(clean.text(), clean.length());
    if (more != nullptr && *more != 0) {
        copyWithoutInBandBytes(clean, more);
        put(clean.text(), clean.length());
    }
    putByte(markupEnd);
}

void CFpmlTextWriter::writeMarker(const char* label, const char* text)
{
    DString cleanLabel(1023);
    DString cleanText(1023);
    copyWithoutInBandBytes(cleanLabel, label);
    copyWithoutInBandBytes(cleanText, text);
    putByte(markupStart);
    CHtmlTextWriter::writeMarker(cleanLabel.text(), cleanText.text());
    putByte(markupEnd);
}

void CFpmlTextWriter::endParagraph()
{
    CHtmlTextWriter::endParagraph();
    putByte(lineEndMark);
}

void CFpmlTextWriter::lineBreak()
{
    CHtmlTextWriter::lineBreak();
    putByte(lineEndMark);
}

void CFpmlTextWriter::endCell()
{
    CHtmlTextWriter::endCell();
    putByte(lineEndMark);
}

void CFpmlTextWriter::endRow()
{
    CHtmlTextWriter::endRow();
    putByte(lineEndMark);
}

void CFpmlTextWriter::pageBreak()
{
    put(pageBreakParagraph);
    putByte(sectionMark);
    putByte('_');
}

void CFpmlTextWriter::beginMarkedRun()
{
    writeChar(' ');
    putByte(markedRunStart);
}

void CFpmlTextWriter::endMarkedRun()
{
    putByte(markedRunEnd);
    writeChar(' ');
}

void CFpmlTextWriter::writeChar(WCHAR c)
{
    if (c < 0x80) {
        // TAB too becomes a space: no in-band byte comes from text.
        putHtmlAscii(c);
        return;
    }
    putHtmlCharReference(c);
}

void CFpmlTextWriter::writeText(const char* bytes, std::int64_t length)
{
    const std::int64_t n = textLength(bytes, length);
    for (std::int64_t i = 0; i < n; ++i) {
        const char b = bytes[i];
        // The in-band bytes among them: brackets around the text stay intact.
        if (isRejectedControl(static_cast<unsigned char>(b))) {
            putByte(' ');
        } else if (!putMarkupEscape(static_cast<unsigned char>(b))) {
            putByte(b);
        }
    }
}

void CFpmlTextWriter::beginField(const WCHAR* name, bool withComment)
{
    // The name may come from the document: the comment and the text blank
    // its control characters, so the in-band brackets stay intact.
    m_scratch.assignUtf16(name);
    if (withComment) writeFieldComment(m_scratch.text());
    m_fieldComment = withComment;
    putByte(fieldOpen);
    // Escaped as text is: a name must not become markup of the page.
    writeText(m_scratch.text(), m_scratch.length());
    putByte(fieldClose);
}

void CFpmlTextWriter::endField()
{
    putByte(fieldOpen);
    putByte(fieldClose);
    if (m_fieldComment) CHtmlTextWriter::endField();
}

void CFpmlTextWriter::writeMarkup(const char* bytes, std::int64_t length, bool)
{
    put(bytes, textLength(bytes, length));
}
