#include "writers/CUtf8TextWriter.h"

#include "text/Surrogates.h"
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
    // A surrogate unit alone is no character: strict decoders reject its
    // three-byte form.
    if (isSurrogate(c)) c = static_cast<WCHAR>(replacementCharacter);
    char bytes[4];
    put(bytes, encodeUtf8(c, bytes));
}

void CUtf8TextWriter::writeSurrogatePair(WCHAR high, WCHAR low)
{
    char bytes[4];
    put(bytes, encodeUtf8(combineSurrogates(high, low), bytes));
}
