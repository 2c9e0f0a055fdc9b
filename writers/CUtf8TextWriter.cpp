#include "writers/CUtf8TextWriter.h"

#include "text/CUtf8String.h"

void CUtf8TextWriter::writeChar(WCHAR c)
{
    if (c < 0x80) {
        putByte(static_cast<char>(c));
        return;
    }
    if (c == 0xA0) {
        putByte(' ');
        return;
    }
    // Each unit alone: surrogate halves stay unpaired three-byte sequences.
    char bytes[3];
    put(bytes, encodeUtf16Unit(c, bytes));
}
