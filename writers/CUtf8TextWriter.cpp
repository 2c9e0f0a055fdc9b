#include "writers/CUtf8TextWriter.h"

#include "text/CUtf8String.h"
#include "text/Surrogates.h"
#include "text/UnicodeConversion.h"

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
    char bytes[3];
    put(bytes, encodeUtf16Unit(c, bytes));
}

void CUtf8TextWriter::writeSurrogatePair(WCHAR high, WCHAR low)
{
    const WCHAR units[2] = {high, low};
    const WCHAR* source = units;
    char bytes[4];
    char* target = bytes;
    convertUtf16ToUtf8(&source, units + 2, &target, bytes + 4);
    put(bytes, target - bytes);
}
