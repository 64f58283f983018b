#pragma once

#include <QVector>

// Whether the readings of a running 94 dB calibration are a calibrator's: the tone is steady, the
// input does not clip it, and the sensitivity it proposes is one a measurement microphone has
// (MicrophoneRanges). A calibrator switched off or taken away, a quiet room instead of one, or a
// source that stopped delivering gives readings that fail one of these, and a sensitivity stored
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
        // Steady, not clipped, within the range: the proposal may be applied.
        Steady
    };

    // A calibrator's level holds within a few tenths of a decibel (class 1: 0.1 to 0.2 dB); the
    // seconds in which it is put on, switched on or off, or taken away differ from their
    // neighbours by more.
    static constexpr int steadySeconds = 3;
    static constexpr double steadySpreadDb = 0.5;

    // One second: the sensitivity it proposes (not finite for digital silence) and whether the
    // input reached full scale in it.
    void add(double p_proposal, bool p_clipped);
    void clear();

    Verdict verdict() const;
    // The difference between the highest and the lowest proposal of the window (the last
    // steadySeconds seconds, or fewer); 0 without any, infinite when one is not finite.
    double spread() const;

private:
    struct Second
    {
        double proposal;
        bool clipped;
    };
    // The last steadySeconds seconds, oldest first.
    QVector<Second> m_window;
};
