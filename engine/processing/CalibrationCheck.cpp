/*
 * Validates a room-and-console music correction in a fixed order and returns only the first fault
 * found, with the band and value that caused it, or a passing check. The per-band bound on the A-
 * against C-weighted difference comes from the A minus C curve computed from the weightings' pole
 * terms. description turns each fault into a log sentence.
 */
#include "CalibrationCheck.h"

#include "dsp/SignalProcessingToolbox.h"

#include <cmath>
#include <initializer_list>

using SignalProcessingToolbox::isSoundLevel;

namespace {

// Band 0 of the spectra is octave band -5 of the toolbox (31.5 Hz).
constexpr int firstOctaveBand = -5;

// Band stays -1 and correction 0, the values that bandFrequency and description read for faults
// without a band.
CalibrationCheck withFault(CalibrationCheck::Fault p_fault)
{
    CalibrationCheck check;
    check.fault = p_fault;
    return check;
}

// A-weighting minus C-weighting at p_frequency in Hz, from their poles (the weightings' constant
// terms are left out: only differences between frequencies are used).
double aMinusC(double p_frequency)
{
    const double f2 = p_frequency * p_frequency;
    // Example: at 1000 Hz the ratio is about 0.80, giving about -1.9 dB. Far above 738 Hz the
    // ratio tends to 1 and the value to 0.
    return 20.0 * std::log10(f2 / std::sqrt((f2 + 107.7 * 107.7) * (f2 + 737.9 * 737.9)));
}

bool allSound(std::initializer_list<double> p_totals)
{
    for (double total : p_totals) {
        if (!isSoundLevel(total))
            return false;
    }
    return true;
}

} // namespace

CalibrationCheck CalibrationCheck::of(const MusicCorrectionResults& p_results)
{
    // Copied because computeTotals changes the results, and the totals read below exist only after
    // it.
    MusicCorrectionResults results = p_results;
    results.computeTotals();

    const std::initializer_list<const QVector<double>*> corrections{
        &results.dBCorrection, &results.dBACorrection, &results.dBCCorrection};
    for (const QVector<double>* vector :
         {&results.dBMaxRoom, &results.dBAMaxRoom, &results.dBCMaxRoom, &results.dBMaxConsole,
          &results.dBAMaxConsole, &results.dBCMaxConsole, &results.dBCorrection, &results.dBACorrection,
          &results.dBCCorrection}) {
        // Checked before the band loops, whose at() calls rely on exactly octaveBandCount values.
        if (vector->size() != octaveBandCount)
            return withFault(IncompleteData);
    }
    if (!allSound({results.dBMaxRoomTotal, results.dBAMaxRoomTotal, results.dBCMaxRoomTotal}))
        return withFault(NoRoomSound);
    if (!allSound({results.dBMaxConsoleTotal, results.dBAMaxConsoleTotal, results.dBCMaxConsoleTotal}))
        return withFault(NoConsoleSound);
    // Bands outer and weightings inner: the reported band is the lowest failing one, and within it
    // the first of unweighted, A and C.
    for (int b = 0; b < octaveBandCount; ++b) {
        for (const QVector<double>* vector : corrections) {
            const double correction = vector->at(b);
            // Not a number fails the comparison as well.
            if (!(std::abs(correction) <= largestBandCorrectionDb)) {
                CalibrationCheck check = withFault(BandWithoutSignal);
                check.band = b;
                check.correction = correction;
                return check;
            }
        }
    }
    for (int b = 0; b < octaveBandCount; ++b) {
        const double difference = results.dBACorrection.at(b) - results.dBCCorrection.at(b);
        if (!(std::abs(difference) <= weightingDifferenceBoundDb(b))) {
            CalibrationCheck check = withFault(WeightingsDisagree);
            check.band = b;
            check.correction = difference;
            return check;
        }
    }
    return CalibrationCheck();
}

double CalibrationCheck::weightingDifferenceBoundDb(int p_band)
{
    // The centre is 1000 Hz times 2 to the power band - 5. Example: band 2 gives 125 Hz, and the
    // widened range runs from about 44 Hz to 354 Hz.
    const double centre = std::pow(10.0, 3.0) * std::pow(2.0, p_band + firstOctaveBand);
    // A minus C rises with the frequency: its range over the band widened by an octave each side.
    const double lowest = centre / std::sqrt(2.0) / 2.0;
    const double highest = centre * std::sqrt(2.0) * 2.0;
    return aMinusC(highest) - aMinusC(lowest) + weightingDifferenceMarginDb;
}

double CalibrationCheck::bandFrequency() const
{
    // Band is shifted back into the toolbox's numbering, and the 0.0 default covers a key it
    // lacks.
    return SignalProcessingToolbox::octaveNominalFrequencies.value(band + firstOctaveBand, 0.0);
}

QString CalibrationCheck::description() const
{
    switch (fault) {
    case None:
        return QStringLiteral("none");
    case IncompleteData:
        return QStringLiteral("the room or console data do not hold every octave band");
    case NoRoomSound:
        return QStringLiteral("no sound in the room step");
    case NoConsoleSound:
        return QStringLiteral("no sound in the console step");
    case BandWithoutSignal:
        // Correction is filled in first, with one decimal, then the frequency. The
        // WeightingsDisagree text takes them in the other order.
        return QStringLiteral("a correction of %1 dB in the %2 Hz band: one of the steps had no signal there")
            .arg(correction, 0, 'f', 1)
            .arg(bandFrequency());
    case WeightingsDisagree:
        return QStringLiteral(
                   "the A- and C-weighted corrections of the %1 Hz band differ by %2 dB, more than "
                   "the weightings explain")
            .arg(bandFrequency())
            .arg(correction, 0, 'f', 1);
    case NotSaved:
        return QStringLiteral("the results could not be written to the calibration file");
    case RoomClipped:
        return QStringLiteral("the input clipped during the room step");
    case ConsoleClipped:
        return QStringLiteral("the input clipped during the console step");
    }
    // Reached only for a value outside the enumerators.
    return QString();
}
