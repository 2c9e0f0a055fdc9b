#include "writers/CUnformattedHtmlWriter.h"

void CUnformattedHtmlWriter::writeChar(WCHAR c)
{
    if (c < 0x80) {
        if (c < 0x20 && c != '\r' && c != '\n') {
            putByte(' ');
        } else if (!putMarkupEscape(c)) {
            putByte(static_cast<char>(c));
        }
        return;
    }
    if (c == 0xA0) {
        writeNonBreakingSpace();
        return;
    }
    putCharReference(c);
}
