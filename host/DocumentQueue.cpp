#include "host/DocumentQueue.h"

bool DocumentQueue::push(TreeDocument&& document)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_closed && m_documents.size() >= m_capacity) {
        m_walkWaits = true;
        m_room.wait(lock, [this] { return m_closed || m_documents.size() <= m_capacity / 2; });
        m_walkWaits = false;
    }
    if (m_closed) return false;
    m_documents.push_back(std::move(document));
    if (m_waitingWorkers > 0) m_ready.notify_one();
    return true;
}

bool DocumentQueue::pop(TreeDocument& document)
{
    std::unique_lock<std::mutex> lock(m_lock);
    ++m_waitingWorkers;
    m_ready.wait(lock, [this] { return m_closed || m_finished || !m_documents.empty(); });
    --m_waitingWorkers;
    if (m_closed || m_documents.empty()) return false;
    document = std::move(m_documents.front());
    m_documents.pop_front();
    if (m_walkWaits && m_documents.size() <= m_capacity / 2) m_room.notify_one();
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
    return m_finished && m_documents.empty();
}
