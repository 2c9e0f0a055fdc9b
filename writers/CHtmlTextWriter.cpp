#include "writers/CHtmlTextWriter.h"

#include <cstring>

#include "text/NumberText.h"
#include "text/Surrogates.h"
#include "writers/RunEncoding.h"

// beginParagraph gives its paragraphs the class std. With these zero margins, vertical space comes
// just from the inline style that it adds.
const char CHtmlTextWriter::styleSheet[] =
    "<style>\r\n\tp.std   { margin-top: 0; margin-bottom: 0; border: 0 0 0 0; }\r\n</style>\r\n";
const char CHtmlTextWriter::pageBreakParagraph[] =
    "<P style=\"page-break-before:always; border-top-style: dashed; border-top-width:thin; "
    "color:silver; \" ></P>";

namespace {

const char lineEnd[] = "\n";
const char indentUnit[] = "    ";
const char nbsp[] = "&nbsp;";

// w as a fixed-point number with `decimals` decimals, trailing zero
// decimals dropped (2539 -> 25.39, 1000 -> 10, 5 -> 0.05, 52 -> .52).
void appendFixedPoint(DString& out, std::int64_t w, int decimals)
{
    // The sign goes first, so small negative values read -0.05, not .-5.
    if (w < 0) out.appendChar('-');
    // The sign is already out and the value made positive, so at most 19 digits and the NUL have
    // to fit.
    char digits[24];
    int64ToText(w < 0 ? -w : w, digits, sizeof digits, 10);
    const std::int64_t n = static_cast<std::int64_t>(std::strlen(digits));
    // Fewer digits than decimals: the literal supplies "0." and the missing zeros. For 5 with two
    // decimals n is 1, so three characters, "0.0", go before the 5.
    if (n < decimals) {
        out.append("0.00000000000000000", decimals + 2 - n);
        out.append(digits, n);
        return;
    }
    out.append(digits, n - decimals);
    // The decimals are dropped only when all of them are zero: with two decimals 2500 gives 25,
    // but 2530 gives 25.30.
    bool allZero = true;
    for (std::int64_t i = n - decimals; i < n; ++i) allZero = allZero && digits[i] == '0';
    if (!allZero) {
        out.appendChar('.');
        out.append(digits + n - decimals, decimals);
    }
}

// Twips as hundredths of a millimetre, truncated toward zero.
void appendMillimetres(DString& out, const char* property, std::int64_t twips)
{
    out.append(property);
    // 567 twips are one centimetre, or 1000 hundredths of a millimetre. Multiplying first keeps
    // the precision, in 64 bits so that the product has room: 1440 twips give 1440000 / 567 =
    // 2539, written as 25.39mm.
    appendFixedPoint(out, twips * 1000 / 567, 2);
    out.append("mm; ");
}

void appendHexByte(DString& out, std::int32_t value)
{
    static const char digits[] = "0123456789abcdef";
    // Clamping keeps both table indexes within 0 to 15: -5 is written as 00, 300 as ff, and 171 as
    // ab.
    const int v = value < 0 ? 0 : value > 255 ? 255 : value;
    out.appendChar(digits[v >> 4]);
    out.appendChar(digits[v & 15]);
}

void appendColour(DString& out, std::int32_t red, std::int32_t green, std::int32_t blue)
{
    appendHexByte(out, red);
    appendHexByte(out, green);
    appendHexByte(out, blue);
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when the bytes at `at` start with the lower-case word, inside [at, end).
bool startsWithWord(const char* at, const char* end, const char* word)
{
    // The end is tested before each byte is read. Only the text is folded to lower case, and only
    // a prefix is compared, so a tag name followed by attributes matches too.
    for (; *word != 0; ++word, ++at) {
        if (at >= end || lowerAscii(*at) != *word) return false;
    }
    return true;
}

// Just past the next ">" before end, or the first NUL, or end.
const char* pastTagEnd(const char* at, const char* end)
{
    // A tag that is never closed takes everything up to the NUL or end with it.
    for (; at < end && *at != 0; ++at) {
        if (*at == '>') return at + 1;
    }
    return at;
}

}  // namespace

CHtmlTextWriter::CHtmlTextWriter() = default;

CHtmlTextWriter::~CHtmlTextWriter() = default;

void CHtmlTextWriter::beginDocument()
{
    put("<HTML>");
    put(lineEnd);
    put("<HEAD>");
    put(lineEnd);
    put("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">");
    put(lineEnd);
    // The styles go through writeHtmlHead rather than put, so a writer that overrides it can frame
    // them. The body tag opened below stays open until endDocument.
    writeHtmlHead(styleSheet, "");
    put("</HEAD>");
    put(lineEnd);
    put("<BODY>");
    put(lineEnd);
}

void CHtmlTextWriter::endDocument()
{
    put("</BODY></HTML>");
}

void CHtmlTextWriter::writeMarker(const char* label, const char* text)
{
    const bool withText = !isBlankText(text);
    // A comment end mark inside the label or the text would close the comment early and turn the
    // rest into page content, so either one leads to the rewriting branch.
    const bool commentEnd = (label != nullptr && std::strstr(label, "-->") != nullptr) ||
                            (withText && std::strstr(text, "-->") != nullptr);
    put(lineEnd);
    if (!commentEnd) {
        put("<!-- ");
        put(label);
        if (withText) {
            putByte(' ');
            put(text);
        }
    } else {
        DString marker(1023);
        marker.append(label);
        if (withText) {
            marker.appendChar(' ');
            marker.append(text);
        }
        // Replaced after label and text are joined, so one pass covers both. The closing mark is
        // put separately afterwards and is not affected.
        marker.replaceAll("-->", "--]");
        put("<!--");
        put(marker.text(), marker.length());
    }
    put("-->");
    put(lineEnd);
}

// Builds the title from type and name: type "Header" and name "Intro" give "Section.Header:
// Intro", while type "Section" gives "Section: Intro" without repeating the word. A blank type
// leaves just the name.
void CHtmlTextWriter::writeSectionMarker(const char* label, const char* name, const char* type)
{
    DString title(1023);
    if (!isBlankText(type)) {
        title.append("Section");
        if (std::strcmp(type, "Section") != 0) {
            title.appendChar('.');
            title.append(type);
        }
        title.append(": ");
    }
    if (!isBlankText(name)) title.append(name);
    // Goes through the virtual writeMarker, so an override of it frames section markers as well.
    writeMarker(label, title.text());
}

void CHtmlTextWriter::beginSection(const char* name, const char* type)
{
    writeSectionMarker("[[[", name, type);
}

void CHtmlTextWriter::endSection(const char* name, const char* type)
{
    writeSectionMarker("]]]", name, type);
}

void CHtmlTextWriter::beginDefaultTable()
{
    put(lineEnd);
    put("<TABLE BORDER=1 cellspacing=0 cellpadding=2>");
}

void CHtmlTextWriter::beginTable(const TableFormat* t)
{
    // beginTable, endTable and the row and cell methods all clear this flag, so an endParagraph
    // that arrives after such a boundary writes no closing tag in the wrong place.
    m_paragraphOpen = false;
    put(lineEnd);
    put("<TABLE border=");
    putInt(t->border);
    put(" cellspacing=");
    putInt(t->cellSpacing);
    put(" cellpadding=");
    putInt(t->cellPadding);
    // First use of the buffer: the optional attributes, each with its own leading space so that
    // they can follow one another in any combination.
    m_scratch.clear();
    if (t->hasBackground) {
        m_scratch.append(" bgcolor=\"#");
        appendColour(m_scratch, t->backRed, t->backGreen, t->backBlue);
        m_scratch.appendChar('"');
    }
    // A border colour is written only when there is a border to show it.
    if (t->border != 0 && t->hasBorderColor) {
        m_scratch.append(" bordercolor=\"#");
        appendColour(m_scratch, t->borderRed, t->borderGreen, t->borderBlue);
        m_scratch.appendChar('"');
    }
    if (t->widthPercent != 0) {
        m_scratch.append(" width=\"");
        m_scratch.appendInt(t->widthPercent);
        m_scratch.append("%\"");
    }
    put(m_scratch.text(), m_scratch.length());
    // The attributes are already put out; without this they would be repeated inside the style
    // built next.
    m_scratch.clear();
    // Zero margins are left out, and with both zero the style attribute is left out as well. A top
    // margin of 567 twips adds "margin-top: 10mm; ".
    if (t->marginTop != 0) appendMillimetres(m_scratch, "margin-top: ", t->marginTop);
    if (t->marginBottom != 0) appendMillimetres(m_scratch, "margin-bottom: ", t->marginBottom);
    if (!isBlankText(m_scratch.text())) {
        put(" style=\"{");
        put(m_scratch.text(), m_scratch.length());
        put("}\"");
        m_scratch.clear();
    }
    putByte('>');
}

void CHtmlTextWriter::endTable()
{
    m_paragraphOpen = false;
    put(lineEnd);
    put("</TABLE>");
    put(lineEnd);
}

void CHtmlTextWriter::beginRow()
{
    m_paragraphOpen = false;
    put(lineEnd);
    put(indentUnit);
    put("<TR>");
}

void CHtmlTextWriter::endRow()
{
    m_paragraphOpen = false;
    put(lineEnd);
    put(indentUnit);
    put("</TR>");
    put(lineEnd);
}

void CHtmlTextWriter::beginCell(const CellFormat* c)
{
    m_paragraphOpen = false;
    put(lineEnd);
    put(indentUnit);
    put(indentUnit);
    put("<TD");
    // A span of one is the HTML default, so the attribute starts at two.
    if (c->columnSpan > 1) {
        put(" colspan=");
        putInt(c->columnSpan);
    }
    // Centre wins when both flags are set; with neither, the alignment is left to the browser. The
    // vertical pair below works the same way, with top first.
    if (c->alignCenter) {
        put(" align=\"center\"");
    } else if (c->alignRight) {
        put(" align=\"right\"");
    }
    if (c->valignTop) {
        put(" valign=\"top\"");
    } else if (c->valignBottom) {
        put(" valign=\"bottom\"");
    }
    if (c->widthPercent > 0) {
        put(" width=\"");
        putInt(c->widthPercent);
        put("%\"");
    }
    putByte('>');
}

void CHtmlTextWriter::endCell()
{
    m_paragraphOpen = false;
    put("</TD>");
}

void CHtmlTextWriter::beginParagraph(const ParagraphFormat* p)
{
    m_paragraphOpen = true;
    // The break has to be out before the opening tag starts, since pageBreak writes a paragraph of
    // its own. It is virtual, so a derived writer's form of the break is used here.
    if (p->pageBreakBefore) pageBreak();
    put("<P class=\"std\" ");

    // Widened before adding, so that sums of large indents do not overflow 32 bits.
    std::int64_t first = std::int64_t(p->firstLineIndent1) + p->firstLineIndent2;
    // A count beyond the array's slots is out of range like any other.
    const std::int32_t tabs =
        p->tabStopCount < paragraphTabStopSlots ? p->tabStopCount : paragraphTabStopSlots;
    // leadingTabs counts from one: with stops at 720 and 1440, a value of 2 adds tabStops[1],
    // 1440. Zero, or a number above the stops present, adds nothing.
    if (p->leadingTabs >= 1 && p->leadingTabs <= tabs) first += p->tabStops[p->leadingTabs - 1];
    std::int64_t left = std::int64_t(p->leftIndent1) + p->leftIndent2 + p->leftIndent3;
    if (left < 0) left = 0;
    // Keeps a hanging first line from starting left of the margin: with left 300 and first -500,
    // first becomes -300. left must already be clamped to zero or more for this to hold.
    if (first + left < 0) first = -left;
    std::int64_t right = std::int64_t(p->rightIndent1) + p->rightIndent2;
    if (right < 0) right = 0;

    m_scratch.clear();
    if (p->alignCenter) {
        m_scratch.append(" text-align: center; ");
    } else if (p->alignRight) {
        m_scratch.append(" text-align: right; ");
    } else if (p->alignJustify) {
        m_scratch.append(" text-align: full; ");
    }
    // Zero values are skipped, because the std class and the browser defaults already give them.
    // The others are converted from twips, so a first line of -567 reads "text-indent: -10mm; ".
    if (first != 0) appendMillimetres(m_scratch, "text-indent: ", first);
    if (left != 0) appendMillimetres(m_scratch, "margin-left: ", left);
    if (right != 0) appendMillimetres(m_scratch, "margin-right: ", right);
    if (p->spaceBefore != 0) appendMillimetres(m_scratch, "margin-top: ", p->spaceBefore);
    if (p->spaceAfter != 0) appendMillimetres(m_scratch, "margin-bottom: ", p->spaceAfter);
    if (p->rightToLeft) m_scratch.append(" direction: rtl;");
    if (p->pageBreakBefore) m_scratch.append(" page-break-before: always; ");
    if (p->pageBreakAfter) m_scratch.append(" page-break-after: always; ");
    if (!isBlankText(m_scratch.text())) {
        put(" style=\"{");
        put(m_scratch.text(), m_scratch.length());
        put("}\"");
    }
    putByte('>');
}

void CHtmlTextWriter::endParagraph()
{
    // Nothing is written unless beginParagraph was the last to set the flag, so a second call in a
    // row, or one after a table boundary, is harmless to the markup.
    if (!m_paragraphOpen) return;
    // The space gives an empty paragraph a line of its own; with zero margins browsers would
    // otherwise collapse it to no height.
    writeNonBreakingSpace();
    put("</P>");
    put(lineEnd);
    m_paragraphOpen = false;
}

void CHtmlTextWriter::beginCharFormat(CharFormat* f)
{
    m_scratch.clear();
    m_scratch.append("<span style=\"");
    // Hidden text gets this one property; its format is neither adjusted nor written out.
    if (f->hidden) {
        m_scratch.append("display: none; ");
    } else {
        // Written back into the caller's format, as are the colours below, so the caller sees the
        // adjusted values afterwards. Sizes are tenths of a point: 80 is 8pt and 105 is written as
        // 10.5pt.
        if (f->fontSize < 80) f->fontSize = 80;
        // Counts the channels above 160. With two or three of them, each is cut to 160, so white
        // becomes a0a0a0 and 255, 255, 0 becomes 160, 160, 0; a pure red of 255, 0, 0 has one and
        // stays.
        const int bright = (f->red > 160) + (f->green > 160) + (f->blue > 160);
        if (bright > 1) {
            if (f->red > 160) f->red = 160;
            if (f->green > 160) f->green = 160;
            if (f->blue > 160) f->blue = 160;
        }
        if (f->fontSize > 0) {
            m_scratch.append("font-size: ");
            appendFixedPoint(m_scratch, f->fontSize, 1);
            m_scratch.append("pt; ");
        }
        // The name field may be full to the last byte; never read past it.
        const void* nul = std::memchr(f->fontName, 0, sizeof f->fontName);
        const std::int64_t nameLength =
            nul ? static_cast<const char*>(nul) - f->fontName : std::int64_t(sizeof f->fontName);
        // An empty name counts as blank too, since the loop then never runs; in both cases no font
        // family is written.
        bool nameBlank = true;
        for (std::int64_t i = 0; i < nameLength; ++i) nameBlank = nameBlank && isBlankChar(f->fontName[i]);
        if (!nameBlank) {
            m_scratch.append("font-family: ");
            m_scratch.append(f->fontName, nameLength);
            m_scratch.append("; ");
        }
        if (f->bold) m_scratch.append("font-weight: bold; ");
        if (f->underline) m_scratch.append("text-decoration: underline; ");
        if (f->italic) m_scratch.append("font-style: italic; ");
        if (f->strikeThrough || f->strikeThrough2) m_scratch.append("text-decoration: line-through; ");
        if (f->underline2) m_scratch.append("text-decoration: underline; ");
        if (f->hasColor) {
            m_scratch.append("color: #");
            // Uses the channels after the cut above.
            appendColour(m_scratch, f->red, f->green, f->blue);
            m_scratch.append("; ");
        }
        if (f->superscript) m_scratch.append("vertical-align: super; ");
        if (f->subscript) m_scratch.append("vertical-align: sub; ");
        if (f->rightToLeft) m_scratch.append("direction: rtl; ");
    }
    m_scratch.append("\">");
    put(m_scratch.text(), m_scratch.length());
}

void CHtmlTextWriter::endCharFormat()
{
    put("</span>");
}

void CHtmlTextWriter::beginLink(const char* target)
{
    put("<A href=\"");
    writeChars(target, -1);
    put("\">");
}

void CHtmlTextWriter::endLink()
{
    put("</A>");
}

void CHtmlTextWriter::beginAnchor(const char* name)
{
    put("<A name=\"");
    writeChars(name, -1);
    put("\">");
}

void CHtmlTextWriter::endAnchor()
{
    put("</A>");
}

void CHtmlTextWriter::pageBreak()
{
    put("\r\n<!-- [[Page]] -->\r\n");
    // CFpmlTextWriter puts the same paragraph but follows it with its section mark instead of
    // writing the comment.
    put(pageBreakParagraph);
}

void CHtmlTextWriter::lineBreak()
{
    // HTML shows a newline as a mere space, so a real break tag is needed unless whitespace is to
    // stay plain.
    put(isWhitespacePlain() ? lineEnd : "<BR>");
}

void CHtmlTextWriter::footnoteReference(std::int32_t number, const char* text)
{
    // The number ties this link to the footnoteMark call with the same number, so both must be
    // given the same one.
    put("<sup><a href=#footnote");
    putInt(number);
    putByte('>');
    // Blank text is replaced by the number, so that footnote 3 shows as 3 instead of as a link
    // with nothing to see.
    if (isBlankText(text)) {
        putInt(number);
    } else {
        put(text);
    }
    put("</a></sup>");
}

void CHtmlTextWriter::footnoteMark(std::int32_t number, const char* text)
{
    put("<sup><a name=#footnote");
    putInt(number);
    put("></a>");
    if (isBlankText(text)) {
        putInt(number);
    } else {
        put(text);
    }
    put("</a></sup>");
}

// Takes one unit at a time and cannot join surrogates; a pair has to go to writeSurrogatePair to
// become a single reference.
void CHtmlTextWriter::writeChar(WCHAR c)
{
    if (c < 0x80) {
        if (c == '\t') {
            if (isWhitespacePlain()) {
                putByte('\t');
            } else {
                // Browsers collapse tabs and ordinary spaces, hence four non-breaking ones. Each
                // reference is six bytes long, which makes the 24; text and count have to change
                // together.
                put("&nbsp;&nbsp;&nbsp;&nbsp;", 24);
            }
        } else {
            putHtmlAscii(c);
        }
        return;
    }
    // Kept apart from the other references because its form depends on the whitespace mode.
    if (c == 0xA0) {
        writeNonBreakingSpace();
        return;
    }
    putHtmlCharReference(c);
}

// The characters of a run: references and entities encoded in place, the
// same in every writer of this family; the others (controls, TAB, DEL,
// U+00A0) through writeSpecial, where a deriving writer has its say.
class CHtmlTextWriter::RunEncoding : public DWriteAlone<CHtmlTextWriter, &CHtmlTextWriter::writeSpecial>,
                                     public DMarkupFreeText {
public:
    using DWriteAlone::DWriteAlone;

    template <typename Element>
    bool encodeAscii(const Element*& at, char*& out) const
    {
        const std::uint32_t c = elementValue(*at);
        if (selfStanding.has(c)) {
            *out++ = static_cast<char>(c);
        } else {
            char* const past = putMarkupEntity(out, c);
            if (past == nullptr) return false;
            out = past;
        }
        ++at;
        return true;
    }

    // The reference for a character above ASCII; null for the no-break
    // space, which is the writer's.
    [[gnu::always_inline]] static char* putNonAscii(char* out, std::uint32_t c)
    {
        return c == 0xA0 ? nullptr : putNumericReference(out, htmlReferenceValue(c));
    }
};

void CHtmlTextWriter::writeSpecial(WCHAR c)
{
    // The markup characters and the references are the same in every
    // writer of this family; the rest (controls, TAB, DEL, U+00A0) is
    // writeChar's.
    if (putMarkupEscape(c)) return;
    // An unpaired surrogate half also comes this way and gets a reference of its own.
    if (c >= 0x80 && c != 0xA0) {
        putHtmlCharReference(c);
    } else {
        writeChar(c);
    }
}

void CHtmlTextWriter::writeRun(const WCHAR* units, std::int64_t count)
{
    writeEncodedRun(*sink(), units, units + count, RunEncoding(*this));
}

void CHtmlTextWriter::writeUtf8Run(const char* bytes, std::int64_t count)
{
    writeEncodedRun(*sink(), bytes, bytes + count, RunEncoding(*this));
}

void CHtmlTextWriter::writeSurrogatePair(WCHAR high, WCHAR low)
{
    putHtmlCharReference(combineSurrogates(high, low));
}

void CHtmlTextWriter::writeText(const char* bytes, std::int64_t length)
{
    const std::int64_t n = textLength(bytes, length);
    for (std::int64_t i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        // TAB goes to writeChar for its whitespace handling, and bytes 0 to 8 are dropped.
        // putMarkupEscape writes the escape itself when it returns true, so putByte follows only
        // on false. Bytes above 127 pass unchanged, which keeps UTF-8 intact.
        if (b == '\t') {
            writeChar('\t');
        } else if (b > 8 && !putMarkupEscape(b)) {
            putByte(static_cast<char>(b));
        }
    }
}

void CHtmlTextWriter::writeFieldComment(const char* utf8Name)
{
    put("<!-- field: ");
    // A comment holds no "--" and ends in no "-": in a name from the
    // document, a hyphen after a hyphen, or at the end, is written as "_".
    const char* run = utf8Name;
    // The name "a--b-" comes out as "a-_b_": the second hyphen follows a hyphen and the last one
    // ends the name. The test on the start of the name keeps at[-1] from reading in front of it.
    for (const char* at = utf8Name; *at != 0; ++at) {
        const bool control = isRejectedControl(static_cast<unsigned char>(*at));
        if (control || (*at == '-' && (at[1] == 0 || (at > utf8Name && at[-1] == '-')))) {
            // Puts the unchanged bytes before this one in a single piece; run then restarts behind
            // the replaced byte.
            put(run, at - run);
            putByte(control ? ' ' : '_');
            run = at + 1;
        }
    }
    put(run);
    put(" -->");
}

void CHtmlTextWriter::beginField(const WCHAR* name, bool)
{
    // m_scratch owns the converted name while the comment is written, so writeFieldComment must
    // not use that buffer itself.
    m_scratch.assignUtf16(name);
    writeFieldComment(m_scratch.text());
}

void CHtmlTextWriter::endField()
{
    put("<!-- field: -->");
}

void CHtmlTextWriter::writeTab()
{
    put(indentUnit);
}

void CHtmlTextWriter::writeNonBreakingSpace()
{
    // Where whitespace stays plain an ordinary space is enough; elsewhere the reference keeps
    // browsers from collapsing it.
    if (isWhitespacePlain()) {
        putByte(' ');
    } else {
        put(nbsp);
    }
}

void CHtmlTextWriter::writeWholeDocumentBody(const char* bytes, std::int64_t length)
{
    const char* const end = bytes + length;
    // The body starts past the body tag, when one is among the first 2048 bytes.
    const char* at = bytes;
    const char* const searchEnd = length < 2048 ? end : bytes + 2048;
    for (const char* p = bytes; p < searchEnd && *p != 0; ++p) {
        // The search limit applies to where the tag starts; its name and its end may lie beyond
        // it.
        if (*p == '<' && startsWithWord(p + 1, end, "body")) {
            at = pastTagEnd(p, end);
            break;
        }
    }
    // html, body and title tags are dropped; everything else passes.
    const char* run = at;
    while (at < end) {
        if (*at == '<') {
            const char* name = at + 1;
            // Stepping over the slash lets one test catch opening and closing tags alike.
            if (name < end && *name == '/') ++name;
            if (startsWithWord(name, end, "html") || startsWithWord(name, end, "body") ||
                startsWithWord(name, end, "title")) {
                put(run, at - run);
                // at is now on the first byte after the tag, so the loop continues without the
                // step below, and a tag that follows directly is seen too. Only the tags go: the
                // text between title tags is kept.
                at = pastTagEnd(name, end);
                run = at;
                continue;
            }
        }
        ++at;
    }
    // Puts what is left since the last dropped tag, or everything from the start when none was
    // dropped.
    put(run, end - run);
}

void CHtmlTextWriter::writeMarkup(const char* bytes, std::int64_t length, bool wholeDocument)
{
    const std::int64_t n = textLength(bytes, length);
    // A fragment passes unchanged. A whole document brings its own frame, which must go because
    // beginDocument has already written one around it.
    if (!wholeDocument) {
        put(bytes, n);
    } else if (n > 0) {
        writeWholeDocumentBody(bytes, n);
    }
}

void CHtmlTextWriter::writeHtmlRaw(const char* text)
{
    put(text);
}

void CHtmlTextWriter::writeHtmlHead(const char* head, const char* more)
{
    put(head);
    if (more != nullptr && *more != 0) put(more);
}
