#include "writers/CUtf8FTextWriter.h"

#include "text/DString.h"

void CUtf8FTextWriter::beginField(const WCHAR* name, bool)
{
    put("\x1F"
        "f\"",
        3);
    DString utf8(1023);
    utf8.assignUtf16(name);
    put(utf8.text(), utf8.length());
    putByte('"');
}

void CUtf8FTextWriter::endField()
{
    static const WCHAR noName[] = {0};
    beginField(noName, false);
}
