#pragma once

#include <QVector>

// Whether the readings of a running 94 dB calibration are a calibrator's: the tone is steady, the
// input does not clip it, the sensitivity it proposes is one a measurement microphone has
// (MicrophoneRanges), and the sound is a 1 kHz tone (nearly all its energy in the 1 kHz octave
// band). A calibrator switched off or taken away, a room instead of one (quiet, or with music), or
// a source that stopped delivering gives readings that fail one of these, and a sensitivity stored
// from them would be off by anything from a few to tens of decibels.
//
// The owner adds the proposal of every one-second result and clears the reading when the input
// stops delivering, is stopped or changes.
class CalibrationReading
{
public:
    enum class Verdict
    {
        // No result since the start, or none for a while (the source stopped delivering).
        NoReading,
        // The last second was digital silence: nothing reaches the input.
        Silence,
        // A second of the steady window reached full scale.
        Clipped,
        // Fewer seconds than the steady window.
        Settling,
        // The window's readings spread over more than steadySpreadDb.
        Unsteady,
        // Steady, but the proposal is no microphone's sensitivity.
        OutOfRange,
        // Steady and within the range, but a second of the window is not a 1 kHz tone: less than
        // smallestToneShare of its energy lies in the 1 kHz octave band.
        NotTone,
        // Steady, not clipped, within the range: the proposal may be applied.
        Steady
    };

    // A calibrator's level holds within a few tenths of a decibel (class 1: 0.1 to 0.2 dB); the
    // seconds in which it is put on, switched on or off, or taken away differ from their
    // neighbours by more.
    static constexpr int steadySeconds = 3;
    static constexpr double steadySpreadDb = 0.5;

    // A calibrator's 1 kHz tone puts all but a trace of its energy into the 1 kHz octave band.
    // Measured through the test daemon at 44.1, 48 and 96 kHz: a sine 99.98 % or more (from -4 to
    // -63 dBFS, also 2 % off 1 kHz), over pink noise 20 dB below it 99 %, 10 dB below 91 %; pink
    // noise 7 to 9 %, music 8 to 75 % (a chord within the octave over noise), speech 8 to 31 %.
    // Below this share the sound outside the band alone lifts the reading by more than 0.2 dB.
    static constexpr double smallestToneShare = 0.95;

    // One second: the sensitivity it proposes (not finite for digital silence), whether the input
    // reached full scale in it, and the share of its energy in the 1 kHz octave band (0 to 1).
    void add(double p_proposal, bool p_clipped, double p_toneShare);
    void clear();

    Verdict verdict() const;
    // The difference between the highest and the lowest proposal of the window (the last
    // steadySeconds seconds, or fewer); 0 without any, infinite when one is not finite.
    double spread() const;
    // The smallest share of the window's seconds in the 1 kHz octave band; 1 without any, not a
    // number when one is not a number.
    double toneShare() const;

private:
    struct Second
    {
        double proposal;
        bool clipped;
        double toneShare;
    };
    // The last steadySeconds seconds, oldest first.
    QVector<Second> m_window;
};
