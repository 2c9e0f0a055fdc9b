// Whether filters run in filter hosts, the process-wide pool of hosts and
// the bounds of each document, settled from the environment when the
// library loads (FilterIsolationSettings.h).
#pragma once

#include "isolation/FilterIsolationSettings.h"

class DDocumentBound;
class FilterHostPool;

// Whether the process-wide settings isolate filters.
bool filtersIsolated();
// The pool of the process-wide settings.
FilterHostPool& filterHostPool();
// Starts bound, for a document that begins converting now, with the
// process-wide settings' bounds. The first document that starts while the
// log is on also logs the settings that were ignored, a line each.
void startDocumentBound(DDocumentBound& bound);
// Replaces the process-wide settings (tests, benchmarks) while nothing
// converts; the idle hosts of the old ones end.
void configureFilterIsolation(const FilterIsolationSettings& settings);
