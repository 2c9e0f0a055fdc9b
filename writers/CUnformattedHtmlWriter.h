// Plain text made safe to embed in HTML: markup characters escaped, non-ASCII
// as numeric references, no tags of its own.
#pragma once

#include "writers/ITextWriter.h"

class CUnformattedHtmlWriter : public ITextWriter {
public:
    void writeChar(WCHAR c) override;
    void writeSurrogatePair(WCHAR high, WCHAR low) override;
};
