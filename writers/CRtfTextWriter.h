// A minimal RTF document: no font or colour table, one \pard per paragraph,
// {\plain groups for character formats, \u escapes for text outside ASCII.
// Tables are flattened into tabs and line breaks.
#pragma once

#include "text/DInlineString.h"
#include "writers/ITextWriter.h"
#include "writers/IUtf8RunWriter.h"

class CRtfTextWriter : public ITextWriter, public IUtf8RunWriter {
public:
    CRtfTextWriter();
    ~CRtfTextWriter() override;

    void writeMarker(const char* label, const char* text) override;
    void beginDocument() override;
    void endDocument() override;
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
    void pageBreak() override;
    void lineBreak() override;
    void footnoteReference(std::int32_t number, const char* text) override;
    void footnoteMark(std::int32_t number, const char* text) override;
    void writeChar(WCHAR c) override;
    void writeText(const char* bytes, std::int64_t length) override;
    void beginField(const WCHAR* name, bool withComment) override;
    void endField() override;
    void writeTab() override;
    void writeRtfRaw(const char* text) override;
    // The pair as two \u words, as readers expect.
    void writeSurrogatePair(WCHAR high, WCHAR low) override;
    // writeChar's bytes for each unit, the \u words encoded in place.
    void writeRun(const WCHAR* units, std::int64_t count) override;
    IUtf8RunWriter* utf8RunWriter() override { return this; }
    // The same for the characters of UTF-8; one above U+FFFF as in
    // writeSurrogatePair.
    void writeUtf8Run(const char* bytes, std::int64_t count) override;

protected:
    // A space unless the last character was one: words stay apart at
    // structural boundaries without doubled spaces.
    void separate();

    std::int32_t m_inTable = 0;

private:
    class RunEncoding;

    void writeFootnote(std::int32_t number, const char* text);
    void putUnicodeEscape(unsigned value);
    // A character of the BMP as its \u word.
    void putCharEscape(WCHAR c);

    std::int32_t m_afterSpace = 1;
    DInlineString<1024> m_scratch;
};
