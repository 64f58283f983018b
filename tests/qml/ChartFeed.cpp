/*
 * Forwards calls from QML tests to a QMLRealTimeModel that arrives as a plain QObject. Each method
 * casts the object first and stops the whole test process with qFatal when it is not such a model.
 */
#include "ChartFeed.h"

#include "models/QMLRealTimeModel.h"

#include <QtGlobal>

void ChartFeed::addPoint(QObject* p_model, double p_timeMs, double p_slowLAeq, double p_slowLCeq,
                         double p_minuteLAeq, double p_minuteLCeq)
{
    auto* model = qobject_cast<QMLRealTimeModel*>(p_model);
    if (!model)
        qFatal("ChartFeed: no real-time model");
    // The double from QML is truncated to whole milliseconds, so 1500.7 becomes 1500.
    model->addPoint(qint64(p_timeMs), p_slowLAeq, p_slowLCeq, p_minuteLAeq, p_minuteLCeq);
}

void ChartFeed::addGap(QObject* p_model)
{
    auto* model = qobject_cast<QMLRealTimeModel*>(p_model);
    if (!model)
        qFatal("ChartFeed: no real-time model");
    model->addGap();
}

void ChartFeed::clear(QObject* p_model)
{
    auto* model = qobject_cast<QMLRealTimeModel*>(p_model);
    if (!model)
        qFatal("ChartFeed: no real-time model");
    model->clear();
}
