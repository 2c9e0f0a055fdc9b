// Exports that carry no behaviour: a fixed part of the library's export
// table that callers of older builds may still look up.
#pragma once

#include "platform/Platform.h"

class Cosv_ifilter {
public:
    OSV_EXPORT Cosv_ifilter();
    OSV_EXPORT Cosv_ifilter& operator=(const Cosv_ifilter& other);
};

// 42.
OSV_EXPORT int fnosv_ifilter();

// 0; nothing reads it.
extern OSV_EXPORT int nosv_ifilter;
