#pragma once

#include "audio/AbstractAudioInput.h"
#include "device/AdvancedAudioDeviceInfo.h"

#include <QAudio>
#include <QMutex>
#include <QPointer>

#include <mutex>

class QAudioInput;
class QIODevice;

// Reads a capture device through Qt Multimedia (QAudioInput in pull mode) and turns its bytes
// into sample blocks. Bytes are gathered until one second of audio (one period) is present; the
// first two such periods after every start are dropped while the device settles, then everything
// buffered is converted each time the buffer reaches a period, so a block is one second long or a
// little longer.
//
// Lives on the GUI thread. The processing modules read the device copy (dBOffset,
// frequencyResponse) and the format from their worker threads, while the GUI thread uses the same
// copy for the volume hand-over; one copy is not safe to use from two threads at once, so every
// use of it goes through m_deviceMutex.
class DeviceAudioInput : public AbstractAudioInput
{
    Q_OBJECT

public:
    explicit DeviceAudioInput(QObject* p_parent = nullptr);
    ~DeviceAudioInput() override;

    // Selects the device and opens a QAudioInput on it for the format; false (and no QAudioInput)
    // when the device does not support the format. Whatever was buffered is dropped, and the next
    // start drops two periods again.
    bool setDevice(AdvancedAudioDeviceInfo p_device, const QAudioFormat& p_format);

    // The format the QAudioInput was opened with; a default format while there is none.
    QAudioFormat format() const override;
    void start() override;
    void stop() override;
    double dBOffset() const override;
    bool hasFrequencyResponse() const override;
    QVector<QPair<double, double>> frequencyResponse() const override;

public slots:
    void onReadyRead();
    void onStateChanged(QAudio::State p_state);

private:
    // Reads the endpoint's volume scalar, sets the endpoint to 0 dB and gives the scalar to the
    // QAudioInput instead.
    void handOverVolume();

    mutable std::mutex m_deviceMutex; // guards m_device and m_format
    AdvancedAudioDeviceInfo m_device;
    QAudioFormat m_format;
    QAudioInput* m_audio = nullptr;
    // Owned by m_audio, which may delete it when it stops.
    QPointer<QIODevice> m_stream;
    int m_periodBytes = 0;
    QByteArray m_buffer;
    QMutex m_mutex; // held by onReadyRead
    int m_droppedPeriods = 0;
};
