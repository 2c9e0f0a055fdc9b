#include "writers/CUnformattedHtmlWriter.h"

void CUnformattedHtmlWriter::writeChar(WCHAR c)
{
    if (c < 0x80) {
        putMarkupAscii(c);
        return;
    }
    if (c == 0xA0) {
        writeNonBreakingSpace();
        return;
    }
    putCharReference(c);
}
