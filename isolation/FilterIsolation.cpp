#include "isolation/FilterIsolation.h"

#include <atomic>

#include "isolation/FilterHostPool.h"

namespace {

// Settled when the library loads, before any document.
FilterHostPool pool(FilterIsolationSettings::fromEnvironment());
std::atomic<bool> isolated{pool.settings().enabled};

}  // namespace

bool filtersIsolated()
{
    return isolated.load(std::memory_order_relaxed);
}

FilterHostPool& filterHostPool()
{
    return pool;
}

void configureFilterIsolation(const FilterIsolationSettings& settings)
{
    pool.reconfigure(settings);
    isolated.store(settings.enabled, std::memory_order_relaxed);
}
