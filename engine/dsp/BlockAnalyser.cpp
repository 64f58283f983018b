/*
 * Computes one block's mean squares (broadband, A-weighted, C-weighted and every band of three
 * octave banks) by a fast path and by a plain reference path. The fast path weights the block into
 * two reused buffers and sums the three broadband squares in one pass. It then hands every band
 * filter of the three banks to one interleaved runner, which fills a flat array of sums that is
 * read back in the order it was filled. The plain path filters each signal and band separately and
 * allocates as it goes.
 */
#include "BlockAnalyser.h"

#include "SignalProcessingToolbox.h"
#include "SubnormalFlush.h"

namespace SignalProcessingToolbox {

namespace {

// Each value indexes the sources array in analyse, so this order must match {samples, A-weighted,
// C-weighted}.
enum Source
{
    Unweighted,
    AWeighted,
    CWeighted
};

// Sums of squares of the three broadband signals, each in sample order as sumOfSquares adds them;
// the three additions chains run side by side.
void sumsOfSquares(const double* p_x, const double* p_a, const double* p_c, int p_count, double& p_sumX,
                   double& p_sumA, double& p_sumC)
{
    double x = 0.0;
    double a = 0.0;
    double c = 0.0;
    for (int n = 0; n < p_count; ++n) {
        x += p_x[n] * p_x[n];
        a += p_a[n] * p_a[n];
        c += p_c[n] * p_c[n];
    }
    p_sumX = x;
    p_sumA = a;
    p_sumC = c;
}

QVector<double> bandMeanSquares(octaveFilterBank& p_bank, const QVector<double>& p_signal)
{
    QVector<double> meanSquares;
    QVector<double> band;
    for (int i = 0; i < p_bank.bandFilterCount(); ++i) {
        // One band vector is reused across bands, and each mean square spans every sample it
        // holds.
        p_bank.bandFilter(i).process(p_signal, band);
        meanSquares.append(meanSquare(band, 0, band.size() - 1));
    }
    return meanSquares;
}

} // namespace

void BlockAnalyser::analyse(const double* p_samples, int p_count, weightingFilter& p_aWeighting,
                            weightingFilter& p_cWeighting, octaveFilterBank& p_bankZ,
                            octaveFilterBank& p_bankA, octaveFilterBank& p_bankC, BlockMeanSquares& p_result)
{
    const ScopedSubnormalFlush flush;
    // A negative count is treated as zero, so the buffers are never resized to a wrapped size_t.
    const int count = p_count > 0 ? p_count : 0;

    m_aWeighted.resize(size_t(count));
    m_cWeighted.resize(size_t(count));
    weightingFilter::processPair(p_aWeighting, p_cWeighting, p_samples, count, m_aWeighted.data(),
                                 m_cWeighted.data());

    double sumX = 0.0;
    double sumA = 0.0;
    double sumC = 0.0;
    sumsOfSquares(p_samples, m_aWeighted.data(), m_cWeighted.data(), count, sumX, sumA, sumC);

    // All bands of the three banks in one run, each over its own signal.
    octaveFilterBank* const banks[] = {&p_bankZ, &p_bankA, &p_bankC};
    const Source sourceOf[] = {Unweighted, AWeighted, CWeighted};
    m_bands.clear();
    // Filters are added bank by bank, band by band. With 10 bands per bank the sums run 0-9 for Z,
    // 10-19 for A and 20-29 for C.
    for (int b = 0; b < 3; ++b) {
        for (int i = 0; i < banks[b]->bandFilterCount(); ++i)
            m_bands.add(&banks[b]->bandFilter(i).filter(), sourceOf[b]);
    }
    m_sums.resize(size_t(m_bands.filterCount()));
    const double* sources[] = {p_samples, m_aWeighted.data(), m_cWeighted.data()};
    m_bands.run(sources, count, nullptr, m_sums.data());

    // meanSquare: the sum divided by the number of samples.
    const double samples = double(count);
    p_result.unweighted = sumX / samples;
    p_result.aWeighted = sumA / samples;
    p_result.cWeighted = sumC / samples;
    QVector<double>* const bands[] = {&p_result.bandsZ, &p_result.bandsA, &p_result.bandsC};
    const double* sum = m_sums.data();
    // sum walks m_sums in the same bank and band order in which the filters were added; changing
    // only one of the two loops would give band sums to the wrong bank.
    for (int b = 0; b < 3; ++b) {
        QVector<double>& values = *bands[b];
        values.resize(banks[b]->bandFilterCount());
        for (double& value : values)
            value = *sum++ / samples;
    }
}

void BlockAnalyser::analysePlainly(const QVector<double>& p_samples, int p_count,
                                   weightingFilter& p_aWeighting, weightingFilter& p_cWeighting,
                                   octaveFilterBank& p_bankZ, octaveFilterBank& p_bankA,
                                   octaveFilterBank& p_bankC, BlockMeanSquares& p_result)
{
    const int last = p_count - 1;
    const QVector<double> a = p_aWeighting.process(p_samples, p_count);
    const QVector<double> c = p_cWeighting.process(p_samples, p_count);
    p_result.unweighted = meanSquare(p_samples, 0, last);
    p_result.aWeighted = meanSquare(a, 0, last);
    p_result.cWeighted = meanSquare(c, 0, last);
    // Only the Z bank is given an explicit copy of the first p_count samples, because the buffer
    // may be longer than the block; the weighted signals come from process with p_count.
    p_result.bandsZ = bandMeanSquares(p_bankZ, p_samples.mid(0, p_count));
    p_result.bandsA = bandMeanSquares(p_bankA, a);
    p_result.bandsC = bandMeanSquares(p_bankC, c);
}

} // namespace SignalProcessingToolbox
