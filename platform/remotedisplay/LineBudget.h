#pragma once

#include <QtGlobal>

// How many lines of a talkative source reach the log: at most p_lines in each window of
// p_windowMs, the window opening with the first line after the last one ended. The lines beyond
// are counted, so that the log can say how many it did not get. Anyone on the network can make a
// web server write lines (one connection, one line); without a bound they would push the program's
// own history out of the rotated log files.
class LineBudget
{
public:
    LineBudget(int p_lines, qint64 p_windowMs);

    // Whether a line that comes at p_nowMs (a monotonic time in ms, never going back) goes to the
    // log.
    bool admit(qint64 p_nowMs);
    // The lines refused in windows that have ended by p_nowMs, reported once; 0 when none.
    int takeRefused(qint64 p_nowMs);
    // Every line refused and not yet reported, whether its window has ended or not.
    int takeAllRefused();

    // When the open window ends (on the clock of admit()); -1 when no window is open.
    qint64 windowEndMs() const { return m_windowOpen ? m_windowStart + m_windowMs : -1; }

    int lines() const { return m_lines; }
    qint64 windowMs() const { return m_windowMs; }

private:
    void closeWindowIfEnded(qint64 p_nowMs);

    int m_lines;
    qint64 m_windowMs;
    qint64 m_windowStart = 0;
    bool m_windowOpen = false;
    int m_admitted = 0;
    // Refused in the open window, and in windows that have ended.
    int m_refused = 0;
    int m_refusedEarlier = 0;
};
