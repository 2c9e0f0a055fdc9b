#include "isolation/FilterHostPool.h"

#include <chrono>
#include <cstring>

#include "diag/Logging.h"
#include "isolation/CFilterHost.h"
#include "platform/HostProcess.h"
#include "text/DInlineString.h"

FilterHostPool::FilterHostPool(const FilterIsolationSettings& settings) : m_settings(settings) {}

FilterHostPool::~FilterHostPool()
{
    endAll(m_idle);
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
    const auto now = std::chrono::steady_clock::now();
    const auto longest = std::chrono::milliseconds(m_settings.idleMs / 2);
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
    return expired;
}

CFilterHost* FilterHostPool::take(const char* callName, bool& reused)
{
    reused = false;
    FilterIsolationSettings settings;
    std::uint32_t generation = 0;
    CFilterHost* idle = nullptr;
    CFilterHost* expired = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        expired = takeExpired();
        idle = m_idle;
        if (idle != nullptr) {
            m_idle = idle->nextIdle;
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
    const std::string program =
        settings.hostProgram[0] != 0 ? std::string(settings.hostProgram) : filterHostBesideLibrary();
    CFilterHost* host = new CFilterHost(settings);
    host->generation = generation;
    if (!host->start(program.c_str())) {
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
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const bool keep = host->generation == m_generation && !host->failed() &&
                          host->documents() < m_settings.documentsPerHost &&
                          host->peakMemory() <= m_settings.memoryLimitBytes / 2;
        if (keep) {
            host->setIdleSince(std::chrono::steady_clock::now());
            host->nextIdle = m_idle;
            m_idle = host;
            host = nullptr;
        }
        expired = takeExpired();
    }
    endAll(expired);
    delete host;
}

void FilterHostPool::reconfigure(const FilterIsolationSettings& settings)
{
    CFilterHost* idle = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        idle = m_idle;
        m_idle = nullptr;
        m_settings = settings;
        ++m_generation;
    }
    endAll(idle);
}

FilterIsolationSettings FilterHostPool::settings()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_settings;
}
