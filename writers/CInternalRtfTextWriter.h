// RTF whose tables use the table-cell words \intbl, \cell and \row instead
// of being flattened; everything else as CRtfTextWriter.
#pragma once

#include "io/CWriter.h"
#include "text/DInlineString.h"
#include "writers/CRtfTextWriter.h"

class CInternalRtfTextWriter : public CRtfTextWriter {
public:
    CInternalRtfTextWriter();
    ~CInternalRtfTextWriter() override;

    void endDocument() override;
    void beginTable(const TableFormat* table) override;
    void beginDefaultTable() override;
    void endTable() override;
    void beginRow() override;
    void endRow() override;
    void beginCell(const CellFormat* cell) override;
    void endCell() override;

private:
    // Holds a row's cells until the row ends: the row definition, which
    // readers need in front of the cells, depends on all of them.
    class CRowSink : public CWriter {
    public:
        CRowSink();
        void writeRaw(const char* bytes, std::int32_t length) override;

        DInlineString<1024> m_bytes;
    };

    // The row so far to the document sink, after its definition.
    void releaseRow();
    void writeRowDefinition();

    CRowSink m_row;
    // The document sink while a row is held, else null.
    CWriter* m_documentSink = nullptr;
    std::int32_t m_tableWidthPercent = 0;
    // The widthPercent of each cell of the held row, one byte each (0 to 100).
    DInlineString<81> m_cellPercents;
};
