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
