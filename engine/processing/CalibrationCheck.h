#pragma once

#include "processing/MusicCorrectionResults.h"

#include <QString>

// Whether the outcome of a room and a console step may be stored and put in force. Both steps
// must have heard sound: a muted interface or a pulled cable gives levels the filters make of
// digital silence, far below any room, and a calibration made of them would shift every later
// measurement by a hundred decibels or more. And every band must have had signal in both steps:
// the same music measured at two places of one room differs by some decibels per octave band,
// never by forty; a larger difference means one of the steps had nothing in that band (a tone,
// music without bass), and its correction would be noise.
struct CalibrationCheck
{
    enum Fault
    {
        None,
        // One of the nine vectors does not hold one value per octave band (missing or damaged
        // data lines).
        IncompleteData,
        // The room step's, or the console step's, energetic total in some weighting is not a
        // sound level (see SignalProcessingToolbox::isSoundLevel).
        NoRoomSound,
        NoConsoleSound,
        // A band correction beyond largestBandCorrectionDb, or not a number.
        BandWithoutSignal,
        // The results could not be written to the calibration file (set by the level module).
        NotSaved
    };

    static constexpr int octaveBandCount = 10;
    static constexpr double largestBandCorrectionDb = 40.0;

    Fault fault = None;
    // With BandWithoutSignal: the first such band (0 = 31.5 Hz .. 9 = 16 kHz) and its correction.
    int band = -1;
    double correction = 0.0;

    // The checks in this order: every vector complete, sound in the room step, sound in the
    // console step, every band correction of the three weightings within the bound.
    static CalibrationCheck of(const MusicCorrectionResults& p_results);

    bool passed() const { return fault == None; }
    // The nominal frequency in Hz of band (31.5 .. 16000), or 0 without a band.
    double bandFrequency() const;
    // The fault in plain English words, for the log.
    QString description() const;
};
