#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

// The time window of a concert recording, set as a start and an end time of day ("hh:mm" or
// "hh:mm:ss"). An end at or before the start lies on the next day, so 22:00 to 01:00 is a
// three-hour window across midnight.
struct ConcertWindow
{
    QDateTime start;
    QDateTime end;

    bool contains(const QDateTime& p_time) const { return start <= p_time && p_time < end; }

    // The window that concerns p_now: the one p_now lies in (yesterday's when it crosses midnight
    // and has not ended yet, or today's), else today's when it is still to come, else tomorrow's.
    // Nothing when a time does not parse or both are equal: such a window never records.
    static std::optional<ConcertWindow> at(const QDateTime& p_now, const QString& p_startTime,
                                           const QString& p_endTime);
};
