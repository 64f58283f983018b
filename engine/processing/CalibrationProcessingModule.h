#pragma once

#include "dsp/WeightingFilter.h"
#include "processing/AbstractProcessingModule.h"

// The processing module of the 94 dB sensitivity calibration: for every one-second block of the
// input it computes only the level re full scale, the unweighted and the A-weighted level in
// dB SPL (lCeq stays 0, the spectra empty). Every start begins afresh: empty buffers and a new
// A-weighting state at the input's current sample rate.
class CalibrationProcessingModule : public AbstractProcessingModule
{
    Q_OBJECT

public:
    CalibrationProcessingModule();
    ~CalibrationProcessingModule() override;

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
};
