// Plain text in UTF-8; every other event keeps the plain-text default.
#pragma once

#include "writers/ITextWriter.h"
#include "writers/IUtf8RunWriter.h"

class CUtf8TextWriter : public ITextWriter, public IUtf8RunWriter {
public:
    void writeChar(WCHAR c) override;
    // CR and LF as writeChar writes them, without a call for each.
    void lineBreak() override;
    // Four bytes.
    void writeSurrogatePair(WCHAR high, WCHAR low) override;
    // Encoded straight into the sink's staging buffer.
    void writeRun(const WCHAR* units, std::int64_t count) override;
    IUtf8RunWriter* utf8RunWriter() override { return this; }
    // Copied, U+00A0 a blank.
    void writeUtf8Run(const char* bytes, std::int64_t count) override;
};
