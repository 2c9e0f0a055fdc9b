// A file or folder name: UTF-8 on a heap buffer sized for ordinary paths.
#pragma once

#include "text/DString.h"

class DFilename : public DString {
public:
    DFilename() : DString(1023) {}
};
