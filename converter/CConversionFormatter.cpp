#include "converter/CConversionFormatter.h"

#include <cstring>
#include <new>

#include "engine/OutputFormatCodes.h"
#include "text/DWideString.h"
#include "text/Surrogates.h"
#include "text/TextKernels.h"
#include "text/UnitBlocks.h"
#include "text/UnicodeConversion.h"

namespace {

constexpr WCHAR replacementChar = 0xFFFD;

// Code page 1252 for the bytes 128 to 159; a blank where it assigns nothing.
constexpr WCHAR cp1252C1[32] = {
    0x20AC, 0x0020, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x0020, 0x017D, 0x0020, 0x0020, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0020, 0x017E, 0x0178,
};

inline WCHAR mapC1(WCHAR c)
{
    return (c >= 0x80 && c <= 0x9F) ? cp1252C1[c - 0x80] : c;
}

// Units that reach the writer unchanged and alone: not LF, not the C1
// range, not a surrogate.
constexpr bool passesAsItIs(unsigned c)
{
    return c != '\n' && (c < 0x80 || c > 0x9F) && (c < 0xD800 || c > 0xDFFF);
}

// How many units from the start pass as they are.
std::int64_t runLength(const WCHAR* units, std::int64_t count)
{
    auto mapped = [](const DUnitBlock& block) {
        return (block.equal('\n') | block.within(0x80, 0x9F) | block.within(0xD800, 0xDFFF)).bits();
    };
    return leadingPassing(units, count, mapped, passesAsItIs);
}

bool isContinuation(unsigned char b)
{
    return b >= 0x80 && b <= 0xBF;
}

// How many bytes from the start are whole characters that pass as they are:
// well-formed, not LF, not in the C1 range (a character above U+FFFF passes
// too: the owner gives it whole).
std::int64_t passingUtf8Length(const char* bytes, std::int64_t count)
{
    return static_cast<std::int64_t>(textKernels().wellFormedUtf8Length(
        bytes, static_cast<std::size_t>(count), stopAtLineFeed | stopAtC1));
}

// How many bytes from the start are not ASCII: what lies before the next
// ASCII byte, which no character continues.
std::int64_t nonAsciiLength(const char* bytes, std::int64_t count)
{
    std::int64_t n = 0;
    while (n < count && static_cast<unsigned char>(bytes[n]) >= 0x80) ++n;
    return n;
}

// Text is decoded a piece at a time, so that a long text never needs a
// UTF-16 copy of its own size.
constexpr std::int64_t pieceUnits = 1024;

// Decodes UTF-8 into out (room for at least n units). The strict converter
// stops at an ill-formed sequence; here the text goes on after it: a
// three-byte encoded surrogate (how the chunk loop passes on a lone surrogate)
// becomes that unit, any other ill-formed byte U+FFFD. When more bytes follow
// (final clear), a sequence cut by the end is left for the next call, and so
// is an encoded high surrogate that the end of the bytes could part from its
// low one. Returns the units written; *consumed gets the bytes used.
std::int64_t decodeUtf8(const char* bytes, std::int64_t n, bool final, WCHAR* out, std::int64_t* consumed)
{
    const char* source = bytes;
    const char* const end = bytes + n;
    WCHAR* target = out;
    WCHAR* const targetEnd = out + n;
    while (source < end) {
        const ConversionResult result = convertUtf8ToUtf16(&source, end, &target, targetEnd);
        if (result == conversionOk || result == targetExhausted) break;
        if (result == sourceExhausted && !final) break;
        const unsigned char* at = reinterpret_cast<const unsigned char*>(source);
        if (at[0] == 0xED && end - source >= 3 && at[1] >= 0xA0 && at[1] <= 0xBF && isContinuation(at[2])) {
            if (!final && at[1] <= 0xAF && end - source < 6) break;
            *target++ = static_cast<WCHAR>(0xD000 | ((at[1] & 0x3F) << 6) | (at[2] & 0x3F));
            source += 3;
        } else {
            *target++ = replacementChar;
            source += 1;
        }
    }
    *consumed = source - bytes;
    return target - out;
}

// The next piece of at most pieceUnits bytes; a piece never ends inside a
// character unless the text does.
std::int64_t decodePiece(const char* bytes, std::int64_t n, WCHAR* piece, std::int64_t* consumed)
{
    const std::int64_t take = n < pieceUnits ? n : pieceUnits;
    return decodeUtf8(bytes, take, take == n, piece, consumed);
}

void appendUnits(DWideString& out, const WCHAR* units, std::int64_t count)
{
    const int expected = out.length() + static_cast<int>(count);
    out.appendWide(units, static_cast<int>(count));
    if (out.length() != expected) throw std::bad_alloc();
}

// A field name as markup and the field table take it: a lone surrogate
// becomes U+FFFD, and the units 128 to 159 are read in code page 1252, as in
// text. A piece never parts a pair, so each piece can be mended on its own.
void mendName(WCHAR* units, std::int64_t count)
{
    for (std::int64_t i = 0; i < count; ++i) {
        if (startsSurrogatePair(units, i, count)) {
            ++i;
        } else if (isSurrogate(units[i])) {
            units[i] = static_cast<WCHAR>(replacementCharacter);
        } else {
            units[i] = mapC1(units[i]);
        }
    }
}

// The whole NUL-terminated text, decoded, into out; a name mended.
void assignDecoded(DWideString& out, const char* text, bool name)
{
    out.remove(0, out.length());
    std::int64_t n = text ? static_cast<std::int64_t>(std::strlen(text)) : 0;
    WCHAR piece[pieceUnits];
    while (n > 0) {
        std::int64_t consumed = 0;
        const std::int64_t count = decodePiece(text, n, piece, &consumed);
        if (name) mendName(piece, count);
        appendUnits(out, piece, count);
        text += consumed;
        n -= consumed;
    }
}

bool sameFontName(const char* a, const char* b)
{
    for (int i = 0; i < charFormatFontNameSize; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
        if (x == 0) return true;
    }
    return true;
}

bool sameFormat(const CharFormat& a, const CharFormat& b)
{
    return a.ownerFlag == b.ownerFlag && a.bold == b.bold && a.italic == b.italic &&
           a.underline == b.underline && a.strikeThrough == b.strikeThrough &&
           a.superscript == b.superscript && a.subscript == b.subscript && a.hidden == b.hidden &&
           a.underline2 == b.underline2 && a.strikeThrough2 == b.strikeThrough2 &&
           a.rightToLeft == b.rightToLeft && a.fontSize == b.fontSize && a.red == b.red &&
           a.green == b.green && a.blue == b.blue && a.hasColor == b.hasColor &&
           sameFontName(a.fontName, b.fontName);
}

void setFontName(CharFormat& format, const char* name)
{
    std::strncpy(format.fontName, name, sizeof format.fontName - 1);
}

const WCHAR fieldSeparator[] = {':', ' ', 0};

}  // namespace

CConversionFormatter::CConversionFormatter() : m_currentWriter(&m_htmlWriter)
{
    connectWriter();
}

CConversionFormatter::~CConversionFormatter() = default;

void CConversionFormatter::connectWriter()
{
    if (m_stringMode) {
        m_currentWriter->setSink(&m_stringSink);
    } else if (m_sink != nullptr) {
        m_currentWriter->setSink(m_sink);
    }
}

void CConversionFormatter::useWriter(ITextWriter* writer, bool htmlFamily)
{
    m_currentWriter = writer;
    m_htmlFamily = htmlFamily;
    m_utf8Runs = writer->utf8RunWriter();
    connectWriter();
}

void CConversionFormatter::setOutputFormat(std::int32_t code)
{
    ITextWriter* writer = &m_htmlWriter;
    switch (code) {
    case OutputFormatCode::fpml: writer = &m_fpmlWriter; break;
    case OutputFormatCode::utf8:
    case OutputFormatCode::text: writer = &m_utf8Writer; break;
    case OutputFormatCode::xml: writer = &m_xmlWriter; break;
    case OutputFormatCode::ansi: writer = &m_ansiWriter; break;
    case OutputFormatCode::rtf: writer = &m_rtfWriter; break;
    case OutputFormatCode::rtfInternal: writer = &m_internalRtfWriter; break;
    case OutputFormatCode::utf8Fields: writer = &m_utf8FWriter; break;
    case OutputFormatCode::htmlEscaped: writer = &m_unformattedHtmlWriter; break;
    default: m_htmlWriter.setPlainWhitespace(code == OutputFormatCode::htmlPlain); break;
    }
    m_outputCode = code;
    useWriter(writer, writer == &m_htmlWriter || writer == &m_fpmlWriter);
}

void CConversionFormatter::setSink(CWriter* sink)
{
    m_sink = sink;
    connectWriter();
}

void CConversionFormatter::leaveStringMode()
{
    m_stringMode = false;
    connectWriter();
}

void CConversionFormatter::resetState()
{
    m_runOpen = false;
    m_tableOpen = false;
    m_cellOpen = false;
    m_rowOpen = false;
    m_tableFlattened = false;
    m_cellsInRow = 0;
    m_widestRow = 0;
    m_currentFormat = CharFormat{};
    m_pendingFormat = CharFormat{};
    m_lineState = LineState::lineStart;
}

void CConversionFormatter::startDocument(bool withPrologue)
{
    resetState();
    if (withPrologue && !m_suppressPrologue && !m_prologueWritten) {
        m_currentWriter->beginDocument();
        m_prologueWritten = true;
    }
    pushOutput();
}

void CConversionFormatter::finishDocument(bool withEpilogue)
{
    if (m_tableOpen) closeTable();
    closeRun();
    if (withEpilogue && !m_suppressPrologue) m_currentWriter->endDocument();
    pushOutput();
    if (m_sink != nullptr) m_sink->deliverStaged();
}

void CConversionFormatter::pushOutput()
{
    // In string mode the text stays in the string sink: both owners leave
    // that mode before any output.
    if (!m_stringMode && m_sink != nullptr) m_sink->deliverStaged();
}

void CConversionFormatter::addText(const char* bytes, std::int64_t length)
{
    if (bytes == nullptr) length = 0;
    if (length < 0) length = static_cast<std::int64_t>(std::strlen(bytes));
    if (m_utf8Runs != nullptr) {
        addUtf8Text(bytes, length);
        return;
    }
    // Decoded where the writers read it: a piece on the stack.
    WCHAR piece[pieceUnits];
    do {
        std::int64_t consumed = 0;
        const std::int64_t count = decodePiece(bytes, length, piece, &consumed);
        addWideText(piece, count);
        bytes += consumed;
        length -= consumed;
    } while (length > 0);
}

void CConversionFormatter::addUtf8Text(const char* bytes, std::int64_t length)
{
    // As for any text: the writer made ready once, even for an empty one.
    beforeText();
    WCHAR piece[pieceUnits];
    while (length > 0) {
        // A line end at once, without a run that ends there.
        if (*bytes == '\n') {
            m_currentWriter->lineBreak();
            m_lineState = LineState::lineStart;
            ++bytes;
            --length;
            continue;
        }
        const std::int64_t run = passingUtf8Length(bytes, length);
        if (run > 0) {
            m_utf8Runs->writeUtf8Run(bytes, run);
            m_lineState = stateAfterUtf8(bytes, run);
            bytes += run;
            length -= run;
            continue;
        }
        // What does not pass, up to the next ASCII byte, where no character
        // is cut: decoded as final bytes.
        std::int64_t consumed = 0;
        const std::int64_t count = decodePiece(bytes, nonAsciiLength(bytes, length), piece, &consumed);
        writeUnits(piece, count);
        bytes += consumed;
        length -= consumed;
    }
}

void CConversionFormatter::addWideText(const WCHAR* units, std::int64_t count)
{
    beforeText();
    writeUnits(units, count);
}

void CConversionFormatter::writeUnits(const WCHAR* units, std::int64_t count)
{
    if (units == nullptr) return;
    if (count < 0) {
        count = 0;
        while (units[count] != 0) ++count;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        const WCHAR c = units[i];
        if (c == '\n') {
            m_currentWriter->lineBreak();
            continue;
        }
        beforeText();
        // Once beforeText has done its work, it does nothing until the next
        // run: the units the writer gets as they are go as one run.
        const std::int64_t run = runLength(units + i, count - i);
        if (run > 0) {
            m_currentWriter->writeRun(units + i, run);
            i += run - 1;
        } else if (startsSurrogatePair(units, i, count)) {
            // The writers get characters above U+FFFF whole.
            m_currentWriter->writeSurrogatePair(c, units[i + 1]);
            ++i;
        } else {
            m_currentWriter->writeChar(mapC1(c));
        }
    }
    if (count > 0) m_lineState = stateAfter(units[count - 1]);
}

void CConversionFormatter::beforeText()
{
    if (m_htmlFamily && m_tableOpen) {
        if (!m_rowOpen) {
            m_currentWriter->beginRow();
            m_rowOpen = true;
            m_cellsInRow = 0;
        }
        if (!m_cellOpen) addEmptyCell();
    }
    if (m_pendingFormat.ownerFlag != 0) {
        const CharFormat pending = m_pendingFormat;
        applyCharFormat(pending);
        m_pendingFormat = CharFormat{};
    }
}

void CConversionFormatter::applyCharFormat(const CharFormat& format)
{
    if (sameFormat(format, m_currentFormat)) return;
    if (m_runOpen) m_currentWriter->endCharFormat();
    CharFormat adjusted = format;
    // Smaller than 8 pt is unreadable; bright colours vanish on white.
    if (adjusted.fontSize < 80) adjusted.fontSize = 80;
    if ((adjusted.red > 160) + (adjusted.green > 160) + (adjusted.blue > 160) > 1) {
        if (adjusted.red > 160) adjusted.red = 160;
        if (adjusted.green > 160) adjusted.green = 160;
        if (adjusted.blue > 160) adjusted.blue = 160;
    }
    CharFormat written = adjusted;
    if (written.hidden) {
        // Hidden text is shown, in grey.
        written.hidden = 0;
        written.red = written.green = written.blue = 128;
        written.hasColor = 1;
    }
    m_currentWriter->beginCharFormat(&written);
    m_runOpen = true;
    m_currentFormat = adjusted;
}

void CConversionFormatter::closeRun()
{
    if (!m_runOpen) return;
    m_currentWriter->endCharFormat();
    m_runOpen = false;
    // The same format reopens at the next character, inside whatever comes next.
    if (m_pendingFormat.ownerFlag == 0) {
        m_pendingFormat = m_currentFormat;
        m_pendingFormat.ownerFlag = 1;
    }
    m_currentFormat = CharFormat{};
}

void CConversionFormatter::setCharFormat(const CharFormat& format)
{
    m_pendingFormat = format;
    m_pendingFormat.ownerFlag = 1;
}

CConversionFormatter::LineState CConversionFormatter::stateAfter(WCHAR unit)
{
    switch (unit) {
    case '\n': return LineState::lineStart;
    case ' ':
    case '\t':
    case '\r':
    case '\v':
    case '\f':
    case 0xA0: return LineState::afterBlank;
    default: return LineState::inWord;
    }
}

CConversionFormatter::LineState CConversionFormatter::stateAfterUtf8(const char* bytes, std::int64_t count)
{
    const unsigned char last = static_cast<unsigned char>(bytes[count - 1]);
    if (last < 0x80) return stateAfter(last);
    // Above ASCII only U+00A0 (C2 A0) is a blank.
    const bool noBreakSpace = last == 0xA0 && count >= 2 && bytes[count - 2] == '\xC2';
    return noBreakSpace ? stateAfter(0xA0) : LineState::inWord;
}

void CConversionFormatter::addLineBreaks(std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i) m_currentWriter->lineBreak();
    if (count > 0) m_lineState = LineState::lineStart;
}

void CConversionFormatter::addPageBreak()
{
    m_currentWriter->pageBreak();
    m_lineState = LineState::lineStart;
}

void CConversionFormatter::closeParagraph()
{
    // No operation of this formatter opens a paragraph: a paragraph end of
    // the source is a line end, which text that brings its own keeps.
    if (m_lineState == LineState::lineStart) return;
    m_currentWriter->lineBreak();
    m_lineState = LineState::lineStart;
}

void CConversionFormatter::addWordBreak()
{
    if (m_lineState != LineState::inWord) return;
    beforeText();
    m_currentWriter->writeChar(' ');
    m_lineState = LineState::afterBlank;
}

void CConversionFormatter::openTable(const TableFormat& format)
{
    if (m_tableOpen) closeTable();
    closeRun();
    m_currentWriter->beginTable(&format);
    m_tableOpen = true;
    m_widestRow = 0;
    m_cellsInRow = 0;
    m_rowsInTable = 0;
    m_tableFormat = format;
}

void CConversionFormatter::closeTable()
{
    if (m_tableFlattened) {
        // The flattened table's structure is closed already; its row and
        // cell must not leak into the next table.
        m_tableFlattened = false;
        m_tableOpen = false;
        m_rowOpen = false;
        m_cellOpen = false;
    } else if (m_tableOpen) {
        if (m_htmlFamily) {
            if (m_cellOpen) closeCell();
            if (m_rowOpen) closeRow();
        }
        m_currentWriter->endTable();
        m_tableOpen = false;
    }
    pushOutput();
    m_cellsInRow = 0;
    m_rowsInTable = 0;
}

void CConversionFormatter::flattenTable()
{
    m_tableFlattened = true;
    pushOutput();
    if (m_cellOpen) m_currentWriter->endCell();
    if (m_rowOpen) m_currentWriter->endRow();
    m_currentWriter->endTable();
}

void CConversionFormatter::openCell(const CellFormat& cell)
{
    if (m_tableFlattened) return;
    const std::int32_t span = cell.columnSpan == 0 ? 1 : cell.columnSpan;
    if (!m_rowOpen) {
        if (!m_tableOpen) {
            TableFormat table{};
            table.border = 1;
            table.cellPadding = 2;
            openTable(table);
        }
        m_currentWriter->beginRow();
        m_rowOpen = true;
        m_cellsInRow = 0;
    }
    if (m_cellOpen) closeCell();
    m_currentWriter->beginCell(&cell);
    m_cellOpen = true;
    if (span > maxColumns || m_cellsInRow + span > maxColumns) {
        flattenTable();
    } else {
        m_cellsInRow += span;
    }
}

void CConversionFormatter::closeCell()
{
    if (m_tableFlattened || !m_cellOpen) return;
    closeRun();
    m_currentWriter->endCell();
    m_cellOpen = false;
}

void CConversionFormatter::addEmptyCell()
{
    openCell(CellFormat{});
}

void CConversionFormatter::closeRow()
{
    if (m_tableFlattened) {
        pushOutput();
        m_currentWriter->lineBreak();
        return;
    }
    if (m_rowOpen) {
        if (m_cellsInRow > m_widestRow) m_widestRow = m_cellsInRow;
        if (m_widestRow > maxColumns) {
            flattenTable();
            return;
        }
        // Rows shorter than the widest so far are padded: tables stay rectangular.
        while (m_cellsInRow < m_widestRow) {
            addEmptyCell();
            closeCell();
        }
        if (m_cellOpen) closeCell();
        m_currentWriter->endRow();
        m_rowOpen = false;
        m_rowsInTable += 1;
        if (m_rowsInTable > maxRows) {
            // A long table continues as a new one.
            const TableFormat format = m_tableFormat;
            closeTable();
            openTable(format);
        }
        m_cellsInRow = 0;
    }
    pushOutput();
}

void CConversionFormatter::addFieldBlock(const DStringList& list)
{
    if (m_outputCode == OutputFormatCode::htmlPlain) return;
    DWideStringList converted;
    DWideString scratch;
    for (int i = 0; i < list.count(); ++i) {
        // A name also goes whole into markup of the writer's own (comments,
        // element names, field marks): no lone surrogate or C1 control may
        // reach it.
        assignDecoded(scratch, list.item(i), i % 2 == 0);
        if (converted.add(scratch.text(), -1) == 0) throw std::bad_alloc();
    }
    writeFieldTable(converted);
}

void CConversionFormatter::writeFieldTable(const DWideStringList& list)
{
    if (list.count() < 2) return;
    m_currentWriter->writeMarker("[[ Fields", "");

    TableFormat table{};
    table.border = 1;
    table.cellPadding = 2;
    table.backRed = 255;
    table.backGreen = 255;
    table.backBlue = 204;
    table.hasBackground = 1;
    table.borderRed = 238;
    table.borderGreen = 238;
    table.borderBlue = 204;
    table.hasBorderColor = 1;
    table.marginTop = 144;
    table.marginBottom = 144;
    openTable(table);

    CellFormat nameCell{};
    nameCell.alignRight = 1;
    nameCell.valignTop = 1;
    nameCell.ownerField10 = 14;
    nameCell.widthPercent = 20;
    CellFormat valueCell{};
    valueCell.ownerField3 = 1;
    valueCell.ownerField10 = 7;
    CharFormat nameFormat{};
    nameFormat.ownerFlag = 1;
    nameFormat.bold = 1;
    nameFormat.fontSize = 80;
    setFontName(nameFormat, "Tahoma");
    CharFormat valueFormat{};
    valueFormat.ownerFlag = 1;
    valueFormat.fontSize = 80;
    setFontName(valueFormat, "Tahoma");

    for (int k = 0; k + 1 < list.count(); k += 2) {
        const WCHAR* name = list.item(k);
        const WCHAR* value = list.item(k + 1);
        if (!m_tableOpen) {
            TableFormat defaultTable{};
            defaultTable.border = 1;
            defaultTable.cellPadding = 2;
            openTable(defaultTable);
        }
        if (m_rowOpen) closeRow();
        m_currentWriter->beginRow();
        m_rowOpen = true;
        m_cellsInRow = 0;

        openCell(nameCell);
        m_pendingFormat = nameFormat;
        beforeText();
        m_currentWriter->writeWideChars(name, -1);
        beforeText();
        m_currentWriter->writeWideChars(fieldSeparator, -1);

        closeCell();
        openCell(valueCell);
        m_pendingFormat = valueFormat;
        m_currentWriter->beginField(name, true);
        beforeText();
        writeUnits(value, -1);
        m_currentWriter->endField();

        closeCell();
        closeRow();
    }

    closeTable();
    m_currentWriter->writeMarker("]] Fields", "");
}
