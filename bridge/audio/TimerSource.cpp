/*
 * Hands out the bridge's single-shot timers. A function-local static factory, empty until a test
 * installs one, decides whether create builds the installed kind or a QTimer-backed one, and
 * setFactory changes the kind for timers made afterwards.
 */
#include "audio/TimerSource.h"

#include <QTimer>

#include <limits>

namespace {

class QtSingleShotTimer : public SingleShotTimer
{
public:
    explicit QtSingleShotTimer(QObject* p_parent) : SingleShotTimer(p_parent), m_timer(this)
    {
        m_timer.setSingleShot(true);
        // Armed hours ahead: a coarse timer could be off by a second.
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &SingleShotTimer::timeout);
    }

    void start(qint64 p_delayMs) override
    {
        // QTimer takes an int delay, so the delay is bounded to 0..INT_MAX ms (about 24.8 days). A
        // negative delay fires at the next pass of the event loop, and a longer one is cut to that
        // limit.
        const qint64 longest = std::numeric_limits<int>::max();
        m_timer.start(int(qBound<qint64>(0, p_delayMs, longest)));
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

TimerSource::Factory& factory()
{
    static TimerSource::Factory installed;
    return installed;
}

} // namespace

namespace TimerSource {

SingleShotTimer* create(QObject* p_parent)
{
    if (factory())
        return factory()(p_parent);
    return new QtSingleShotTimer(p_parent);
}

void setFactory(Factory p_factory)
{
    factory() = std::move(p_factory);
}

} // namespace TimerSource
