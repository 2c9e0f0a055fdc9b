/*
 * Writes the requested settings into this process's environment, replacing values already there;
 * the timeout goes in as decimal text.
 */
#include "host/FilterIsolation.h"

#include <string>

#include "platform/Platform.h"

void applyFilterIsolation(bool isolate, std::int32_t timeoutMs)
{
    if (isolate) _putenv_s("OSV_ISOLATE_FILTERS", "1");
    if (timeoutMs > 0) _putenv_s("OSV_FILTER_TIMEOUT_MS", std::to_string(timeoutMs).c_str());
}
