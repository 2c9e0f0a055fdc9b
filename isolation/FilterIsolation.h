// Whether filters run in filter hosts, and the process-wide pool of hosts,
// both settled from the environment when the library loads
// (FilterIsolationSettings.h).
#pragma once

#include "isolation/FilterIsolationSettings.h"

class FilterHostPool;

// Whether the process-wide settings isolate filters.
bool filtersIsolated();
// The pool of the process-wide settings.
FilterHostPool& filterHostPool();
// Replaces the process-wide settings (tests, benchmarks) while nothing
// converts; the idle hosts of the old ones end.
void configureFilterIsolation(const FilterIsolationSettings& settings);
