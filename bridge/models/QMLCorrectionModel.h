#pragma once

#include "models/ChartTableModel.h"

// The room measures of the correction procedure for the correction page's chart: one point per
// second of room measuring, or every room measure of a loaded calibration at once. Columns: 0 the
// index of the point (its position since the last clear), 1 the LAeq, 2 the LCeq.
class QMLCorrectionModel : public ChartTableModel
{
    Q_OBJECT

public:
    explicit QMLCorrectionModel(QObject* p_parent = nullptr);

    // One point per position of the two vectors; a longer vector's extra values are ignored.
    void addMeasures(const QVector<double>& p_lAeqs, const QVector<double>& p_lCeqs);

protected:
    QVariant xData(qint64 p_x) const override;
    int xProperty(qint64 p_x) const override;
};
