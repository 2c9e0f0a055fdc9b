// A packed list of 8-bit strings; name/value lists keep name i at 2i and its
// value at 2i + 1.
#pragma once

#include "text/DPackedStringList.h"

class DStringList : public DPackedStringList<char> {
public:
    // length -1: NUL-terminated. False when the list cannot grow.
    bool add(const char* text, int length = -1) { return addUnits(text, length) != 0; }
};
