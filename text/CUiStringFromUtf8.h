// Text in the ANSI code page made from UTF-8 (names for the ANSI functions).
#pragma once

#include "text/DString.h"

class CUiStringFromUtf8 : public DString {
public:
    explicit CUiStringFromUtf8(const char* utf8Text);
};
