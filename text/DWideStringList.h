// A packed list of UTF-16 strings.
#pragma once

#include "text/DPackedStringList.h"

class DWideStringList : public DPackedStringList<WCHAR> {
public:
    // length -1: NUL-terminated. The units taken (length + 1), 0 when the
    // list cannot grow.
    int add(const WCHAR* text, int length = -1) { return addUnits(text, length); }
};
