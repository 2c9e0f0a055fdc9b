/*
 * Turns each UTF-16 unit into exactly one byte and hands it to putByte; the two halves of a
 * surrogate pair become two spaces.
 */
#include "writers/CAnsiTextWriter.h"

namespace {

char byteFor(unsigned c)
{
    if (c < 0x100) return c == 0xA0 ? ' ' : static_cast<char>(c);
    switch (c) {
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015: return '-';
    case 0x2018:
    case 0x2019:
    case 0x201B: return '\'';
    case 0x201C:
    case 0x201D:
    case 0x201F:
    case 0x2036: return '"';
    default: return ' ';
    }
}

}  // namespace

void CAnsiTextWriter::writeChar(WCHAR c)
{
    putByte(byteFor(c));
}
