#include "audio/ConcertWindow.h"

#include <algorithm>

namespace {

constexpr qint64 msPerDay = 24 * 3600 * 1000;

// The time a local clock shows at an instant (milliseconds since the epoch), counted as if that
// clock time were UTC: clock times compare as these numbers do.
qint64 clockShownAt(qint64 p_instant)
{
    return p_instant + qint64(QDateTime::fromMSecsSinceEpoch(p_instant).offsetFromUtc()) * 1000;
}

// A time of a given day on the local clock, and the instants at which the clock shows it: none
// on the night the clocks go forward over it, two on the night they go back over it, else one.
// The candidates are the instants that would show it under the offset in force a day before and
// the one in force a day after; on a day without change both are the same instant.
struct ClockTime
{
    qint64 clock;
    qint64 earlier; // the candidate under the larger offset
    qint64 later;   // the candidate under the smaller offset

    explicit ClockTime(const QDate& p_day, const QTime& p_time)
    {
        clock = QDateTime(p_day, p_time, Qt::UTC).toMSecsSinceEpoch();
        const qint64 before = qint64(QDateTime::fromMSecsSinceEpoch(clock - msPerDay).offsetFromUtc()) * 1000;
        const qint64 after = qint64(QDateTime::fromMSecsSinceEpoch(clock + msPerDay).offsetFromUtc()) * 1000;
        earlier = clock - std::max(before, after);
        later = clock - std::min(before, after);
    }

    bool shownAt(qint64 p_instant) const { return clockShownAt(p_instant) == clock; }

    // Where the clock jumps over the time: the first instant at which it shows that time or a
    // later one. The clock shows an earlier time at `earlier` and a later one at `later`.
    qint64 jump() const
    {
        qint64 low = earlier; // shows an earlier time
        qint64 high = later;  // shows this time or a later one
        while (high - low > 1) {
            const qint64 middle = low + (high - low) / 2;
            if (clockShownAt(middle) < clock)
                low = middle;
            else
                high = middle;
        }
        return high;
    }

    // The first instant at which the clock shows this time: of two, the first; where the time
    // is skipped, the first instant after it.
    QDateTime first() const
    {
        if (shownAt(earlier))
            return QDateTime::fromMSecsSinceEpoch(earlier);
        if (shownAt(later))
            return QDateTime::fromMSecsSinceEpoch(later);
        return QDateTime::fromMSecsSinceEpoch(jump());
    }

    // The last instant at which the clock shows this time: of two, the second; where the time is
    // skipped, the first instant after it.
    QDateTime last() const
    {
        if (shownAt(later))
            return QDateTime::fromMSecsSinceEpoch(later);
        if (shownAt(earlier))
            return QDateTime::fromMSecsSinceEpoch(earlier);
        return QDateTime::fromMSecsSinceEpoch(jump());
    }
};

ConcertWindow windowStartingOn(const QDate& p_day, const QTime& p_start, const QTime& p_end)
{
    ConcertWindow window;
    window.start = ClockTime(p_day, p_start).first();
    window.end = ClockTime(p_end > p_start ? p_day : p_day.addDays(1), p_end).last();
    return window;
}

} // namespace

std::optional<ConcertWindow> ConcertWindow::at(const QDateTime& p_now, const QString& p_startTime,
                                               const QString& p_endTime)
{
    const QTime start = QTime::fromString(p_startTime.trimmed(), Qt::TextDate);
    const QTime end = QTime::fromString(p_endTime.trimmed(), Qt::TextDate);
    if (!start.isValid() || !end.isValid() || start == end)
        return std::nullopt;
    const QDate today = p_now.date();
    // A window that lies wholly in the hour skipped in spring has no instant that night.
    for (int day = -1; day <= 2; ++day) {
        const ConcertWindow window = windowStartingOn(today.addDays(day), start, end);
        if (window.start < window.end && p_now < window.end)
            return window;
    }
    return std::nullopt;
}
