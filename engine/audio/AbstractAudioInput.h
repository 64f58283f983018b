#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QPair>
#include <QVector>

#include <limits>

// A source of sample blocks: mono samples in arrival order, integer formats scaled to [-1, 1),
// 32-bit floats as they are. Each block travels to the processing modules through the queued
// signal dataReady (QVector<double> is implicitly shared, so no samples are copied).
//
// The input lives on the thread that created it. format, dBOffset, hasFrequencyResponse and
// frequencyResponse are also called from the processing modules' worker threads, so
// implementations make them safe to call from any thread.
class AbstractAudioInput : public QObject
{
    Q_OBJECT

public:
    explicit AbstractAudioInput(QObject* p_parent = nullptr);
    ~AbstractAudioInput() override;

    // The mean of each new block peak (at most full scale, 1.0) and the previous value; 0 at
    // construction.
    double smoothedPeak() const { return m_smoothedPeak; }

    // A converter that clips delivers its largest code for every sample beyond its range. A sample
    // counts as at full scale from one code below the largest of a 16-bit converter (of an 8-bit
    // one in 8-bit formats), so that a 16-bit source read in a wider format or as floats counts
    // too. Samples are counted as they come, before the volume handed over is applied; where Qt
    // Multimedia applies that volume itself, a clipped sample below full volume is not seen (a
    // clipping missed, never one reported that did not happen).
    static double fullScaleThreshold(int p_sampleSize);
    // Measured on the test daemon: loud pink noise that sox did not clip (peaks of 0.91) gives no
    // sample at full scale, and 2 in 48000 when it peaks at 1.2; clipped at 1.6 times full scale
    // 0.26 to 0.77 %, at twice 2.3 % (levels 0.2 to 0.7 dB low), at six times 46 % (levels 4.4 dB
    // low). A sine exactly at full scale touches it at 0.25 to 4 % of its samples: it is at
    // the converter's limit, and any louder sound clips. A block clips when at least this share of
    // its samples is at full scale: a stray peak passes, any clipping that shows in a level does
    // not.
    static constexpr double clippingShare = 0.001;
    // Whether a block of p_samples samples, p_fullScale of them at full scale, clipped.
    static bool isClipping(int p_fullScale, int p_samples);

    // The capture time of a block whose input cannot tell when its sound was captured: the block
    // counts as captured when it reaches a processing module.
    static constexpr qint64 unknownCaptureTime = std::numeric_limits<qint64>::min();

signals:
    // p_capturedMs: when the block's last sound was captured, on the engine's monotonic clock
    // (MonotonicClock). A block may be converted long after (this thread held, by a display that
    // does not answer for instance); its results keep the time of its sound.
    void dataReady(QVector<double> p_data, qint64 p_capturedMs = unknownCaptureTime);
    // ceil(100 * smoothedPeak): 0 to 100.
    void saturationIndex(int p_saturation);
    // With every block, before dataReady: how many of its p_samples samples were at full scale as
    // the device delivered them (see fullScaleThreshold).
    void fullScaleSamples(int p_fullScale, int p_samples);

public slots:
    virtual QAudioFormat format() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // The decibels to add to 10*log10 of a mean square of samples to obtain dB SPL.
    virtual double dBOffset() const = 0;
    virtual bool hasFrequencyResponse() const;
    // The microphone's response: (frequency in Hz, deviation in dB), in the order of its
    // calibration text.
    virtual QVector<QPair<double, double>> frequencyResponse() const;

protected:
    // Converts the little-endian bytes as format()'s sample size and type say (channels are not
    // counted), counts the samples at full scale, multiplies them by p_gain, updates the smoothed
    // peak, then emits saturationIndex, fullScaleSamples and dataReady (with p_capturedMs). Only
    // whole samples are converted; float samples are 4-byte IEEE floats whatever the declared
    // size; any other size or type gives an empty block, which is emitted all the same.
    void convertSamples(const QByteArray& p_bytes, double p_gain = 1.0,
                        qint64 p_capturedMs = unknownCaptureTime);

private:
    double m_smoothedPeak = 0.0;
};
