// RTF whose tables use the table-cell words \intbl, \cell and \row instead
// of being flattened; everything else as CRtfTextWriter.
#pragma once

#include "writers/CRtfTextWriter.h"

class CInternalRtfTextWriter : public CRtfTextWriter {
public:
    void beginDefaultTable() override;
    void endTable() override;
    void endRow() override;
    void endCell() override;
};
