// Making the filter for a file, as the IFilter client and the filter host
// both do: LoadIFilter, or the class the registry names for the file's
// extension (platform/FilterClass.h) where LoadIFilter cannot make it.
//
// A class that only a single-threaded apartment may call ("Apartment", or
// no threading model) is never handed to LoadIFilter: from the caller's
// multithreaded apartment COM would make the object on a thread of its own,
// outside the fault guard, and then fail to marshal IFilter, which has no
// proxy. It is made here instead, on a single-threaded-apartment thread of
// the filter's own (CApartmentFilter). Any other class goes to LoadIFilter
// first; when that fails, it is made here on the calling thread (a filter
// that loads from a stream only, say, which LoadIFilter does not load).
#pragma once

#include "ifilter/CApartmentFilter.h"
#include "ifilter/QueryLibrary.h"
#include "platform/Platform.h"

// Makes the filter for path with loadIFilter (null: none), and with the
// registry's classes when makeClasses. Every call into a filter runs under
// the fault guard; a fault or a timeout ends the load with report.end and
// the fault's name, and filter is then what to keep for the rest of the
// process (or null). Otherwise result is the load's answer and filter, when
// it succeeded, the filter (or the proxy of one on its thread) with one
// reference.
void loadFilter(LoadIFilterFunction loadIFilter, LPCWSTR path, bool makeClasses, FilterCallReport& report,
                HRESULT& result, IFilter*& filter);
