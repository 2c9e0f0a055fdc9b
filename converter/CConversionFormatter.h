// Turns simple document events (text, breaks, character formats, field
// blocks) into correctly nested calls of the text writer that the output
// code selects. Owns one instance of every writer.
#pragma once

#include <cstdint>

#include "io/CWriter.h"
#include "io/CWriterToString_Deprecated.h"
#include "platform/Platform.h"
#include "text/DStringList.h"
#include "text/DWideStringList.h"
#include "writers/CAnsiTextWriter.h"
#include "writers/CFpmlTextWriter.h"
#include "writers/CHtmlTextWriter.h"
#include "writers/CInternalRtfTextWriter.h"
#include "writers/CRtfTextWriter.h"
#include "writers/CUnformattedHtmlWriter.h"
#include "writers/CUtf8FTextWriter.h"
#include "writers/CUtf8TextWriter.h"
#include "writers/CXmlTextWriter.h"
#include "writers/CellFormat.h"
#include "writers/CharFormat.h"
#include "writers/TableFormat.h"

class CConversionFormatter {
public:
    // A table row holds at most this many columns before the table is flattened,
    // a table this many rows before it continues as a new table.
    static constexpr std::int32_t maxColumns = 512;
    static constexpr std::int32_t maxRows = 4096;

    CConversionFormatter();
    virtual ~CConversionFormatter();

    CConversionFormatter(const CConversionFormatter&) = delete;
    CConversionFormatter& operator=(const CConversionFormatter&) = delete;

    // Selects the current writer by the output code.
    void setOutputFormat(std::int32_t code);
    // Where the writers write once string mode is off; re-points the current writer.
    void setSink(CWriter* sink);
    // From now on the current writer writes into the sink.
    void leaveStringMode();
    void setSuppressPrologue(bool suppress) { m_suppressPrologue = suppress; }

    void startDocument(bool withPrologue);
    void finishDocument(bool withEpilogue);
    // UTF-8 bytes; a negative length means up to the NUL.
    void addText(const char* bytes, std::int64_t length);
    // name, value, name, value ...
    void addFieldBlock(const DStringList& list);
    // The end of a source paragraph: a line break, unless the output stands
    // at the start of a line already.
    void closeParagraph();
    // A word boundary: a blank, unless the output ends in white space or
    // stands at the start of a line.
    void addWordBreak();
    void addLineBreaks(std::int32_t count);
    void addPageBreak();
    // Takes effect at the next character.
    void setCharFormat(const CharFormat& format);

    ITextWriter* currentWriter() const { return m_currentWriter; }
    std::int32_t outputCode() const { return m_outputCode; }
    CWriter* sink() const { return m_sink; }
    bool isStringMode() const { return m_stringMode; }
    bool suppressesPrologue() const { return m_suppressPrologue; }
    const CWriterToString_Deprecated& stringSink() const { return m_stringSink; }

protected:
    // Makes writer current and connects it, as setOutputFormat does for its
    // own writers; htmlFamily says whether it takes the HTML table rules.
    void useWriter(ITextWriter* writer, bool htmlFamily);

    void resetState();
    void beforeText();
    void applyCharFormat(const CharFormat& format);
    void closeRun();
    void openTable(const TableFormat& format);
    void closeTable();
    void openCell(const CellFormat& cell);
    void closeCell();
    void addEmptyCell();
    void closeRow();
    // count negative: up to the NUL.
    void addWideText(const WCHAR* units, std::int64_t count);
    void writeFieldTable(const DWideStringList& list);
    void pushOutput();

private:
    // Where the output of the text and breaks so far stands.
    enum class LineState { lineStart, afterBlank, inWord };
    static LineState stateAfter(WCHAR unit);
    // After whole characters of UTF-8 (count bytes, at least one).
    static LineState stateAfterUtf8(const char* bytes, std::int64_t count);

    void connectWriter();
    // Each unit as text: LF a line break, the C1 range as code page 1252.
    void writeUnits(const WCHAR* units, std::int64_t count);
    // addText for a writer that takes UTF-8: what passes goes undecoded.
    void addUtf8Text(const char* bytes, std::int64_t length);
    void flattenTable();

    bool m_suppressPrologue = false;
    CWriterToString_Deprecated m_stringSink;
    bool m_stringMode = true;
    CharFormat m_currentFormat{};
    CharFormat m_pendingFormat{};
    bool m_runOpen = false;
    bool m_tableFlattened = false;
    bool m_tableOpen = false;
    bool m_cellOpen = false;
    bool m_rowOpen = false;
    std::int32_t m_cellsInRow = 0;
    std::int32_t m_rowsInTable = 0;
    std::int32_t m_widestRow = 0;
    std::int32_t m_outputCode = 0;
    bool m_prologueWritten = false;
    LineState m_lineState = LineState::lineStart;
    TableFormat m_tableFormat{};
    CWriter* m_sink = nullptr;
    ITextWriter* m_currentWriter;
    // The current writer is the HTML writer or its variant: text inside a
    // table opens rows and cells only for them.
    bool m_htmlFamily = true;
    // The current writer when it takes text as UTF-8; else null.
    IUtf8RunWriter* m_utf8Runs = nullptr;
    CHtmlTextWriter m_htmlWriter;
    CRtfTextWriter m_rtfWriter;
    CInternalRtfTextWriter m_internalRtfWriter;
    CUtf8TextWriter m_utf8Writer;
    CUtf8FTextWriter m_utf8FWriter;
    CFpmlTextWriter m_fpmlWriter;
    CUnformattedHtmlWriter m_unformattedHtmlWriter;
    CAnsiTextWriter m_ansiWriter;
    CXmlTextWriter m_xmlWriter;
};
