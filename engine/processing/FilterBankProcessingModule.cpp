/*
 * Turns each block of input samples into broadband and octave-band levels. Before a block, the
 * worker copies the shared settings under the lock. On a pending reset it rebuilds the A and C
 * weightings, the three octave banks and the block length at the block's sample rate, and loads
 * per-band microphone corrections. Samples are then buffered, and each full block goes through the
 * analyser in one pass. The first settling blocks are discarded; the others are emitted as levels
 * with each band's correction subtracted.
 */
#include "FilterBankProcessingModule.h"

#include "audio/AbstractAudioInput.h"
#include "device/CalibrationText.h"
#include "dsp/SignalProcessingToolbox.h"

#include <algorithm>
#include <cmath>

using namespace SignalProcessingToolbox;

FilterBankProcessingModule::FilterBankProcessingModule() = default;

FilterBankProcessingModule::~FilterBankProcessingModule()
{
    finishWorker();
}

void FilterBankProcessingModule::setBlockSeconds(double p_seconds)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_blockSeconds = p_seconds;
    }
    // The new length reaches the worker only through the reconfiguration that reset requests; the
    // accumulated running time is cleared as well when an input is set.
    reset();
}

QVector<FrequencyBand> FilterBankProcessingModule::bandList() const
{
    return octaveBands(1, m_firstBand, m_lastBand);
}

void FilterBankProcessingModule::reset()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_reconfigure = true;
    }
    AbstractProcessingModule::reset();
}

// Read only when reconfiguring, so a change waits for the next reset.
void FilterBankProcessingModule::setSettlingBlocks(int p_blocks)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_settlingBlocks = p_blocks;
}

void FilterBankProcessingModule::configure(int p_sampleRate, double p_blockSeconds, int p_settlingBlocks)
{
    // Samples buffered at the old rate are discarded rather than mixed into the new filters.
    m_samples.resize(0);
    m_aWeighting.setup(p_sampleRate, weightingFilter::AWeighting);
    m_cWeighting.setup(p_sampleRate, weightingFilter::CWeighting);
    for (octaveFilterBank* bank : {&m_bankZ, &m_bankA, &m_bankC})
        bank->setup(p_sampleRate, 1, m_firstBand, m_lastBand);
    // std::round rounds an exact half away from zero.
    m_blockLength = int(std::round(p_sampleRate * p_blockSeconds));
    m_settling = p_settlingBlocks;

    const QVector<FrequencyBand> bands = m_bankZ.bands();
    // Zero corrections leave the band levels unchanged when the input has no frequency response.
    m_bandCorrection = QVector<double>(bands.size(), 0.0);
    AbstractAudioInput* audioInput = input();
    if (audioInput && audioInput->hasFrequencyResponse()) {
        QVector<double> centres;
        for (const FrequencyBand& band : bands)
            centres.append(band.centre);
        // The points come in the order of the microphone's calibration text, which need not be
        // ascending.
        m_bandCorrection =
            interpolate(CalibrationText::byFrequency(audioInput->frequencyResponse()), centres);
    }
}

double FilterBankProcessingModule::level(double p_meanSquare) const
{
    return dBOffset() + 10.0 * std::log10(p_meanSquare);
}

QVector<double> FilterBankProcessingModule::bandLevels(const QVector<double>& p_meanSquares) const
{
    QVector<double> levels(p_meanSquares.size());
    for (int i = 0; i < p_meanSquares.size(); ++i)
        levels[i] = level(p_meanSquares[i]) - m_bandCorrection[i];
    return levels;
}

void FilterBankProcessingModule::process(const QVector<double>& p_samples, qint64 p_positionMs,
                                         const QDateTime& p_timestamp)
{
    ProcessingResults results;
    results.timestamp = p_timestamp;
    results.positionMs = p_positionMs;
    results.capturedMs = blockCapturedMs();
    const int sampleRate = blockSampleRate();

    bool reconfigure = false;
    double blockSeconds = 0.0;
    int settlingBlocks = 0;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // The flag stays set, so the next block that has a rate does the reconfiguration.
        if (m_reconfigure && sampleRate <= 0) {
            // Filters built for 0 Hz would give nothing until the next reset: the block is dropped
            // and the reconfiguration waits for one with a sample rate.
            return;
        }
        reconfigure = m_reconfigure;
        blockSeconds = m_blockSeconds;
        settlingBlocks = m_settlingBlocks;
        m_reconfigure = false;
    }
    if (reconfigure)
        configure(sampleRate, blockSeconds, settlingBlocks);

    m_samples += p_samples;
    // With a block length under one sample nothing is buffered and no result is made.
    if (m_blockLength < 1) {
        m_samples.resize(0);
        return;
    }

    const int length = m_blockLength;
    while (m_samples.size() >= length) {
        // Weighting, the three banks and the 33 mean squares in one pass over the block.
        m_analyser.analyse(m_samples.constData(), length, m_aWeighting, m_cWeighting, m_bankZ, m_bankA,
                           m_bankC, m_meanSquares);
        // Settling blocks are analysed, so the filter states advance, but no result is emitted for
        // them.
        if (m_settling > 0) {
            --m_settling;
            m_samples.remove(0, length);
            continue;
        }

        // The broadband levels get the dB offset but no band correction.
        results.dBFS = 10.0 * std::log10(m_meanSquares.unweighted);
        results.leq = dBOffset() + results.dBFS;
        results.lAeq = level(m_meanSquares.aWeighted);
        results.lCeq = level(m_meanSquares.cWeighted);
        results.bands = m_bankZ.bands();
        results.spectrum = bandLevels(m_meanSquares.bandsZ);
        results.spectrumA = bandLevels(m_meanSquares.bandsA);
        results.spectrumC = bandLevels(m_meanSquares.bandsC);

        emitResults(results);
        m_samples.remove(0, length);
    }
}
