// When LoadIFilter cannot make the filter for a file: the filter class the
// registry names for the file's extension (platform/FilterClass.h), made
// here on a thread its class allows. A class any apartment may call is made
// on the calling thread: a bare call into the filter, so run this under the
// fault guard. Other classes get a single-threaded-apartment thread of
// their own (CApartmentFilter), whose faults and timeouts go to report.
// The IFilter client and the filter host both load so.
#pragma once

#include "ifilter/CApartmentFilter.h"
#include "platform/Platform.h"

// False when the registry names no class for path (always on Linux).
// Otherwise result is the load's answer, and filter, when it succeeded, the
// filter with one reference. After a fault or a timeout on the apartment
// thread (report.end) filter is what to keep for the rest of the process,
// or null.
bool loadFilterClass(LPCWSTR path, FilterCallReport& report, HRESULT& result, IFilter*& filter);
