#pragma once

#include "dsp/SignalProcessingToolbox.h"

#include <QObject>

// What the interface needs to know of levels (QML singleton "SoundLevel" of EngineAPI): the floor
// below which a level is no sound, so that the pages show a dash and the idle colour for it while
// the record files keep the engine's numbers.
class QMLSoundLevel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double floor READ floor CONSTANT)

public:
    using QObject::QObject;

    // SignalProcessingToolbox::soundFloorDb, in dB.
    double floor() const { return SignalProcessingToolbox::soundFloorDb; }
};
