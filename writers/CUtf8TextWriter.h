// Plain text in UTF-8; every other event keeps the plain-text default.
#pragma once

#include "writers/ITextWriter.h"

class CUtf8TextWriter : public ITextWriter {
public:
    void writeChar(WCHAR c) override;
    // CR and LF as writeChar writes them, without a call for each.
    void lineBreak() override;
    // Four bytes.
    void writeSurrogatePair(WCHAR high, WCHAR low) override;
    // Encoded straight into the sink's staging buffer.
    void writeRun(const WCHAR* units, std::int64_t count) override;
    // Whole characters of well-formed UTF-8, of which none is LF, in the C1
    // range or a surrogate: the bytes writeRun and writeSurrogatePair would
    // write for them. Not virtual: only the owner of this writer calls it.
    void writeUtf8Run(const char* bytes, std::int64_t count);
};
