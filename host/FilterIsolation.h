// Filters in separate filter-host processes for this run: the library reads
// its isolation settings from the environment when it loads, so they are
// set before the library is loaded.
#pragma once

#include <cstdint>

// isolate: OSV_ISOLATE_FILTERS=1; timeoutMs above 0: OSV_FILTER_TIMEOUT_MS.
// Settings not asked for are left as the environment has them.
void applyFilterIsolation(bool isolate, std::int32_t timeoutMs);
