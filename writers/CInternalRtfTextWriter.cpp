#include "writers/CInternalRtfTextWriter.h"

void CInternalRtfTextWriter::beginDefaultTable()
{
    m_inTable = 1;
    put("{ \\par \\intbl\n");
}

void CInternalRtfTextWriter::endTable()
{
    m_inTable = 0;
    put(" \\par \\par }\n");
}

void CInternalRtfTextWriter::endRow()
{
    put("\\row \n");
}

void CInternalRtfTextWriter::endCell()
{
    separate();
    put("\\cell ");
}
