/*
 * Counts lines against a window that opens with the first line after the previous one ended.
 * admit() and takeRefused() both close an ended window first, moving its refused count into
 * m_refusedEarlier for the next report.
 */
#include "LineBudget.h"

LineBudget::LineBudget(int p_lines, qint64 p_windowMs) : m_lines(p_lines), m_windowMs(p_windowMs) {}

void LineBudget::closeWindowIfEnded(qint64 p_nowMs)
{
    // Example: with a 600000 ms window opened at 1000, a call at 600999 keeps it open and one at
    // 601000 closes it.
    if (!m_windowOpen || p_nowMs - m_windowStart < m_windowMs)
        return;
    m_windowOpen = false;
    m_refusedEarlier += m_refused;
    m_refused = 0;
    m_admitted = 0;
}

bool LineBudget::admit(qint64 p_nowMs)
{
    closeWindowIfEnded(p_nowMs);
    if (!m_windowOpen) {
        m_windowOpen = true;
        m_windowStart = p_nowMs;
    }
    if (m_admitted < m_lines) {
        ++m_admitted;
        return true;
    }
    ++m_refused;
    return false;
}

int LineBudget::takeRefused(qint64 p_nowMs)
{
    closeWindowIfEnded(p_nowMs);
    const int refused = m_refusedEarlier;
    m_refusedEarlier = 0;
    return refused;
}

int LineBudget::takeAllRefused()
{
    const int refused = m_refusedEarlier + m_refused;
    m_refusedEarlier = 0;
    m_refused = 0;
    return refused;
}
