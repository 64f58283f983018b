#pragma once

#include <QObject>

// Puts points into a real-time chart model from a QML test ("ChartFeed"), as the measurement
// facade does once a minute.
class ChartFeed : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // p_model: a QMLRealTimeModel; p_timeMs: milliseconds since the epoch.
    Q_INVOKABLE void addPoint(QObject* p_model, double p_timeMs, double p_slowLAeq, double p_slowLCeq,
                              double p_minuteLAeq, double p_minuteLCeq);
    // Nothing measured since the last point: the next one follows a gap.
    Q_INVOKABLE void addGap(QObject* p_model);
    Q_INVOKABLE void clear(QObject* p_model);
};
