#include "audio/ConcertWindow.h"

namespace {

ConcertWindow windowStartingOn(const QDate& p_day, const QTime& p_start, const QTime& p_end)
{
    ConcertWindow window;
    window.start = QDateTime(p_day, p_start);
    window.end = QDateTime(p_end > p_start ? p_day : p_day.addDays(1), p_end);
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
    for (const QDate& day : {today.addDays(-1), today}) {
        const ConcertWindow window = windowStartingOn(day, start, end);
        if (p_now < window.end)
            return window;
    }
    return windowStartingOn(today.addDays(1), start, end);
}
