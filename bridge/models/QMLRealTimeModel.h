#pragma once

#include "models/ChartTableModel.h"

// The long-term chart: one point per minute while the system measures (a concert, rehearsals, the
// automatic mode), with a gap where a minute or more was not measured. Columns: 0 the
// time of the point in milliseconds since the epoch, 1 the slow LAeq, 2 the slow LCeq, 3 and 4
// nothing, 5 the one-minute LAeq, 6 the one-minute LCeq.
//
// xMin and xMax give the times in whole seconds since the epoch, as far as an int holds them (the
// interface reads the times from column 0).
class QMLRealTimeModel : public ChartTableModel
{
    Q_OBJECT

public:
    explicit QMLRealTimeModel(QObject* p_parent = nullptr);

    void addPoint(qint64 p_timeMs, double p_slowLAeq, double p_slowLCeq, double p_minuteLAeq,
                  double p_minuteLCeq);
    // Nothing was measured since the last point: the next one begins a new stretch of the line.
    void addGap() { markGap(); }

protected:
    QVariant xData(qint64 p_x) const override;
    int xProperty(qint64 p_x) const override;
};
