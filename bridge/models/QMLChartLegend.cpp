/*
 * Hides every legend marker that the series' chart holds for the series, once the object is found
 * to be a chart series placed in a chart.
 */
#include "models/QMLChartLegend.h"

#include <QtCharts/QAbstractSeries>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>

void QMLChartLegend::hideSeries(QObject* p_series) const
{
    auto* series = qobject_cast<QtCharts::QAbstractSeries*>(p_series);
    if (!series || !series->chart())
        return;
    for (QtCharts::QLegendMarker* marker : series->chart()->legend()->markers(series))
        marker->setVisible(false);
}
