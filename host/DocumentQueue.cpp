#include "host/DocumentQueue.h"

#include <algorithm>

bool DocumentQueue::push(TreeDocument&& document)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_closed && m_size >= m_capacity) {
        m_walkWaits = true;
        m_room.wait(lock, [this] { return m_closed || m_size <= m_capacity / 2; });
        m_walkWaits = false;
    }
    if (m_closed) return false;
    std::string folder = document.folder();
    if (m_runs.empty() || m_runs.back().folder != folder) m_runs.push_back({std::move(folder), {}});
    m_runs.back().documents.push_back(std::move(document));
    ++m_size;
    if (m_waitingWorkers > 0) m_ready.notify_one();
    return true;
}

bool DocumentQueue::isBusy(const std::string& folder) const
{
    return std::any_of(m_busy.begin(), m_busy.end(),
                       [&](const std::pair<std::string, std::size_t>& busy) { return busy.first == folder; });
}

void DocumentQueue::letGo(Hold& hold)
{
    if (!hold.holding) return;
    hold.holding = false;
    const auto busy =
        std::find_if(m_busy.begin(), m_busy.end(),
                     [&](const std::pair<std::string, std::size_t>& b) { return b.first == hold.folder; });
    if (busy != m_busy.end() && --busy->second == 0) m_busy.erase(busy);
}

bool DocumentQueue::pop(TreeDocument& document, Hold& hold)
{
    std::unique_lock<std::mutex> lock(m_lock);
    letGo(hold);
    ++m_waitingWorkers;
    m_ready.wait(lock, [this] { return m_closed || m_finished || m_size > 0; });
    --m_waitingWorkers;
    if (m_closed || m_size == 0) return false;
    // The first folder nobody writes into, else the first of all.
    auto run = std::find_if(m_runs.begin(), m_runs.end(), [this](const Run& r) { return !isBusy(r.folder); });
    if (run == m_runs.end()) run = m_runs.begin();
    document = std::move(run->documents.front());
    run->documents.pop_front();
    --m_size;
    hold.folder = run->folder;
    hold.holding = true;
    const auto busy =
        std::find_if(m_busy.begin(), m_busy.end(),
                     [&](const std::pair<std::string, std::size_t>& b) { return b.first == hold.folder; });
    if (busy != m_busy.end()) ++busy->second;
    else m_busy.emplace_back(hold.folder, 1);
    if (run->documents.empty()) m_runs.erase(run);
    if (m_walkWaits && m_size <= m_capacity / 2) m_room.notify_one();
    return true;
}

void DocumentQueue::finish()
{
    const std::lock_guard<std::mutex> lock(m_lock);
    m_finished = true;
    m_ready.notify_all();
}

void DocumentQueue::close()
{
    const std::lock_guard<std::mutex> lock(m_lock);
    m_closed = true;
    m_ready.notify_all();
    m_room.notify_all();
}

bool DocumentQueue::drained() const
{
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_finished && m_size == 0;
}
