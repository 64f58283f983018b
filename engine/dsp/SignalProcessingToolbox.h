#pragma once

#include "FrequencyBand.h"

#include <QMap>
#include <QPair>
#include <QVector>

// Shared decibel arithmetic and band tables. No state; safe to call from any thread.
//
// A range (from, to) is the inclusive index range [from, to]; from = -1 means the first index and
// to = -1 the last. Degenerate input gives IEEE results (NaN, -inf) rather than errors.
namespace SignalProcessingToolbox {

// Bands are indexed relative to 1 kHz (index 0); the engine uses octave bands -5..4.
extern const QMap<int, double> octaveNominalFrequencies;      // -5..4: 31.5 Hz .. 16 kHz
extern const QMap<int, double> thirdOctaveNominalFrequencies; // -16..13: 25 Hz .. 20 kHz

// 20*log10(20 uPa): the reference sound pressure in dB re 1 Pa.
extern const double referencePressureDb;
// 10*log10(0.5): the mean square of a full-scale sine in dB.
extern const double halfPowerDb;

// The lowest level in dB (SPL, corrected or not) that sound gives. Below it a level is what the
// filters make of digital silence (a muted input, a pulled cable, a source that delivers zeros):
// the broadband levels of silence are -inf, but the band filters add a tiny alternating guard
// value (1e-8, at the Nyquist frequency) against subnormal numbers, so band levels, and the levels
// summed from them once a calibration's corrections are in force, stay finite.
//
// Measured through the filter bank on digital silence (zeros, as the test daemon's microphone
// delivers with nothing played), with device offsets of 103 and 117 dB (sensitivities of -6 and
// -20 dBFS), the sum of the bands of a second is at most:
// - 48000 Hz: -102 and -88 dB in the first second after a reset (the guard starting up), then
//   below -167 dB, down to -348 and -334 dB (what a muted input reads with a calibration in force);
// - 96000 Hz: -115 and -101 dB, then below -173 dB;
// - 44100 Hz: -57 and -43 dB in every second, for the 16 kHz band reaches past the Nyquist
//   frequency and holds the guard itself (-160 dB re full scale).
// A microphone's response raises a band by a few decibels (-37 dB at 44100 Hz with a maker's
// response that is 6 dB down at 16 kHz). A quiet room, pink noise of 20 dB SPL captured in 16
// bits, reads 16 to 18 dB(A) at every rate and offset (30 dB SPL: 26 dB(A)). The floor lies
// half-way between the loudest silence (-37 dB) and the quietest room (16 dB): corrections of up
// to 20 dB either way, more than any room needs, leave each on its side.
constexpr double soundFloorDb = -10.0;
// Whether a level in dB can come from sound: a finite number at or above soundFloorDb.
bool isSoundLevel(double p_level);

// Bands first..last of fraction b (1 = octaves, 3 = third octaves); empty when first > last.
QVector<FrequencyBand> octaveBands(int p_fraction, int p_first, int p_last);

double sumOfSquares(QVector<double> p_values, int p_from = -1, int p_to = -1);
double meanSquare(QVector<double> p_values, int p_from = -1, int p_to = -1);

// 10*log10(sum of 10^(L/10)); -inf for an empty range.
double energeticSum(QVector<double> p_levels, int p_from = -1, int p_to = -1);
// 10*log10(mean of 10^(L/10)); NaN for an empty range.
double energeticMean(QVector<double> p_levels, int p_from = -1, int p_to = -1);
// Per band of the first spectrum, the energetic mean of spectra from..to over those that hold the
// band (every one, when all are as long as the first); a band none of them holds is NaN.
QVector<double> energeticMeanSpectrum(QVector<QVector<double>> p_spectra, int p_from = -1, int p_to = -1);

// y at each x (both ascending), linear between points and clamped to the end values.
QVector<double> interpolate(QVector<QPair<double, double>> p_points, QVector<double> p_xs);

} // namespace SignalProcessingToolbox
