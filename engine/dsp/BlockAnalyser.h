#pragma once

#include "InterleavedBandFilters.h"
#include "OctaveFilterBank.h"
#include "WeightingFilter.h"

#include <QVector>
#include <vector>

namespace SignalProcessingToolbox {

// The 33 mean squares of one block.
struct BlockMeanSquares
{
    double unweighted = 0.0; // of the block itself
    double aWeighted = 0.0;  // of the A-weighted block
    double cWeighted = 0.0;  // of the C-weighted block
    QVector<double> bandsZ;  // of each band signal of the unweighted bank, in band order
    QVector<double> bandsA;  // ... of the A-weighted bank
    QVector<double> bandsC;  // ... of the C-weighted bank
};

// The per-block computation of the filter-bank processing module: A and C weighting, the three
// octave banks (Z over the block, A over the A-weighted block, C over the C-weighted one) and the
// mean square of each of the 33 signals, fast. Levels follow as 10 * log10 of each mean square.
//
// analyse gives the same bits, and leaves the five filters in the same state, as the plain
// computation run under a ScopedSubnormalFlush (see SubnormalFlush.h for why flushing changes no
// level of a real signal):
//     a = p_aWeighting.process(samples, p_count); c = p_cWeighting.process(samples, p_count);
//     unweighted = meanSquare(samples, 0, p_count - 1); aWeighted = meanSquare(a); cWeighted = meanSquare(c);
//     p_bankZ.process(first p_count samples, z); bandsZ[i] = meanSquare(z[i]); likewise bankA over
//     a and bankC over c.
// Differences: a p_count of 1 filters exactly one sample (weightingFilter::process would take the
// whole vector), and no band signal is kept.
//
// Keep one analyser per processing module, beside its filters, and one BlockMeanSquares result
// from block to block: after the first block of a given length, analyse allocates nothing. Used on
// one thread at a time (the module's worker thread); it sets the subnormal flush for its own
// duration only.
class BlockAnalyser
{
public:
    // Analyses samples 0 to p_count - 1 of p_samples (p_count >= 1), continuing the state of the
    // five filters, which the caller owns and sets up (weightings for the rate, three banks with
    // the same bands). p_result's band vectors get one value per band of their bank.
    void analyse(const double* p_samples, int p_count, weightingFilter& p_aWeighting,
                 weightingFilter& p_cWeighting, octaveFilterBank& p_bankZ, octaveFilterBank& p_bankA,
                 octaveFilterBank& p_bankC, BlockMeanSquares& p_result);

    // The same computation written plainly, band after band (weightingFilter::process,
    // bandPassFilter::process, meanSquare), in the thread's current subnormal mode: the reference
    // that analyse is tested and measured against. Takes the first p_count samples of p_samples,
    // as the module does with its buffer (p_count >= 2). Allocates.
    static void analysePlainly(const QVector<double>& p_samples, int p_count, weightingFilter& p_aWeighting,
                               weightingFilter& p_cWeighting, octaveFilterBank& p_bankZ,
                               octaveFilterBank& p_bankA, octaveFilterBank& p_bankC,
                               BlockMeanSquares& p_result);

private:
    std::vector<double> m_aWeighted;
    std::vector<double> m_cWeighted;
    std::vector<double> m_sums;
    InterleavedBandFilters m_bands;
};

} // namespace SignalProcessingToolbox
