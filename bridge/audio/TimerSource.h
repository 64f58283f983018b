#pragma once

#include <QObject>

#include <functional>

// A timer that fires once after a delay. The concert window arms two of them, hours ahead; they
// come from TimerSource so that tests can replace them by timers that follow a test clock.
class SingleShotTimer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Fires timeout once, p_delayMs from now (at the next pass of the event loop when the delay is 0
    // or less). Arming again replaces the earlier arming.
    virtual void start(qint64 p_delayMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void timeout();
};

// Where the bridge gets its single-shot timers: QTimer-based ones, or whatever a test installs.
// Together with the engine's clocks (engine/time: Clock for the local time, MonotonicClock for
// durations) this is the bridge's time seam.
namespace TimerSource {

using Factory = std::function<SingleShotTimer*(QObject* p_parent)>;

// A new timer, child of p_parent, from the installed factory.
SingleShotTimer* create(QObject* p_parent);

// Replaces the factory for timers created from now on (tests); an empty one restores QTimer.
void setFactory(Factory p_factory);

} // namespace TimerSource
