// Filters that faulted. Their state is unknown, so they are never called
// again, not even released: each stays here, reachable for the rest of the
// process, a deliberate leak that leak checkers see as still in use.
#pragma once

#include "platform/Platform.h"

// Keeps filter for the rest of the process; the library that holds this
// list stays loaded from then on.
void abandonFilter(IFilter* filter);
// How many filters were abandoned so far.
int abandonedFilterCount();
