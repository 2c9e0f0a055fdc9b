// Linux only: how LoadIFilter finds filters. Filters come from three places,
// asked in this order for a file's extension (compared without ASCII case):
//   1. filters registered in process (tests);
//   2. filter modules: shared libraries ("*.so") in the folders listed in
//      OSV_FILTER_PATH (separated by ":", searched in order, files of a
//      folder by name), each exporting FilterModule.h's entry point;
//   3. the built-in plain-text filter for ".txt".
#pragma once

#include "FilterModule.h"

// Registers factory for extension (with its dot, ".cks"), replacing an
// earlier registration of the same extension; a null factory removes it.
void registerInProcessFilter(const char* extension, OsvFilterFactory factory);
