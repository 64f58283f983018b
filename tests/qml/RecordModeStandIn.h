#pragma once

#include <QObject>

// Stands in for the registration of the measurement facade's record modes (EngineAPI's
// RecordMode) in the interface's tests until the facade is built: the same names and values.
class RecordModeStandIn : public QObject
{
    Q_OBJECT

public:
    enum RecordMode
    {
        Undefined = -1,
        Concert,
        Rehearsals,
        Automatic
    };
    Q_ENUM(RecordMode)
};
