/*
 * Builds one point per call from a time in milliseconds and four levels, each stored at its Field
 * index, which the constructor's column list maps onto columns 1, 2, 5 and 6.
 */
#include "models/QMLRealTimeModel.h"

#include <limits>

namespace {
enum Field
{
    MinuteLAeq,
    MinuteLCeq,
    SlowLAeq,
    SlowLCeq
};
} // namespace

QMLRealTimeModel::QMLRealTimeModel(QObject* p_parent)
    : ChartTableModel({xColumn, SlowLAeq, SlowLCeq, noValue, noValue, MinuteLAeq, MinuteLCeq}, p_parent)
{
}

void QMLRealTimeModel::addPoint(qint64 p_timeMs, double p_slowLAeq, double p_slowLCeq, double p_minuteLAeq,
                                double p_minuteLCeq)
{
    Point point;
    point.x = p_timeMs;
    point.values[MinuteLAeq] = p_minuteLAeq;
    point.values[MinuteLCeq] = p_minuteLCeq;
    point.values[SlowLAeq] = p_slowLAeq;
    point.values[SlowLCeq] = p_slowLCeq;
    append({point});
}

QVariant QMLRealTimeModel::xData(qint64 p_x) const
{
    return p_x;
}

int QMLRealTimeModel::xProperty(qint64 p_x) const
{
    // The division truncates toward zero before the clamp to the int range: 90 500 ms gives 90 s,
    // and -1 500 ms gives -1 s.
    return int(qBound<qint64>(std::numeric_limits<int>::min(), p_x / 1000, std::numeric_limits<int>::max()));
}
