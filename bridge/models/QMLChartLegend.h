#pragma once

#include <QObject>

// What the interface needs of a chart's legend that QML cannot reach (QML singleton "ChartLegend"
// of EngineAPI): a line drawn in stretches, one series each, keeps a single entry in the legend.
class QMLChartLegend : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Takes the legend entries of the chart series p_series away (a series not in a chart, or not
    // a chart series at all, is left alone).
    Q_INVOKABLE void hideSeries(QObject* p_series) const;
};
