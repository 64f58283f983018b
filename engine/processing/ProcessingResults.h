#pragma once

#include "dsp/FrequencyBand.h"

#include <QDateTime>
#include <QMetaType>
#include <QVector>

#include <optional>

// The per-second result of a processing module. It crosses from the module's worker thread to the
// GUI thread through queued signals, so it is a plain value type registered as a meta-type.
struct ProcessingResults
{
    QDateTime timestamp;          // local time at which the sound that completed the block was captured
    qint64 positionMs = 0;        // milliseconds of audio received by the module since its last start
    double dBFS = 0.0;            // 10*log10 of the mean square of the raw block
    double leq = 0.0;             // dBFS + the input's decibel offset: unweighted dB SPL
    double lAeq = 0.0;            // A-weighted dB SPL
    double lCeq = 0.0;            // C-weighted dB SPL
    bool clipped = false;         // a sample of the block reached full scale (calibration module)
    QVector<FrequencyBand> bands; // bands of the spectra
    QVector<double> spectrum;     // unweighted band levels, dB SPL
    QVector<double> spectrumA;    // band levels of the A-weighted block
    QVector<double> spectrumC;    // band levels of the C-weighted block
    // The same moment on the engine's monotonic clock (MonotonicClock), however late the block was
    // processed; none for results not made from an input's blocks.
    std::optional<qint64> capturedMs;
};

Q_DECLARE_METATYPE(ProcessingResults)

// Registers ProcessingResults, the sample block type "QVector<double>" and the level module's
// MusicLevelResults and MusicCorrectionResults with the meta-type system; safe to call more than once.
void registerProcessingMetaTypes();
