#pragma once

#include "dsp/BlockAnalyser.h"
#include "dsp/OctaveFilterBank.h"
#include "dsp/WeightingFilter.h"
#include "processing/AbstractProcessingModule.h"

// The processing module of the measurement chain. For every complete block (one second by
// default) of the input's samples it computes the level re full scale, the unweighted, A- and
// C-weighted levels in dB SPL and the three octave spectra from 31.5 Hz to 16 kHz, the band levels
// corrected for the microphone's frequency response. Samples beyond a block wait for the next one;
// the filters run on from block to block.
//
// Nothing is configured until the first block after a reset (or setBlockSeconds): only then are
// the filters built, for the sample rate the block came with; until then samples are discarded.
// Filters built afresh start from rest on a sound that is already there: their first block holds
// their start-up transient (a 63 Hz tone read 35 dB too loud in the A-weighted 125 Hz band). With
// setSettlingBlocks, that many blocks after every configuration pass through the filters without
// giving a result, as the input drops its own settling seconds.
// A block without a sample rate is discarded too, and the reconfiguration waits for the next one.
class FilterBankProcessingModule : public AbstractProcessingModule
{
    Q_OBJECT

public:
    FilterBankProcessingModule();
    ~FilterBankProcessingModule() override;

    // Sets the duration of one result block, then resets.
    void setBlockSeconds(double p_seconds);
    // The blocks left out after the filters are built (0 at construction); from the next reset.
    void setSettlingBlocks(int p_blocks);
    // The bands of the spectra: octaves 31.5 Hz to 16 kHz.
    QVector<FrequencyBand> bandList() const;

public slots:
    // Rebuilds everything with the next block (buffered samples are discarded), and sets the
    // running time back to 0.
    void reset() override;
    void process(const QVector<double>& p_samples, qint64 p_positionMs,
                 const QDateTime& p_timestamp) override;

private:
    // Rebuilds filters, banks and band corrections for the rate, and empties the buffer.
    void configure(int p_sampleRate, double p_blockSeconds, int p_settlingBlocks);
    // off + 10*log10(p_meanSquare), the offset read afresh.
    double level(double p_meanSquare) const;
    // The band levels of one bank from the mean squares of its band signals, corrected for the
    // microphone.
    QVector<double> bandLevels(const QVector<double>& p_meanSquares) const;

    // Shared with the GUI thread, under m_mutex.
    double m_blockSeconds = 1.0;
    bool m_reconfigure = false;
    int m_settlingBlocks = 0;

    // The worker thread's own.
    int m_blockLength = -1;
    // Blocks still to be left out while the filters built last settle.
    int m_settling = 0;
    const int m_firstBand = -5;
    const int m_lastBand = 4;
    QVector<double> m_samples;
    SignalProcessingToolbox::weightingFilter m_aWeighting;
    SignalProcessingToolbox::weightingFilter m_cWeighting;
    SignalProcessingToolbox::octaveFilterBank m_bankZ;
    SignalProcessingToolbox::octaveFilterBank m_bankA;
    SignalProcessingToolbox::octaveFilterBank m_bankC;
    QVector<double> m_bandCorrection;
    // Kept from block to block, so that a block allocates nothing.
    SignalProcessingToolbox::BlockAnalyser m_analyser;
    SignalProcessingToolbox::BlockMeanSquares m_meanSquares;
};
