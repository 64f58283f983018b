#pragma once

#include <QtGlobal>

// The engine's monotonic clock, for durations that must not jump with the wall clock (overrun
// durations, the record clock). Tests replace it to run minutes or days in no time.
namespace MonotonicClock {

using NowFunction = qint64 (*)();

// Milliseconds since an arbitrary fixed point, from the function set by setNowFunction or from the
// system's steady clock.
qint64 nowMs();

// Replaces the clock (tests); nullptr restores the system clock. Safe against concurrent nowMs().
void setNowFunction(NowFunction p_now);

} // namespace MonotonicClock

// A stopwatch on MonotonicClock, like QElapsedTimer: invalid until started, invalid again after
// invalidate().
class ElapsedClock
{
public:
    void start()
    {
        m_startMs = MonotonicClock::nowMs();
        m_valid = true;
    }
    void invalidate() { m_valid = false; }
    bool isValid() const { return m_valid; }
    // Milliseconds since start(); 0 while invalid.
    qint64 elapsed() const { return m_valid ? MonotonicClock::nowMs() - m_startMs : 0; }

private:
    qint64 m_startMs = 0;
    bool m_valid = false;
};
