// Plain text, one byte per character: Latin-1 as is, dashes and quotation
// marks folded to ASCII, everything else a space.
#pragma once

#include "writers/ITextWriter.h"

class CAnsiTextWriter : public ITextWriter {
public:
    void writeChar(WCHAR c) override;
};
