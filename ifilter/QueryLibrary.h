// LoadIFilter from the indexing library, resolved on first use.
#pragma once

#include "platform/Platform.h"

typedef HRESULT(WINAPI* LoadIFilterFunction)(LPCWSTR path, IUnknown* outer, void** filter);

// The indexing library's LoadIFilter, or null when the library or the
// function cannot be found. The library stays loaded for the process.
LoadIFilterFunction loadIFilterFunction();
