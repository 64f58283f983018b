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
        // The A- and C-weighted corrections of a band differ by more than weightingDifferenceBoundDb.
        WeightingsDisagree,
        // The results could not be written to the calibration file (set by the level module).
        NotSaved,
        // The input clipped during the room step, or the console step (set by the level module):
        // its levels read low, by as much as the clipping cut off.
        RoomClipped,
        ConsoleClipped
    };

    static constexpr int octaveBandCount = 10;
    static constexpr double largestBandCorrectionDb = 40.0;

    Fault fault = None;
    // With BandWithoutSignal: the first such band (0 = 31.5 Hz .. 9 = 16 kHz) and its correction;
    // with WeightingsDisagree: the first such band and its A-weighted minus its C-weighted
    // correction.
    int band = -1;
    double correction = 0.0;

    // How far the A- and C-weighted corrections of band p_band (0 .. 9) may differ. Within one
    // octave band both corrections compare the same sound at two places; they differ only where
    // the band's sound changed its make-up between the steps, towards frequencies the two
    // weightings treat differently (A minus C falls steeply below 1 kHz). The bound is the range of
    // A minus C over the band widened by an octave on each side (an octave filter still lets a
    // strong tone there dominate a quiet band), plus weightingDifferenceMarginDb for the loudest
    // room seconds, which are chosen for each weighting separately. 125 Hz: 25.2 + 6 dB; 1 kHz:
    // 7.4 + 6 dB; 16 kHz: 0.1 + 6 dB. Measured on the test daemon with a 63 Hz tone over quiet
    // pink noise, the tone 6 dB down and the noise 6 dB up at the console: the two corrections of
    // a band agree within 1 dB at 31.5 Hz and 0.3 dB above it (four runs); the same run with the filters' start-up transient kept as a
    // room second gave +11.2 dB(A) against -8.5 dB(C) at 125 Hz (+20.5 against -16.3 at a venue).
    static double weightingDifferenceBoundDb(int p_band);
    static constexpr double weightingDifferenceMarginDb = 6.0;

    // The checks in this order: every vector complete, sound in the room step, sound in the
    // console step, every band correction of the three weightings within the bound, the A- and
    // C-weighted corrections of every band within weightingDifferenceBoundDb of each other.
    static CalibrationCheck of(const MusicCorrectionResults& p_results);

    bool passed() const { return fault == None; }
    // The nominal frequency in Hz of band (31.5 .. 16000), or 0 without a band.
    double bandFrequency() const;
    // The fault in plain English words, for the log.
    QString description() const;
};
