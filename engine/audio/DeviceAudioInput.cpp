#include "DeviceAudioInput.h"

#include "endpoint/CaptureEndpoints.h"
#include "processing/ThreadHandOver.h"
#include "time/MonotonicClock.h"

#include <QAudioInput>
#include <QDebug>
#include <QMutexLocker>
#include <QtConcurrent>

#include <algorithm>
#include <memory>

namespace {

// The first periods after a start are dropped while the device settles.
constexpr int settlingPeriods = 2;

// Qt's Windows back end takes the buffer size as the capacity of its buffer. Its PulseAudio back
// end takes it as the fragment size, the interval at which it delivers bytes: three seconds there
// give reads of two seconds, hence blocks of two seconds and a first result after eight. On Linux
// the back end keeps its own short fragments (the server buffers far more than three periods).
void setBufferSize(QAudioInput* p_audio, int p_bytes)
{
#if defined(Q_OS_LINUX)
    Q_UNUSED(p_audio)
    Q_UNUSED(p_bytes)
#else
    p_audio->setBufferSize(p_bytes);
#endif
}

CaptureFormat captureFormat(const QAudioFormat& p_format)
{
    CaptureFormat format;
    format.sampleRate = p_format.sampleRate();
    format.sampleBits = p_format.sampleSize();
    format.channels = p_format.channelCount();
    switch (p_format.sampleType()) {
    case QAudioFormat::UnSignedInt:
        format.sampleType = CaptureFormat::SampleType::UnsignedInt;
        break;
    case QAudioFormat::Float:
        format.sampleType = CaptureFormat::SampleType::Float;
        break;
    case QAudioFormat::SignedInt:
    case QAudioFormat::Unknown:
        format.sampleType = CaptureFormat::SampleType::SignedInt;
        break;
    }
    return format;
}

} // namespace

DeviceAudioInput::DeviceAudioInput(QObject* p_parent) : AbstractAudioInput(p_parent)
{
    m_handOverThread.setMaxThreadCount(1);
}

DeviceAudioInput::~DeviceAudioInput()
{
    // A hand-over asks the endpoint layer in use, which may go with the owner; its answer, posted
    // to the input, goes with it.
    m_handOverThread.waitForDone();
}

bool DeviceAudioInput::setDevice(AdvancedAudioDeviceInfo p_device, const QAudioFormat& p_format)
{
    {
        const std::lock_guard<std::mutex> lock(m_deviceMutex);
        m_device = p_device;
        m_format = QAudioFormat();
    }
    ++m_run;
    m_capturing = false;
    m_opened = false;
    closeCapture();
    delete m_audio;
    m_audio = nullptr;
    m_volume = 1.0;
    // Bytes of the previous device (possibly of another format) must not reach a block.
    m_buffer.clear();
    m_droppedPeriods = 0;

    if (!p_device.hasCaptureDevice() || !p_device.isFormatSupported(p_format)) {
        qDebug().noquote() << QStringLiteral("Format not supported : Size %1 : Rate %2")
                                  .arg(p_format.sampleSize())
                                  .arg(p_format.sampleRate());
        return false;
    }
    // An endpoint device is read through its endpoint's stream alone: Qt Multimedia does not
    // know it (its list of PulseAudio sources may be older than the device).
    if (!p_device.isEndpointDevice()) {
        m_audio = new QAudioInput(p_device.deviceInfo(), p_format, this);
        connect(m_audio, &QAudioInput::stateChanged, this, &DeviceAudioInput::onStateChanged);
    }
    m_opened = true;
    handOverVolume([this](double p_scalar) { applyVolume(p_scalar); });
    const std::lock_guard<std::mutex> lock(m_deviceMutex);
    m_format = m_audio ? m_audio->format() : p_format;
    return true;
}

void DeviceAudioInput::handOverVolume(std::function<void(double)> p_done)
{
    AdvancedAudioDeviceInfo device;
    {
        const std::lock_guard<std::mutex> lock(m_deviceMutex);
        device = m_device;
    }
    const int run = m_run;
    ++m_handOversPending;
    ThreadHandOver::handOver();
    // The input waits for its hand-overs before it goes, so the answer may be posted to it.
    QtConcurrent::run(&m_handOverThread, [this, device, run, p_done]() mutable {
        ThreadHandOver::takeOver();
        const double scalar = device.volumeScalar();
        device.setVolumeDb(0.0);
        ThreadHandOver::handOver();
        QMetaObject::invokeMethod(
            this,
            [this, run, scalar, p_done] {
                ThreadHandOver::takeOver();
                --m_handOversPending;
                if (run == m_run)
                    p_done(scalar);
            },
            Qt::QueuedConnection);
    });
}

void DeviceAudioInput::applyVolume(double p_scalar)
{
    // A device without capture endpoint has no known volume (-1): it keeps the full volume rather
    // than being silenced. The volume of a QAudioInput lies between 0 and 1, and so does the one
    // applied to an endpoint's stream.
    if (p_scalar < 0.0)
        return;
    m_volume = std::clamp(p_scalar, 0.0, 1.0);
    if (m_audio)
        m_audio->setVolume(p_scalar);
}

QAudioFormat DeviceAudioInput::format() const
{
    const std::lock_guard<std::mutex> lock(m_deviceMutex);
    return m_format;
}

void DeviceAudioInput::start()
{
    if (!m_opened)
        return;
    const QAudioFormat audioFormat = format();
    m_periodBytes = audioFormat.sampleRate() * audioFormat.sampleSize() / 8;
    if (m_audio)
        setBufferSize(m_audio, 3 * m_periodBytes);
    m_buffer.clear();
    ++m_run;
    closeCapture();
    // Nothing is read until the capture of this start begins.
    m_stream = nullptr;
    m_capturing = false;
    {
        // A measurement keeps the sensitivity it started with, whatever another program or a hand
        // writes into the store meanwhile (also while the volume hand-over still runs).
        const std::lock_guard<std::mutex> lock(m_deviceMutex);
        m_device.holdSensitivity(true);
    }
    handOverVolume([this](double p_scalar) {
        applyVolume(p_scalar);
        beginCapture();
    });
}

void DeviceAudioInput::beginCapture()
{
    const QAudioFormat audioFormat = format();
    QString endpointId;
    {
        const std::lock_guard<std::mutex> lock(m_deviceMutex);
        endpointId = m_device.id();
    }
    std::unique_ptr<CaptureStream> capture;
    if (!endpointId.isEmpty())
        capture = CaptureEndpoints::instance()->openCapture(endpointId, captureFormat(audioFormat));
    if (capture) {
        m_capture = capture.release();
        m_capture->setParent(this);
        m_gain = m_volume;
        m_readPosition = 0;
        if (m_capture->holdsVolume()) {
            const std::lock_guard<std::mutex> lock(m_deviceMutex);
            m_device.holdVolume(0.0, 1.0);
        }
        connect(m_capture, &QIODevice::readyRead, this, &DeviceAudioInput::onReadyRead);
        connect(m_capture, &CaptureStream::failed, this, &DeviceAudioInput::onCaptureFailed);
        connect(m_capture, &CaptureStream::volumeMoved, this, &DeviceAudioInput::volumeMoved);
        connect(m_capture, &CaptureStream::muteLifted, this, &DeviceAudioInput::muteLifted);
        m_stream = m_capture;
        m_capture->start();
        qDebug().noquote() << "Capture stream on the endpoint : " + endpointId;
    } else if (!m_audio) {
        // An endpoint device whose layer no longer captures (never on a system that lists its
        // endpoints): nothing will come, which the owner must learn as it learns of any loss.
        m_stream = nullptr;
        reportLost(QStringLiteral("no capture stream on the endpoint %1").arg(endpointId));
    } else {
        // Qt reports a device that cannot be opened while it starts.
        m_capturing = true;
        m_stream = m_audio->start();
        if (m_stream)
            connect(m_stream, &QIODevice::readyRead, this, &DeviceAudioInput::onReadyRead);
        qDebug().noquote() << "BufferSize : " + QString::number(m_audio->bufferSize()) +
                                  " : Period Size :" + QString::number(m_audio->periodSize());
    }
    m_capturing = !m_stream.isNull();
    qDebug().noquote() << "Sample Rate : " + QString::number(audioFormat.sampleRate()) +
                              " : Sample Size :  " + QString::number(audioFormat.sampleSize());
}

void DeviceAudioInput::stop()
{
    if (!m_opened)
        return;
    ++m_run;
    m_capturing = false;
    m_droppedPeriods = 0;
    closeCapture();
    {
        const std::lock_guard<std::mutex> lock(m_deviceMutex);
        m_device.holdSensitivity(false);
    }
    if (m_audio)
        m_audio->stop();
    m_buffer.clear();
    if (m_stream)
        m_stream->close();
}

void DeviceAudioInput::closeCapture()
{
    // The stream's own signals die with it.
    delete m_capture;
    m_capture = nullptr;
    m_gain = 1.0;
    // Nothing holds the volume any more: the device reads it again.
    const std::lock_guard<std::mutex> lock(m_deviceMutex);
    m_device.releaseVolume();
}

double DeviceAudioInput::dBOffset() const
{
    const std::lock_guard<std::mutex> lock(m_deviceMutex);
    return m_device.dBOffset();
}

bool DeviceAudioInput::hasFrequencyResponse() const
{
    return !frequencyResponse().isEmpty();
}

QVector<QPair<double, double>> DeviceAudioInput::frequencyResponse() const
{
    const std::lock_guard<std::mutex> lock(m_deviceMutex);
    return m_device.frequencyResponse();
}

std::optional<qint64> DeviceAudioInput::latestCaptureMs() const
{
    if (!m_capture || m_stream != m_capture)
        return std::nullopt;
    const qint64 ageMs = m_capture->latestCaptureAgeMs();
    if (ageMs < 0)
        return std::nullopt;
    return MonotonicClock::nowMs() - ageMs;
}

void DeviceAudioInput::onReadyRead()
{
    QMutexLocker locker(&m_mutex);
    if (!m_stream)
        return;
    // Everything waiting, in one read: after this thread was held, minutes of sound may wait, which
    // reading in small pieces would copy over and over.
    const QByteArray bytes = m_stream->read(m_stream->bytesAvailable()) + m_stream->readAll();
    m_buffer.append(bytes);
    if (m_stream == m_capture)
        m_readPosition += bytes.size();
    // A block once a period is present: every byte then in the buffer, a period or a little more.
    // The endpoint's stream captures on a thread of its own: more than two periods of it waited
    // only when this thread was held, and they come out one period at a time, each with the time
    // of its own sound, the last one with whatever the last read added.
    const bool cut = m_stream == m_capture && m_periodBytes > 0;
    const int run = m_run;
    int taken = 0;
    while (run == m_run && m_buffer.size() - taken >= std::max(m_periodBytes, 1)) {
        const int left = m_buffer.size() - taken;
        const int length = cut && left >= 2 * m_periodBytes ? m_periodBytes : left;
        taken += length;
        takeBlock(m_buffer.mid(taken - length, length), m_readPosition - (m_buffer.size() - taken));
    }
    // A stop or start in a block's listeners has emptied the buffer already.
    if (run == m_run)
        m_buffer.remove(0, taken);
}

void DeviceAudioInput::takeBlock(const QByteArray& p_bytes, qint64 p_end)
{
    const bool fromCapture = m_capture && m_stream == m_capture;
    const bool volumeMoved = fromCapture && m_capture->takeVolumeMoved(p_end - p_bytes.size(), p_end);
    const qint64 ageMs = fromCapture ? m_capture->captureAgeMs(p_end) : -1;
    if (m_droppedPeriods < settlingPeriods) {
        ++m_droppedPeriods;
    } else if (volumeMoved) {
        qInfo().noquote() << "Block dropped : the input volume was moved, or the input muted, while it was "
                             "captured";
    } else {
        convertSamples(p_bytes, m_gain,
                       ageMs >= 0 ? MonotonicClock::nowMs() - ageMs : AbstractAudioInput::unknownCaptureTime);
    }
}

void DeviceAudioInput::onStateChanged(QAudio::State p_state)
{
    qDebug().noquote() << "State Changed : " << p_state;
    // Qt Multimedia stops an input whose device failed; a stop we asked for comes without error.
    if (p_state == QAudio::StoppedState && m_capturing && !m_capture && m_audio &&
        m_audio->error() != QAudio::NoError)
        reportLost(QStringLiteral("the audio input stopped with error %1").arg(int(m_audio->error())));
}

void DeviceAudioInput::onCaptureFailed(const QString& p_reason)
{
    if (m_capturing && sender() == m_capture)
        reportLost(p_reason);
}

void DeviceAudioInput::reportLost(const QString& p_reason)
{
    const int run = m_run;
    QMetaObject::invokeMethod(
        this,
        [this, run, p_reason] {
            if (run == m_run)
                emit captureLost(p_reason);
        },
        Qt::QueuedConnection);
}
