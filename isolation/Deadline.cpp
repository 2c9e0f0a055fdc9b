#include "isolation/Deadline.h"

void DDeadline::set(ULONGLONG at)
{
    m_at = at;
    m_lastRead = GetTickCount64();
    m_asksUntilRead = 0;
    m_asksPerRead = 1;
}

void DDeadline::bringForward()
{
    if (m_at == none) return;
    const ULONGLONG now = GetTickCount64();
    if (now < m_at) m_at = now;
    m_asksUntilRead = 0;
}

bool DDeadline::readClock()
{
    if (m_at == none) {
        m_asksUntilRead = mostAsksPerRead;
        return false;
    }
    const ULONGLONG now = GetTickCount64();
    // Asks within one tick: the calls between are quick, fewer reads do.
    // A tick or more: every ask reads again.
    if (now == m_lastRead) {
        if (m_asksPerRead < mostAsksPerRead) m_asksPerRead *= 2;
    } else {
        m_asksPerRead = 1;
    }
    m_lastRead = now;
    m_asksUntilRead = m_asksPerRead;
    return now >= m_at;
}
