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
};
