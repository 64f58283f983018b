#pragma once

#include "audio/AbstractAudioInput.h"
#include "audio/DeviceAudioInput.h"

#include <optional>

class QIODevice;

// Raw little-endian PCM from a file or standard input, one second after another. Unlike a device,
// nothing is dropped at the start: the first second of the input is the first block. The format
// and the offset are fixed at construction, so any thread may read them.
class PcmStreamInput : public AbstractAudioInput
{
    Q_OBJECT

public:
    // p_source is not owned and must be open for reading.
    PcmStreamInput(QIODevice* p_source, const QAudioFormat& p_format, double p_offset,
                   QObject* p_parent = nullptr);

    QAudioFormat format() const override { return m_format; }
    // Reads the first second (queued, so that the caller can connect first).
    void start() override;
    // No further reads.
    void stop() override;
    double dBOffset() const override { return m_offset; }

public slots:
    // Reads one second (blocking until it is there or the input ends) and emits it; a shorter
    // last piece is emitted too. Then emits blockRead, or finished at the end of the input.
    void readNext();

signals:
    void blockRead();
    void finished();

private:
    QIODevice* m_source;
    const QAudioFormat m_format;
    const double m_offset;
    const int m_periodBytes;
    bool m_reading = false;
};

// A capture device whose decibel offset may be replaced by a fixed one.
class HarnessDeviceInput : public DeviceAudioInput
{
public:
    explicit HarnessDeviceInput(std::optional<double> p_offset, QObject* p_parent = nullptr)
        : DeviceAudioInput(p_parent), m_offset(p_offset)
    {
    }

    double dBOffset() const override { return m_offset ? *m_offset : DeviceAudioInput::dBOffset(); }

private:
    const std::optional<double> m_offset;
};
