// A text writer that writes nothing and logs every call it receives, one
// line per call, so that tests can compare the exact sequence of events.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "writers/ITextWriter.h"

class RecordingWriter : public ITextWriter {
public:
    const std::vector<std::string>& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }
    // The calls joined by " | ".
    std::string joined() const;
    int countOf(const std::string& call) const;

    void beginSection(const char* name, const char* type) override;
    void endSection(const char* name, const char* type) override;
    void writeMarker(const char* label, const char* text) override;
    void beginDocument() override { log("beginDocument"); }
    void endDocument() override { log("endDocument"); }
    void beginTable(const TableFormat* table) override;
    void beginDefaultTable() override { log("beginDefaultTable"); }
    void endTable() override { log("endTable"); }
    void beginRow() override { log("beginRow"); }
    void endRow() override { log("endRow"); }
    void beginCell(const CellFormat* cell) override;
    void endCell() override { log("endCell"); }
    void beginParagraph(const ParagraphFormat*) override { log("beginParagraph"); }
    void endParagraph() override { log("endParagraph"); }
    void beginCharFormat(CharFormat* format) override;
    void endCharFormat() override { log("endCharFormat"); }
    void beginLink(const char* target) override;
    void endLink() override { log("endLink"); }
    void beginAnchor(const char* name) override;
    void endAnchor() override { log("endAnchor"); }
    void pageBreak() override { log("pageBreak"); }
    void lineBreak() override { log("lineBreak"); }
    void footnoteReference(std::int32_t number, const char* text) override;
    void footnoteMark(std::int32_t number, const char* text) override;
    void writeChars(const char* bytes, std::int64_t length) override;
    void writeWideChars(const WCHAR* units, std::int64_t length) override;
    void beginMarkedRun() override { log("beginMarkedRun"); }
    void endMarkedRun() override { log("endMarkedRun"); }
    void writeChar(WCHAR c) override;
    void writeText(const char* bytes, std::int64_t length) override;
    void beginField(const WCHAR* name, bool withComment) override;
    void endField() override { log("endField"); }
    void writeBytes(const char* bytes, std::int64_t length) override;
    void writeTab() override { log("writeTab"); }
    void writeNonBreakingSpace() override { log("writeNonBreakingSpace"); }
    void flushOutput() override { log("flushOutput"); }
    void writeMarkup(const char* bytes, std::int64_t length, bool wholeDocument) override;
    void writeHtmlRaw(const char* text) override;
    void writeHtmlHead(const char* head, const char* more) override;
    void writeRtfRaw(const char* text) override;
    void setPreformatted(bool preformatted) override;
    // Logged "pair U+D83D U+DE00".
    void writeSurrogatePair(WCHAR high, WCHAR low) override;

    // How writeChar logs a unit: 'a' for printable ASCII, else U+XXXX.
    static std::string unitName(WCHAR c);
    // How wide text is logged: ASCII as is, other units as U+XXXX.
    static std::string wideText(const WCHAR* units, std::int64_t length);

private:
    void log(std::string call) { m_calls.push_back(std::move(call)); }

    std::vector<std::string> m_calls;
};
