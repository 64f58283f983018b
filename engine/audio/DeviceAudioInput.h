#pragma once

#include "audio/AbstractAudioInput.h"
#include "device/AdvancedAudioDeviceInfo.h"

#include <QAudio>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <mutex>
#include <optional>

class CaptureStream;
class QAudioInput;
class QIODevice;

// Reads a capture device and turns its bytes into sample blocks. Bytes are gathered until one
// second of audio (one period) is present; the first two such periods after every start are
// dropped while the device settles, then everything buffered is converted each time the buffer
// reaches a period, so a block is one second long or a little longer.
//
// The bytes come from the device's capture endpoint where the system's endpoint layer captures
// (PulseAudio on Linux: a stream that never leaves its source), else from Qt Multimedia
// (QAudioInput in pull mode). The volume handed over from the endpoint is applied to the samples:
// by the QAudioInput, or by the input to those of the endpoint's stream, as Qt does. A device that
// Qt Multimedia lists gets its QAudioInput from setDevice, also when its endpoint's stream
// captures; an endpoint device (one the endpoint layer lists) has none. A capture that ends by
// itself (the device gone, its audio service gone) delivers nothing more and is reported through
// captureLost, once per start, in a later turn of the event loop; it takes a stop and a start to
// capture again.
//
// The volume hand-over talks to the audio server, which may take seconds to answer or not answer
// at all (a frozen server): it runs on a thread of the input's own, one hand-over after the other,
// and the capture opens once the start's hand-over is done. setDevice and start return at once.
//
// Where the endpoint's stream holds the volume at 0 dB and the mute off (PulseAudio), the device
// copy takes the held volume as its own instead of reading it, and a block that may hold sound
// captured while something else had moved the volume or muted the endpoint (before the stream set
// it back) is dropped as the settling ones are: the levels stay those of the calibrated chain.
// volumeMoved and muteLifted tell the owner.
//
// The endpoint's stream captures on a thread of its own, so sound goes on being captured while the
// input's thread is held (a display that does not answer holds the GUI thread): what waited comes
// out in one-second blocks, each stamped with the time its sound was captured.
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

    // Selects the device and opens it for the format (a QAudioInput on a device Qt Multimedia
    // lists); false, and nothing opened, when there is no capture device or it does not support
    // the format. Whatever was buffered is dropped, and the next start drops two periods again.
    bool setDevice(AdvancedAudioDeviceInfo p_device, const QAudioFormat& p_format);

    // A volume hand-over asked by setDevice or start has not come back yet: a start's capture waits
    // for it.
    bool isHandingOver() const { return m_handOversPending > 0; }

    // The format the device was opened with; a default format while none is open.
    QAudioFormat format() const override;
    void start() override;
    void stop() override;
    double dBOffset() const override;
    bool hasFrequencyResponse() const override;
    QVector<QPair<double, double>> frequencyResponse() const override;

    // When the latest sound of the endpoint's stream was captured (MonotonicClock), whether or not
    // this thread has read it yet; none while nothing is captured, or where the input cannot tell
    // (Qt Multimedia's input).
    std::optional<qint64> latestCaptureMs() const;

signals:
    // The capture started last ended without a stop; p_reason (English) is for the log.
    void captureLost(const QString& p_reason);
    // Something moved the endpoint's volume to p_levelDb while capturing; it has been set back.
    void volumeMoved(double p_levelDb);
    // Something muted the endpoint while capturing; it has been switched on again.
    void muteLifted();

public slots:
    void onReadyRead();
    void onStateChanged(QAudio::State p_state);

private:
    void onCaptureFailed(const QString& p_reason);
    // Reported in a later turn of the event loop, and only if no stop or start came meanwhile.
    void reportLost(const QString& p_reason);
    // Ends the endpoint's stream, if one runs.
    void closeCapture();

    // On the hand-over thread, with a copy of the device: reads the endpoint's volume scalar and
    // sets the endpoint to 0 dB; then, on the input's thread, p_done takes the scalar, unless a
    // setDevice, start or stop came meanwhile.
    void handOverVolume(std::function<void(double)> p_done);
    // Gives the scalar handed over to the QAudioInput, or to the samples of the endpoint's stream.
    void applyVolume(double p_scalar);
    // The capture of a start, once its hand-over is done.
    void beginCapture();
    // One block of buffered bytes, those before position p_end of the endpoint's stream: dropped
    // while the device settles or when the volume was moved meanwhile, else converted.
    void takeBlock(const QByteArray& p_bytes, qint64 p_end);

    mutable std::mutex m_deviceMutex; // guards m_device and m_format
    AdvancedAudioDeviceInfo m_device;
    QAudioFormat m_format;
    // A device is open (setDevice succeeded): the QAudioInput, if any, and m_format are its.
    bool m_opened = false;
    QAudioInput* m_audio = nullptr;
    // The volume handed over from the endpoint, 0 to 1.
    double m_volume = 1.0;
    // The endpoint's stream while it captures; a child of the input.
    CaptureStream* m_capture = nullptr;
    // Where the bytes come from: m_capture, or the device of m_audio (which may delete it when it
    // stops).
    QPointer<QIODevice> m_stream;
    // Samples of the endpoint's stream are multiplied by the volume handed over.
    double m_gain = 1.0;
    // Between a start that opened a capture and the next stop.
    bool m_capturing = false;
    // Counts starts and stops, so that a loss reported late belongs to the capture it names.
    int m_run = 0;
    // Bytes read from m_capture since it opened: the position after the last byte in m_buffer.
    qint64 m_readPosition = 0;
    int m_handOversPending = 0;
    // One thread, so that hand-overs reach the server in the order asked.
    QThreadPool m_handOverThread;
    int m_periodBytes = 0;
    QByteArray m_buffer;
    QMutex m_mutex; // held by onReadyRead
    int m_droppedPeriods = 0;
};
