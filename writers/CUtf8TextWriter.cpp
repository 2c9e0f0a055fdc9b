#include "writers/CUtf8TextWriter.h"

#include "text/Utf8Encoder.h"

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
    char bytes[4];
    put(bytes, encodeUtf8(c, bytes));
}
