/*
 * Feeds the base table with room measures indexed by position: x is pointCount() plus the offset
 * within the batch, so the indices continue across calls until clear empties the points.
 */
#include "models/QMLCorrectionModel.h"

#include <algorithm>

namespace {
enum Field
{
    LAeq,
    LCeq
};
} // namespace

QMLCorrectionModel::QMLCorrectionModel(QObject* p_parent) : ChartTableModel({xColumn, LAeq, LCeq}, p_parent)
{
}

void QMLCorrectionModel::addMeasures(const QVector<double>& p_lAeqs, const QVector<double>& p_lCeqs)
{
    // With a count of 0 an empty batch is appended, which still emits xMaxChanged.
    const int count = std::min(p_lAeqs.size(), p_lCeqs.size());
    QVector<Point> points(count);
    for (int i = 0; i < count; ++i) {
        points[i].x = pointCount() + i;
        points[i].values[LAeq] = p_lAeqs.at(i);
        points[i].values[LCeq] = p_lCeqs.at(i);
    }
    append(points);
}

QVariant QMLCorrectionModel::xData(qint64 p_x) const
{
    return int(p_x);
}

int QMLCorrectionModel::xProperty(qint64 p_x) const
{
    return int(p_x);
}
