/*
 * Writes tables as real RTF table rows, holding back each row because its cell edges can only be
 * computed once its cells are known. beginRow swaps the output sink for m_row, beginCell records
 * widths, and releaseRow restores the sink and emits definition, then cells. Inherited methods
 * need no change, since their output follows the current sink.
 */
#include "writers/CInternalRtfTextWriter.h"

namespace {

// The text width of the default page (12240 twips less two 1800-twip
// margins): a table of 100 % spans it.
constexpr std::int64_t textWidthTwips = 8640;

std::int32_t clampPercent(std::int32_t percent)
{
    return percent < 0 ? 0 : percent > 100 ? 100 : percent;
}

}  // namespace

CInternalRtfTextWriter::CRowSink::CRowSink()
{
    setBufferSize(0);
}

void CInternalRtfTextWriter::CRowSink::writeRaw(const char* bytes, std::int32_t length)
{
    if (bytes != nullptr && length > 0) m_bytes.append(bytes, length);
}

CInternalRtfTextWriter::CInternalRtfTextWriter() = default;

CInternalRtfTextWriter::~CInternalRtfTextWriter() = default;

void CInternalRtfTextWriter::endDocument()
{
    // A row still held must go out first, or the closing brace would land in m_row instead of the
    // document.
    releaseRow();
    CRtfTextWriter::endDocument();
}

void CInternalRtfTextWriter::beginTable(const TableFormat* table)
{
    beginDefaultTable();
    // Set after beginDefaultTable, which resets the width to 0, meaning full width.
    m_tableWidthPercent = clampPercent(table->widthPercent);
}

void CInternalRtfTextWriter::beginDefaultTable()
{
    m_inTable = 1;
    m_tableWidthPercent = 0;
    put("{ \\par \\intbl\n");
}

void CInternalRtfTextWriter::endTable()
{
    releaseRow();
    m_inTable = 0;
    put(" \\par \\par }\n");
}

void CInternalRtfTextWriter::beginRow()
{
    releaseRow();
    put("\n");
    m_documentSink = sink();
    setSink(&m_row);
    putByte(' ');
}

void CInternalRtfTextWriter::endRow()
{
    releaseRow();
    put("\\row \n");
}

void CInternalRtfTextWriter::beginCell(const CellFormat* cell)
{
    if (m_documentSink != nullptr)
        m_cellPercents.appendChar(static_cast<char>(clampPercent(cell->widthPercent)));
    CRtfTextWriter::beginCell(cell);
}

void CInternalRtfTextWriter::endCell()
{
    separate();
    put("\\cell ");
}

void CInternalRtfTextWriter::releaseRow()
{
    if (m_documentSink == nullptr) return;
    // The sink is restored before anything is put; otherwise the definition would be appended to
    // the held cells.
    setSink(m_documentSink);
    m_documentSink = nullptr;
    writeRowDefinition();
    put(m_row.m_bytes.text(), m_row.m_bytes.length());
    m_row.m_bytes.clear();
    m_cellPercents.clear();
}

void CInternalRtfTextWriter::writeRowDefinition()
{
    // Cells with a width take that share of the table, the others share the
    // rest equally; widths above 100 % in all are scaled to the table.
    const std::int64_t cells = m_cellPercents.length();
    const unsigned char* percents = reinterpret_cast<const unsigned char*>(m_cellPercents.text());
    std::int64_t sized = 0;
    std::int64_t unsized = 0;
    for (std::int64_t i = 0; i < cells; ++i) {
        sized += percents[i];
        if (percents[i] == 0) ++unsized;
    }
    const std::int64_t rest = sized < 100 ? 100 - sized : 0;
    // Never 0 when there are cells: either one is unsized or sized is positive. Without unsized
    // cells, 30 and 30 fill the table.
    const std::int64_t total = unsized > 0 && sized < 100 ? 100 : sized;
    const std::int64_t parts = unsized > 0 ? unsized : 1;
    const std::int64_t tableWidth =
        textWidthTwips * (m_tableWidthPercent > 0 ? m_tableWidthPercent : 100) / 100;
    put("\\trowd");
    std::int64_t sizedSoFar = 0;
    std::int64_t unsizedSoFar = 0;
    for (std::int64_t i = 0; i < cells; ++i) {
        sizedSoFar += percents[i];
        if (percents[i] == 0) ++unsizedSoFar;
        // Edges are cumulative, so rounding does not add up. Widths 50, 0, 0 at 8640 twips give
        // 4320, 6480 and 8640.
        const std::int64_t right = tableWidth * (parts * sizedSoFar + unsizedSoFar * rest) / (parts * total);
        put("\\cellx");
        putInt(static_cast<std::int32_t>(right));
    }
    putByte(' ');
}
