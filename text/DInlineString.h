// Strings over an inline buffer right after the DString fields, so that short
// texts on the stack need no heap until they grow.
#pragma once

#include "text/DString.h"

template <int Size>
class DInlineString : public DString {
public:
    DInlineString() : DString(m_inline, Size) {}

private:
    char m_inline[Size];
};

// Short texts in the writers and the converter.
using DString80 = DInlineString<80>;
// Error reports, log scope details, environment lookups.
using DString256 = DInlineString<256>;
