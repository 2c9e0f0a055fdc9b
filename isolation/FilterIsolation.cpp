#include "isolation/FilterIsolation.h"

#include <atomic>

#include "diag/Logging.h"
#include "isolation/DocumentBound.h"
#include "isolation/FilterHostPool.h"

namespace {

// Settled when the library loads, before any document.
FilterHostPool pool(FilterIsolationSettings::fromEnvironment());
std::atomic<bool> isolated{pool.settings().enabled};
// The document bounds, read per document without the pool's lock.
std::atomic<std::uint32_t> documentTimeLimitMs{pool.settings().documentTimeLimitMs()};
std::atomic<std::uint64_t> documentOutputLimitBytes{pool.settings().documentOutputLimitBytes()};

constexpr std::uint32_t timeoutIgnored = 1;
constexpr std::uint32_t maxOutputIgnored = 2;

// The settings ignored and not yet logged.
std::uint32_t ignoredSettings(const FilterIsolationSettings& settings)
{
    return (settings.documentTimeoutIgnored ? timeoutIgnored : 0) |
           (settings.documentMaxOutputIgnored ? maxOutputIgnored : 0);
}
std::atomic<std::uint32_t> unloggedIgnored{ignoredSettings(pool.settings())};

}  // namespace

bool filtersIsolated()
{
    // Relaxed is enough, since no other data is published through the flag; the pool guards its
    // settings by its own lock.
    return isolated.load(std::memory_order_relaxed);
}

FilterHostPool& filterHostPool()
{
    return pool;
}

void startDocumentBound(DDocumentBound& bound)
{
    if (unloggedIgnored.load(std::memory_order_relaxed) != 0 && isLogEnabled()) {
        const std::uint32_t ignored = unloggedIgnored.exchange(0);
        if (ignored & timeoutIgnored) logLine("OSV_DOCUMENT_TIMEOUT_MS is not a number: ignored");
        if (ignored & maxOutputIgnored) logLine("OSV_DOCUMENT_MAX_OUTPUT_MB is not a number: ignored");
    }
    bound.start(documentTimeLimitMs.load(std::memory_order_relaxed),
                documentOutputLimitBytes.load(std::memory_order_relaxed));
}

void configureFilterIsolation(const FilterIsolationSettings& settings)
{
    pool.reconfigure(settings);
    isolated.store(settings.enabled, std::memory_order_relaxed);
    documentTimeLimitMs.store(settings.documentTimeLimitMs(), std::memory_order_relaxed);
    documentOutputLimitBytes.store(settings.documentOutputLimitBytes(), std::memory_order_relaxed);
    unloggedIgnored.store(ignoredSettings(settings));
}
