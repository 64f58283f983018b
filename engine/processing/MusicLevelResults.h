#pragma once

#include "dsp/FrequencyBand.h"

#include <QDateTime>
#include <QMetaType>
#include <QVector>

#include <optional>

// One second of a measurement: the second's uncorrected broadband levels and the equivalent levels
// of the corrected seconds over the fast, one-minute and slow windows. Levels in dB SPL.
struct MusicLevelResults
{
    QDateTime timestamp;   // time stamp of the processed second
    qint64 positionMs = 0; // position of the second
    // The seconds the windows have taken since the measurement began, this one included: how long
    // the measurement behind the slow level has run, the time without results (a lost microphone)
    // left out. The slow level is that of a whole window only once it exceeds the window.
    int measuredSeconds = 0;
    // When its sound was captured (MonotonicClock), however late it was measured; none when unknown.
    std::optional<qint64> capturedMs;
    double origLAeq = 0.0; // A-weighted level of the second, without correction
    double origLCeq = 0.0; // C-weighted level of the second, without correction
    double fastLAeq = 0.0; // energetic mean of the corrected dBA over the fast window
    double slowLAeq = 0.0; // ... over the slow window
    double fastLCeq = 0.0; // the same for dBC
    double slowLCeq = 0.0;
    double minuteLeq = 0.0; // corrected dB, dBA and dBC over the one-minute window
    double minuteLAeq = 0.0;
    double minuteLCeq = 0.0;
    QVector<FrequencyBand> bands;   // bands of the second
    QVector<double> minuteSpectrum; // per band, energetic mean of the uncorrected spectra of the minute
};

Q_DECLARE_METATYPE(MusicLevelResults)
