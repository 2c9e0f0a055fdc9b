// LoadIFilter from the indexing library, resolved on first use.
#pragma once

#include "platform/Platform.h"

// Calls the indexing library's LoadIFilter; E_FAIL when the library or the
// function cannot be found. The library stays loaded for the process.
HRESULT callLoadIFilter(LPCWSTR path, IUnknown* outer, void** filter);
