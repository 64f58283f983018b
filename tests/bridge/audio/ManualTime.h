#pragma once

#include "audio/TimerSource.h"
#include "time/Clock.h"
#include "time/MonotonicClock.h"

#include <QDateTime>
#include <QList>
#include <QPointer>

#include <algorithm>

// The bridge's time seam driven by the test: the local wall clock and the monotonic clock move
// together only when the test advances them, and the single-shot timers made meanwhile fire when
// the advance passes their time, each at its own moment, in order. Installed for its lifetime;
// build it before the facade, whose timers it has to make.
class ManualTime
{
public:
    explicit ManualTime(const QDateTime& p_start)
    {
        origin() = p_start;
        elapsedMs() = 0;
        timers().clear();
        Clock::setNowFunction(&wallNow);
        MonotonicClock::setNowFunction(&monotonicNow);
        TimerSource::setFactory([](QObject* p_parent) {
            auto* timer = new Timer(p_parent);
            timers().append(timer);
            return timer;
        });
    }
    ~ManualTime()
    {
        TimerSource::setFactory(nullptr);
        MonotonicClock::setNowFunction(nullptr);
        Clock::setNowFunction(nullptr);
    }
    ManualTime(const ManualTime&) = delete;
    ManualTime& operator=(const ManualTime&) = delete;

    static QDateTime now() { return wallNow(); }

    void advanceMs(qint64 p_ms)
    {
        const qint64 target = elapsedMs() + p_ms;
        for (;;) {
            Timer* next = nullptr;
            for (const QPointer<Timer>& timer : timers()) {
                if (timer && timer->active && timer->deadline <= target &&
                    (!next || timer->deadline < next->deadline))
                    next = timer;
            }
            if (!next)
                break;
            elapsedMs() = std::max(elapsedMs(), next->deadline);
            next->active = false;
            emit next->timeout();
        }
        elapsedMs() = target;
    }
    void advanceTo(const QDateTime& p_time) { advanceMs(now().msecsTo(p_time)); }

    // The wall clock set by p_ms (a technician, the network): the monotonic clock and the timers
    // do not move.
    void stepWallClockMs(qint64 p_ms) { origin() = origin().addMSecs(p_ms); }

private:
    class Timer : public SingleShotTimer
    {
    public:
        using SingleShotTimer::SingleShotTimer;
        void start(qint64 p_delayMs) override
        {
            deadline = elapsedMs() + std::max<qint64>(0, p_delayMs);
            active = true;
        }
        void stop() override { active = false; }
        bool isActive() const override { return active; }

        qint64 deadline = 0;
        bool active = false;
    };

    static QDateTime& origin()
    {
        static QDateTime time;
        return time;
    }
    static qint64& elapsedMs()
    {
        static qint64 ms = 0;
        return ms;
    }
    static QList<QPointer<Timer>>& timers()
    {
        static QList<QPointer<Timer>> list;
        return list;
    }
    static QDateTime wallNow() { return origin().addMSecs(elapsedMs()); }
    static qint64 monotonicNow() { return elapsedMs(); }
};
