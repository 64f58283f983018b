#pragma once

#include <QAbstractAudioInput>
#include <QAudioDeviceInfo>
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

class QIODevice;

// Capture devices for tests. An audio plugin linked into the test (realm "fake") makes Qt
// Multimedia list them like real devices, so the code under test gets true QAudioDeviceInfo
// objects with the names, rates, sizes and sample types the test chooses. Inputs only.
//
// A QAudioInput opened on a fake device is a FakeAudioInput: in pull mode its stream delivers
// exactly the bytes the test feeds, when the test feeds them (see FakeAudioInput::feed).
namespace FakeAudioDevices {

struct Device
{
    QString name;
    QList<int> sampleRates{44100, 48000};
    QList<int> sampleSizes{16, 24};
    QList<int> channelCounts{1, 2};
    QList<QAudioFormat::SampleType> sampleTypes{QAudioFormat::SignedInt, QAudioFormat::UnSignedInt};
};

// Leaves the fake devices alone in Qt Multimedia's lists by removing the system's plugin folders
// from the library paths. Call before the first use of audio devices.
void useOnlyFakeDevices();

// Adds an input device, or replaces the one with the same name, and returns it as Qt Multimedia
// lists it.
QAudioDeviceInfo add(const Device& p_device);
// Removes every fake device.
void clear();

class FakeAudioInput;

// The audio input opened last on the device and not yet destroyed; nullptr when there is none.
FakeAudioInput* openedInput(const QString& p_deviceName);
// How many audio inputs have been opened on the device since the program started.
int openedInputCount(const QString& p_deviceName);

// The back end of a QAudioInput on a fake device. Only pull mode (start() returning the stream)
// delivers bytes. Like Qt's PulseAudio back end, stopping deletes the stream.
class FakeAudioInput : public QAbstractAudioInput
{
    Q_OBJECT

public:
    explicit FakeAudioInput(const QString& p_deviceName);
    ~FakeAudioInput() override;

    // Makes the bytes readable on the stream and emits its readyRead at once, so that a reader
    // connected directly has read them when feed returns. False, and nothing delivered, while not
    // started in pull mode.
    bool feed(const QByteArray& p_bytes);
    QString deviceName() const { return m_deviceName; }

    void start(QIODevice* p_device) override;
    QIODevice* start() override;
    void stop() override;
    void reset() override {}
    void suspend() override {}
    void resume() override {}
    int bytesReady() const override;
    int periodSize() const override { return m_bufferSize / 4; }
    void setBufferSize(int p_value) override { m_bufferSize = p_value; }
    int bufferSize() const override { return m_bufferSize; }
    void setNotifyInterval(int p_ms) override { m_notifyInterval = p_ms; }
    int notifyInterval() const override { return m_notifyInterval; }
    qint64 processedUSecs() const override { return 0; }
    qint64 elapsedUSecs() const override { return 0; }
    QAudio::Error error() const override { return QAudio::NoError; }
    QAudio::State state() const override { return m_state; }
    void setFormat(const QAudioFormat& p_format) override { m_format = p_format; }
    QAudioFormat format() const override { return m_format; }
    void setVolume(qreal p_volume) override { m_volume = p_volume; }
    qreal volume() const override { return m_volume; }

private:
    void setState(QAudio::State p_state);

    QString m_deviceName;
    QAudioFormat m_format;
    QAudio::State m_state = QAudio::StoppedState;
    QPointer<QIODevice> m_stream; // owned, pull mode only
    int m_bufferSize = 0;
    int m_notifyInterval = 1000;
    qreal m_volume = 1.0;
};

} // namespace FakeAudioDevices
