#include "isolation/FilterHostPool.h"

#include <cstring>

#include "diag/Logging.h"
#include "isolation/CFilterHost.h"
#include "isolation/CProcessHostLinks.h"
#include "platform/HostProcess.h"
#include "text/DInlineString.h"

namespace {

// Documents before a host's last at which its spare starts: a start takes
// some milliseconds, about a hundred small documents.
std::uint32_t spareLead(const FilterIsolationSettings& settings)
{
    const std::uint32_t lead = 128;
    // With 1000 documents per host the lead is 128, so the spare starts after document 872; with
    // 50 it is 49, after the first. With 1 it is 0, which no kept host reaches.
    return settings.documentsPerHost > lead ? lead : settings.documentsPerHost - 1;
}

}  // namespace

FilterHostPool::FilterHostPool(const FilterIsolationSettings& settings)
    : FilterHostPool(settings, CProcessHostLinks::instance())
{
}

FilterHostPool::FilterHostPool(const FilterIsolationSettings& settings, IHostLinks& links)
    : m_links(links), m_settings(settings)
{
}

FilterHostPool::~FilterHostPool()
{
    endAll(m_idle);
    delete m_spare;
}

void FilterHostPool::endAll(CFilterHost* list)
{
    while (list != nullptr) {
        CFilterHost* const next = list->nextIdle;
        delete list;
        list = next;
    }
}

CFilterHost* FilterHostPool::takeExpired()
{
    const std::uint64_t now = m_links.nowMs();
    const std::uint64_t longest = m_settings.idleMs / 2;
    CFilterHost* expired = nullptr;
    CFilterHost** link = &m_idle;
    while (*link != nullptr) {
        CFilterHost* const host = *link;
        if (now - host->idleSince() >= longest) {
            *link = host->nextIdle;
            host->nextIdle = expired;
            expired = host;
        } else {
            link = &host->nextIdle;
        }
    }
    if (m_spare != nullptr && now - m_spare->idleSince() >= longest) {
        m_spare->nextIdle = expired;
        expired = m_spare;
        m_spare = nullptr;
    }
    return expired;
}

CFilterHost* FilterHostPool::launch(const FilterIsolationSettings& settings, std::uint32_t generation)
{
    const std::string program =
        settings.hostProgram[0] != 0 ? std::string(settings.hostProgram) : filterHostBesideLibrary();
    CFilterHost* host = new CFilterHost(settings, m_links);
    host->generation = generation;
    host->launch(program.c_str());
    return host;
}

CFilterHost* FilterHostPool::take(const char* callName, bool& reused)
{
    reused = false;
    FilterIsolationSettings settings;
    std::uint32_t generation = 0;
    CFilterHost* idle = nullptr;
    CFilterHost* spare = nullptr;
    CFilterHost* expired = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        expired = takeExpired();
        idle = m_idle;
        if (idle != nullptr) {
            m_idle = idle->nextIdle;
        } else if (m_spare != nullptr) {
            spare = m_spare;
            m_spare = nullptr;
        } else {
            settings = m_settings;
            generation = m_generation;
        }
    }
    endAll(expired);
    if (idle != nullptr) {
        // Not asked whether it still runs: one that ended while idle fails
        // the load, which says so and takes the next.
        idle->nextIdle = nullptr;
        reused = true;
        return idle;
    }
    if (spare != nullptr) {
        // A spare waited as an idle host does, once it was ready.
        if (spare->awaitReady()) {
            reused = true;
            return spare;
        }
        // Not the document's failure: a fresh host gets its chance.
        DString256 line;
        line.append("Spare filter host failed: ");
        line.append(spare->failure());
        logLine(line.text());
        delete spare;
        std::lock_guard<std::mutex> guard(m_lock);
        settings = m_settings;
        generation = m_generation;
    }
    CFilterHost* host = launch(settings, generation);
    if (!host->awaitReady()) {
        host->logFailure(callName);
        delete host;
        return nullptr;
    }
    return host;
}

void FilterHostPool::giveBack(CFilterHost* host)
{
    if (host == nullptr) return;
    CFilterHost* expired = nullptr;
    FilterIsolationSettings settings;
    std::uint32_t generation = 0;
    bool startSpare = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const bool keep = host->generation == m_generation && !host->failed() &&
                          host->documents() < m_settings.documentsPerHost &&
                          host->peakMemory() <= m_settings.memoryLimitBytes / 2;
        if (keep) {
            startSpare = m_settings.documentsPerHost - host->documents() == spareLead(m_settings) &&
                         m_spare == nullptr && !m_spareStarting;
            host->setIdleSince(m_links.nowMs());
            host->nextIdle = m_idle;
            m_idle = host;
            host = nullptr;
        }
        if (startSpare) {
            m_spareStarting = true;
            settings = m_settings;
            generation = m_generation;
        }
        expired = takeExpired();
    }
    endAll(expired);
    delete host;
    if (!startSpare) return;
    CFilterHost* spare = launch(settings, generation);
    spare->setIdleSince(m_links.nowMs());
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_spareStarting = false;
        // Settings that changed meanwhile make it useless.
        if (generation == m_generation && m_spare == nullptr) {
            m_spare = spare;
            spare = nullptr;
        }
    }
    delete spare;
}

void FilterHostPool::reconfigure(const FilterIsolationSettings& settings)
{
    CFilterHost* idle = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        idle = m_idle;
        m_idle = nullptr;
        // Linked in front of the idle hosts, so that one endAll ends them all.
        if (m_spare != nullptr) {
            m_spare->nextIdle = idle;
            idle = m_spare;
            m_spare = nullptr;
        }
        m_settings = settings;
        // Hosts in use keep their older number and are deleted on their return; a spare still
        // being launched is dropped by the same comparison.
        ++m_generation;
    }
    endAll(idle);
}

FilterIsolationSettings FilterHostPool::settings()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_settings;
}
