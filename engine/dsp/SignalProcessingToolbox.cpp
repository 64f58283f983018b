/*
 * Implements the band tables, decibel arithmetic and interpolation as free functions sharing only
 * read-only constants. Index ranges go through resolve, which turns -1 into the first or last
 * index and passes any other value on unchecked, so callers must keep them in bounds. Levels are
 * summed as powers 10^(L/10) and turned back into decibels with 10*log10.
 */
#include "SignalProcessingToolbox.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace SignalProcessingToolbox {

const QMap<int, double> octaveNominalFrequencies = {
    {-5, 31.5}, {-4, 63},  {-3, 125}, {-2, 250}, {-1, 500},
    {0, 1000},  {1, 2000}, {2, 4000}, {3, 8000}, {4, 16000},
};

const QMap<int, double> thirdOctaveNominalFrequencies = {
    {-16, 25}, {-15, 31.5}, {-14, 40},   {-13, 50},   {-12, 63},   {-11, 80},   {-10, 100}, {-9, 125},
    {-8, 160}, {-7, 200},   {-6, 250},   {-5, 315},   {-4, 400},   {-3, 500},   {-2, 630},  {-1, 800},
    {0, 1000}, {1, 1250},   {2, 1600},   {3, 2000},   {4, 2500},   {5, 3150},   {6, 4000},  {7, 5000},
    {8, 6300}, {9, 8000},   {10, 10000}, {11, 12500}, {12, 16000}, {13, 20000},
};

// 20*log10(2e-5) = 20*(0.30103 - 5), about -93.98 dB; halfPowerDb is about -3.01 dB.
const double referencePressureDb = 20.0 * std::log10(1e-5 + 1e-5);
const double halfPowerDb = 10.0 * std::log10(0.5);

bool isSoundLevel(double p_level)
{
    // Not a number fails the comparison as well.
    return std::isfinite(p_level) && p_level >= soundFloorDb;
}

namespace {

struct Range
{
    int from;
    int to;
    // Zero for an empty vector with both ends -1, which resolves to {0, -1}.
    int count() const { return to - from + 1; }
};

Range resolve(int p_size, int p_from, int p_to)
{
    return {p_from == -1 ? 0 : p_from, p_to == -1 ? p_size - 1 : p_to};
}

// Sum of 10^(L/10) over the range; 0 for an empty range.
double sumOfPowers(const QVector<double>& p_levels, Range p_range)
{
    double sum = 0.0;
    for (int k = p_range.from; k <= p_range.to; ++k)
        sum += std::pow(10.0, p_levels[k] / 10.0);
    return sum;
}

} // namespace

QVector<FrequencyBand> octaveBands(int p_fraction, int p_first, int p_last)
{
    const double b = p_fraction;
    // For octaves (b = 1) the factors are about 0.708 and 1.413, so band 0 runs from about 708 to
    // 1413 Hz; for thirds (b = 3) they are about 0.891 and 1.122.
    const double lowFactor = std::pow(10.0, -3.0 / (20.0 * b));
    const double highFactor = std::pow(10.0, 3.0 / (20.0 * b));
    const QMap<int, double>* nominals = p_fraction == 1   ? &octaveNominalFrequencies
                                        : p_fraction == 3 ? &thirdOctaveNominalFrequencies
                                                          : nullptr;
    QVector<FrequencyBand> bands;
    for (int i = p_first; i <= p_last; ++i) {
        FrequencyBand band;
        // Centres step by a factor of 10^(0.3/b) from 1000 Hz at index 0: octave index 1 gives
        // about 1995 Hz, and index -5 about 31.6 Hz.
        band.centre = std::pow(10.0, 3.0 * i / (10.0 * b) + 3.0);
        band.low = lowFactor * band.centre;
        band.high = highFactor * band.centre;
        // Indexes missing from the table, and fractions other than 1 and 3, get -1.
        band.nominal = nominals ? nominals->value(i, -1.0) : -1.0;
        bands.append(band);
    }
    return bands;
}

double sumOfSquares(QVector<double> p_values, int p_from, int p_to)
{
    const Range range = resolve(p_values.size(), p_from, p_to);
    const double* v = p_values.constData();
    double sum = 0.0;
    for (int k = range.from; k <= range.to; ++k)
        sum += v[k] * v[k];
    return sum;
}

double meanSquare(QVector<double> p_values, int p_from, int p_to)
{
    const Range range = resolve(p_values.size(), p_from, p_to);
    return sumOfSquares(p_values, range.from, range.to) / double(range.count());
}

double energeticSum(QVector<double> p_levels, int p_from, int p_to)
{
    const Range range = resolve(p_levels.size(), p_from, p_to);
    return 10.0 * std::log10(sumOfPowers(p_levels, range));
}

double energeticMean(QVector<double> p_levels, int p_from, int p_to)
{
    const Range range = resolve(p_levels.size(), p_from, p_to);
    // Levels of 90 and 80 dB give (1e9 + 1e8) / 2 = 5.5e8, about 87.40 dB, closer to the louder
    // level than the arithmetic mean of 85.
    return 10.0 * std::log10(sumOfPowers(p_levels, range) / double(range.count()));
}

QVector<double> energeticMeanSpectrum(QVector<QVector<double>> p_spectra, int p_from, int p_to)
{
    if (p_spectra.isEmpty())
        return {};
    const Range range = resolve(p_spectra.size(), p_from, p_to);
    // The band count comes from the first spectrum of the whole list, not of the range, and bands
    // past it in longer spectra are ignored.
    const int bandCount = p_spectra.first().size();
    QVector<double> result(bandCount, 0.0);
    // Spectra in the range that hold each band: all of them when every spectrum is complete.
    QVector<int> counts(bandCount, 0);
    for (int s = range.from; s <= range.to; ++s) {
        const QVector<double>& spectrum = p_spectra[s];
        const int bands = std::min(bandCount, spectrum.size());
        for (int j = 0; j < bands; ++j) {
            result[j] += std::pow(10.0, spectrum[j] / 10.0);
            ++counts[j];
        }
    }
    for (int j = 0; j < bandCount; ++j)
        result[j] = 10.0 * std::log10(result[j] / double(counts[j]));
    return result;
}

QVector<double> interpolate(QVector<QPair<double, double>> p_points, QVector<double> p_xs)
{
    QVector<double> result(p_xs.size(), 0.0);
    if (p_points.isEmpty())
        return result;
    const QPair<double, double>& first = p_points.first();
    const QPair<double, double>& last = p_points.last();
    // The search for the bracketing segment resumes where the previous x left it.
    int c = 1;
    for (int i = 0; i < p_xs.size(); ++i) {
        const double x = p_xs[i];
        if (x < first.first) {
            result[i] = first.second;
        } else if (x > last.first || p_points.size() == 1) {
            result[i] = last.second;
        } else {
            // The search only moves forward, so it relies on ascending xs. Because x is at most
            // the last point's x here, it stops on the first point at or above x.
            while (c < p_points.size() - 1 && x > p_points[c].first)
                ++c;
            const QPair<double, double>& a = p_points[c - 1];
            const QPair<double, double>& b = p_points[c];
            // Points (0, 0) and (10, 20) with x = 2.5 give 0 + 20 * 2.5 / 10 = 5. An x equal to
            // the first point's x lands here with c = 1 and returns that point's y.
            result[i] = a.second + (b.second - a.second) * (x - a.first) / (b.first - a.first);
        }
    }
    return result;
}

} // namespace SignalProcessingToolbox
