// The filter hosts of one set of settings: a converting thread takes an
// idle host or starts one, so that threads never share a host, and gives it
// back when its document is done. A host that failed, has served its
// documents, or has passed half its memory limit is ended instead of kept;
// idle hosts end by themselves after the idle time (the pool takes none
// idle for more than half of it, so none ends while taken), and those left
// end with the pool, when the library unloads. When a host is given back
// with some documents left, a spare starts, so that the host after it is
// ready when needed; there is one spare at most, taken when no host idles.
// A spare that failed to start is replaced once by a fresh host before the
// document fails.
#pragma once

#include <cstdint>
#include <mutex>

#include "isolation/FilterIsolationSettings.h"

class CFilterHost;
class IHostLinks;

class FilterHostPool {
public:
    // Hosts of links (real processes unless a test gives its own), timed on
    // its clock.
    explicit FilterHostPool(const FilterIsolationSettings& settings);
    FilterHostPool(const FilterIsolationSettings& settings, IHostLinks& links);
    ~FilterHostPool();

    FilterHostPool(const FilterHostPool&) = delete;
    FilterHostPool& operator=(const FilterHostPool&) = delete;

    // A running host for one document, reused when an idle one was there.
    // Null when none can be started; the host's failure is logged under
    // callName.
    CFilterHost* take(const char* callName, bool& reused);
    // The host back once its document is done.
    void giveBack(CFilterHost* host);

    // Ends the idle hosts and takes the new settings.
    void reconfigure(const FilterIsolationSettings& settings);
    // A copy: a host keeps the settings it started with.
    FilterIsolationSettings settings();

private:
    // Unhooks the idle hosts (and the spare) that must not be taken any
    // more; the caller ends them.
    CFilterHost* takeExpired();
    static void endAll(CFilterHost* list);
    // A new host of the current settings, not yet known to have started.
    CFilterHost* launch(const FilterIsolationSettings& settings, std::uint32_t generation);

    IHostLinks& m_links;
    std::mutex m_lock;
    FilterIsolationSettings m_settings;
    // Counts reconfigurations: hosts of earlier settings are not kept.
    std::uint32_t m_generation = 0;
    // The most recently used first.
    CFilterHost* m_idle = nullptr;
    CFilterHost* m_spare = nullptr;
    bool m_spareStarting = false;
};
