#pragma once

#include "dsp/OctaveFilterBank.h"
#include "dsp/WeightingFilter.h"
#include "processing/AbstractProcessingModule.h"

#include <memory>

// The processing module of the 94 dB sensitivity calibration: for every one-second block of the
// input it computes only the level re full scale, the unweighted and the A-weighted level in
// dB SPL, and the unweighted level of the 1 kHz octave band, where a calibrator's tone lies (the
// spectrum holds that one band; lCeq stays 0, the weighted spectra empty). The band is the
// filter bank's own band filter for it: one band costs a tenth of the bank's unweighted spectrum.
// Every start begins afresh: empty buffers and new filter states at the input's current sample
// rate.
class CalibrationProcessingModule : public AbstractProcessingModule
{
    Q_OBJECT

public:
    CalibrationProcessingModule();
    ~CalibrationProcessingModule() override;

    // The share (0 to 1) of a result's unweighted energy that lies in the 1 kHz octave band; not a
    // number for a result without that band or without sound.
    static double toneShare(const ProcessingResults& p_results);

public slots:
    // Resets, then starts.
    void start() override;
    // Rebuilds everything with the next block; the running time is kept.
    void reset() override;
    void process(const QVector<double>& p_samples, qint64 p_positionMs,
                 const QDateTime& p_timestamp) override;

private:
    // Shared with the GUI thread, under m_mutex.
    bool m_reconfigure = false;

    // The worker thread's own.
    const double m_blockSeconds = 1.0;
    int m_blockLength = 0;
    QVector<double> m_samples;
    QVector<double> m_aWeightedSamples;
    SignalProcessingToolbox::weightingFilter m_aWeighting;
    std::unique_ptr<SignalProcessingToolbox::bandPassFilter> m_toneBand;
    QVector<double> m_toneBandSamples;
    QVector<double> m_toneBandBlock; // the band of the last input block, kept for its buffer
};
