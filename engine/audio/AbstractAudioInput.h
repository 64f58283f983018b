#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QPair>
#include <QVector>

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

signals:
    void dataReady(QVector<double> p_data);
    // ceil(100 * smoothedPeak): 0 to 100.
    void saturationIndex(int p_saturation);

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
    // counted), multiplies them by p_gain, updates the smoothed peak, then emits saturationIndex
    // and dataReady. Only whole samples are converted; float samples are 4-byte IEEE floats
    // whatever the declared size; any other size or type gives an empty block, which is emitted
    // all the same.
    void convertSamples(const QByteArray& p_bytes, double p_gain = 1.0);

private:
    double m_smoothedPeak = 0.0;
};
