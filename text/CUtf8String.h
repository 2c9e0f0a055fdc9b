// UTF-8 of single UTF-16 code units, each encoded on its own (surrogate
// halves stay unpaired), over a caller buffer with growing headroom.
#pragma once

#include "text/DString.h"

class CUtf8String : public DString {
public:
    CUtf8String(char* buffer, std::int64_t size) : DString(buffer, size) {}

    void appendUtf16(const WCHAR* units, std::int64_t count);
};
