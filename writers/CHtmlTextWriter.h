// The default output: an HTML document with a fixed head, one P element per
// paragraph, span elements for character formats, TABLE/TR/TD tables and
// comment markers. Text outside ASCII becomes numeric references.
#pragma once

#include "text/DInlineString.h"
#include "writers/ITextWriter.h"
#include "writers/IUtf8RunWriter.h"

class CHtmlTextWriter : public ITextWriter, public IUtf8RunWriter {
public:
    CHtmlTextWriter();
    ~CHtmlTextWriter() override;

    void beginSection(const char* name, const char* type) override;
    void endSection(const char* name, const char* type) override;
    void writeMarker(const char* label, const char* text) override;
    void beginDocument() override;
    void endDocument() override;
    void beginTable(const TableFormat* table) override;
    void beginDefaultTable() override;
    void endTable() override;
    void beginRow() override;
    void endRow() override;
    void beginCell(const CellFormat* cell) override;
    void endCell() override;
    void beginParagraph(const ParagraphFormat* paragraph) override;
    void endParagraph() override;
    void beginCharFormat(CharFormat* format) override;
    void endCharFormat() override;
    void beginLink(const char* target) override;
    void endLink() override;
    void beginAnchor(const char* name) override;
    void endAnchor() override;
    void pageBreak() override;
    void lineBreak() override;
    void footnoteReference(std::int32_t number, const char* text) override;
    void footnoteMark(std::int32_t number, const char* text) override;
    void writeChar(WCHAR c) override;
    void writeText(const char* bytes, std::int64_t length) override;
    void beginField(const WCHAR* name, bool withComment) override;
    void endField() override;
    void writeTab() override;
    void writeNonBreakingSpace() override;
    void writeMarkup(const char* bytes, std::int64_t length, bool wholeDocument) override;
    void writeHtmlRaw(const char* text) override;
    void writeHtmlHead(const char* head, const char* more) override;
    void writeSurrogatePair(WCHAR high, WCHAR low) override;
    // Units that stand for themselves are copied, the markup characters and
    // the references encoded in place, the same for every writer of this
    // family; a writer deriving from this one may write controls, TAB, DEL
    // and U+00A0 its own way (writeChar, through writeSpecial).
    void writeRun(const WCHAR* units, std::int64_t count) override;
    IUtf8RunWriter* utf8RunWriter() override { return this; }
    // As writeRun, for the characters of UTF-8; one above U+FFFF is a
    // reference of its own as in writeSurrogatePair.
    void writeUtf8Run(const char* bytes, std::int64_t count) override;

    // Set by the owner when it selects this writer; acts like preformatted.
    void setPlainWhitespace(bool plain) { m_plainWhitespace = plain; }

protected:
    static const char styleSheet[];
    static const char pageBreakParagraph[];

    bool isWhitespacePlain() const { return m_plainWhitespace || isPreformatted(); }
    // A byte that readers of HTML reject raw: a control character other than
    // TAB, LF, FF and CR, or DEL. The variant's in-band bytes are among them.
    static bool isRejectedControl(unsigned char c)
    {
        return (c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r') || c == 0x7F;
    }
    // "<!-- field: ", the name, " -->"; a name cannot end the comment, and
    // its rejected control characters are blanks.
    void writeFieldComment(const char* utf8Name);

    DInlineString<1024> m_scratch;

private:
    class RunEncoding;

    void writeSpecial(WCHAR c);
    void writeSectionMarker(const char* label, const char* name, const char* type);
    void writeWholeDocumentBody(const char* bytes, std::int64_t length);

    bool m_plainWhitespace = false;
    bool m_paragraphOpen = false;
};
