// UTF-8 made from text in the ANSI code page (system messages).
#pragma once

#include "text/DString.h"

class DUtf8StringFromUiString : public DString {
public:
    explicit DUtf8StringFromUiString(const char* ansiText);
};
