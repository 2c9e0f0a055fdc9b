#include "writers/CUnformattedHtmlWriter.h"

#include "text/Surrogates.h"

void CUnformattedHtmlWriter::writeChar(WCHAR c)
{
    if (c < 0x80) {
        putHtmlAscii(c);
        return;
    }
    if (c == 0xA0) {
        writeNonBreakingSpace();
        return;
    }
    putHtmlCharReference(c);
}

void CUnformattedHtmlWriter::writeSurrogatePair(WCHAR high, WCHAR low)
{
    putHtmlCharReference(combineSurrogates(high, low));
}
