#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

// The time window of a concert recording, set as a start and an end time of day ("hh:mm" or
// "hh:mm:ss"). An end at or before the start lies on the next day, so 22:00 to 01:00 is a
// three-hour window across midnight.
//
// The window holds every instant at which the local clock shows a time inside it. On the night
// the clocks go forward, a time of the skipped hour stands for the first instant after it (02:30
// is 03:00 summer time in Paris), and a window wholly inside that hour has no instant that night.
// On the night they go back, a time of the repeated hour starts a window at its first showing and
// ends one at its second: a concert is not cut off while the clock still shows a time inside its
// window, and nothing is left out of the hour that the clock shows twice.
struct ConcertWindow
{
    QDateTime start;
    QDateTime end;

    bool contains(const QDateTime& p_time) const { return start <= p_time && p_time < end; }

    // The window that concerns p_now: the one p_now lies in (yesterday's when it crosses midnight
    // and has not ended yet, or today's), else today's when it is still to come, else the next
    // night's that has an instant. Nothing when a time does not parse or both are equal: such a
    // window never records.
    static std::optional<ConcertWindow> at(const QDateTime& p_now, const QString& p_startTime,
                                           const QString& p_endTime);
};
