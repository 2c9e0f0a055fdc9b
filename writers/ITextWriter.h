// The renderer between the conversion formatter and a byte sink. Every
// operation but writeChar has a plain-text default that goes through
// writeChar, so a plain-text writer only says how a character is encoded.
#pragma once

#include <cstdint>

#include "io/CWriter.h"
#include "platform/Platform.h"
#include "writers/CellFormat.h"
#include "writers/CharFormat.h"
#include "writers/ParagraphFormat.h"
#include "writers/ReferenceText.h"
#include "writers/TableFormat.h"

class IUtf8RunWriter;

class ITextWriter {
public:
    ITextWriter() = default;
    virtual ~ITextWriter();

    ITextWriter(const ITextWriter&) = delete;
    ITextWriter& operator=(const ITextWriter&) = delete;

    // Slot order is part of the interface: keep it.
    virtual void beginSection(const char* name, const char* type);
    virtual void endSection(const char* name, const char* type);
    virtual void writeMarker(const char* label, const char* text);
    virtual void beginDocument();
    virtual void endDocument();
    virtual void beginTable(const TableFormat* table);
    virtual void beginDefaultTable();
    virtual void endTable();
    virtual void beginRow();
    virtual void endRow();
    virtual void beginCell(const CellFormat* cell);
    virtual void endCell();
    virtual void beginParagraph(const ParagraphFormat* paragraph);
    virtual void endParagraph();
    virtual void beginCharFormat(CharFormat* format);
    virtual void endCharFormat();
    virtual void beginLink(const char* target);
    virtual void endLink();
    virtual void beginAnchor(const char* name);
    virtual void endAnchor();
    virtual void pageBreak();
    virtual void lineBreak();
    virtual void footnoteReference(std::int32_t number, const char* text);
    virtual void footnoteMark(std::int32_t number, const char* text);
    // Lengths below 0 mean "up to the NUL".
    virtual void writeChars(const char* bytes, std::int64_t length);
    virtual void writeWideChars(const WCHAR* units, std::int64_t length);
    virtual void beginMarkedRun();
    virtual void endMarkedRun();
    virtual void writeChar(WCHAR c) = 0;
    virtual void writeText(const char* bytes, std::int64_t length);
    virtual void beginField(const WCHAR* name, bool withComment);
    virtual void endField();
    virtual void writeBytes(const char* bytes, std::int64_t length);
    virtual void writeTab();
    virtual void writeNonBreakingSpace();
    virtual void flushOutput();
    virtual void writeMarkup(const char* bytes, std::int64_t length, bool wholeDocument);
    virtual void writeHtmlRaw(const char* text);
    virtual void writeHtmlHead(const char* head, const char* more);
    virtual void writeRtfRaw(const char* text);
    virtual void setPreformatted(bool preformatted);
    // One character above U+FFFF as its two units; the owner pairs them
    // before it calls the writer, so writeChar sees a surrogate unit only
    // when it stands alone. The default writes U+FFFD through writeChar.
    virtual void writeSurrogatePair(WCHAR high, WCHAR low);
    // A run of units that the owner passes on as they are: no LF, no unit
    // of the C1 range, no surrogate. The default is writeChar for each; a
    // writer that takes runs whole writes the same bytes.
    virtual void writeRun(const WCHAR* units, std::int64_t count);
    // This writer as one that takes text as UTF-8 (IUtf8RunWriter.h), or
    // null: the default, for writers that get every text decoded.
    virtual IUtf8RunWriter* utf8RunWriter();

    void setSink(CWriter* sink) { m_sink = sink; }
    CWriter* sink() const { return m_sink; }
    bool isPreformatted() const { return m_preformatted; }

protected:
    // The length of a text whose length may be given as negative.
    static std::int64_t textLength(const char* bytes, std::int64_t length);

    void put(const char* text);
    // Inline: every character of the document comes through here.
    void put(const char* bytes, std::int64_t length) { m_sink->write(bytes, length); }
    void putByte(char byte) { m_sink->writeByte(byte); }
    void putInt(std::int32_t value);
    // "&quot;", "&amp;", "&lt;" or "&gt;" for those four, else false.
    bool putMarkupEscape(unsigned c);
    // An ASCII character inside markup: controls other than CR and LF become
    // a space, the markup characters their entities.
    void putMarkupAscii(WCHAR c)
    {
        if (c < 0x20 && c != '\r' && c != '\n') {
            putByte(' ');
        } else if (!putMarkupEscape(c)) {
            putByte(static_cast<char>(c));
        }
    }
    // "&#", the value (below 10^8) in decimal, ";".
    void putCharReference(unsigned value);
    // An ASCII character in HTML text: as putMarkupAscii, and DEL too
    // becomes a space.
    void putHtmlAscii(WCHAR c) { putMarkupAscii(c == 0x7F ? ' ' : c); }
    // The reference to a character in HTML text: a lone surrogate or a
    // noncharacter, which HTML parsers reject, becomes U+FFFD.
    void putHtmlCharReference(std::uint32_t c);
    // The bytes that encode writes at the address it gets (at most
    // referenceRoom) and returns the end of: straight into
    // the stage where it has the room, else as one write.
    template <typename Encode>
    void putInPlace(Encode encode)
    {
        if (m_sink->room() >= referenceRoom) {
            char* const at = m_sink->cursor();
            m_sink->advance(encode(at) - at);
        } else {
            char text[referenceRoom];
            put(text, encode(text) - text);
        }
    }
    // Room in the sink's staging buffer to encode into: wanted bytes, or as
    // many as the sink can give there (0: write byte by byte).
    std::int64_t stagingRoom(std::int64_t wanted)
    {
        if (m_sink->room() < wanted) m_sink->makeRoom(wanted);
        return m_sink->room();
    }

private:
    CWriter* m_sink = nullptr;
    std::int32_t m_spaceAfterLines = 0;
    bool m_preformatted = false;
};
