/*
 * Plugs fake capture devices into Qt Multimedia through a statically imported audio system plugin,
 * and lets tests feed bytes to the inputs opened on them. Tests register Device descriptions in a
 * list guarded by a mutex. The plugin lists their names as input handles, builds a
 * FakeAudioDeviceInfo from the matching entry, and makes a FakeAudioInput for each opened input.
 * Each FakeAudioInput records itself under its device name when constructed, so tests can reach
 * the newest one and count openings. In pull mode start() hands out a FakeCaptureStream that
 * feed() fills and whose readyRead it emits; stop() deletes that stream.
 */
#include "FakeAudioDevices.h"

#include <QAudioSystemPlugin>
#include <QCoreApplication>
#include <QHash>
#include <QIODevice>
#include <QMutex>
#include <QMutexLocker>
#include <QtPlugin>

#include <algorithm>

namespace FakeAudioDevices {

namespace {

// One mutex serves the device list and both opened-input tables, and every reader and writer in
// this file locks it.
QMutex s_mutex;
QList<Device> s_devices; // guarded by s_mutex
// Inputs are made and used on the thread of the code under test; these are guarded all the same.
QHash<QString, FakeAudioInput*> s_openedInputs; // guarded by s_mutex
// Only ever grows: the destructor removes an input from s_openedInputs but never lowers this
// count, so openedInputCount reports openings since the program started.
QHash<QString, int> s_openedInputCounts;        // guarded by s_mutex

// The pull-mode stream of a FakeAudioInput: reads return what was fed and not yet read.
class FakeCaptureStream : public QIODevice
{
public:
    // Sequential: bytes are consumed as they are read, and there is no position to seek to.
    bool isSequential() const override { return true; }
    // Adds whatever QIODevice itself buffered to the bytes still pending here.
    qint64 bytesAvailable() const override { return m_bytes.size() + QIODevice::bytesAvailable(); }
    void append(const QByteArray& p_bytes) { m_bytes.append(p_bytes); }

protected:
    // Hands out at most p_maxSize bytes from the front of the pending bytes and drops them. With
    // nothing pending it returns 0, which means no data yet rather than an error. For example,
    // with 10 bytes pending and p_maxSize 4, it copies 4 and 6 remain.
    qint64 readData(char* p_data, qint64 p_maxSize) override
    {
        const qint64 count = qMin<qint64>(p_maxSize, m_bytes.size());
        std::copy(m_bytes.constBegin(), m_bytes.constBegin() + count, p_data);
        m_bytes.remove(0, int(count));
        return count;
    }
    // Read-only: every write reports failure.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
};

// Matches a handle against the UTF-8 of each registered name. An unknown handle yields a device
// with that name.
Device find(const QByteArray& p_handle)
{
    QMutexLocker locker(&s_mutex);
    for (const Device& device : qAsConst(s_devices)) {
        if (device.name.toUtf8() == p_handle)
            return device;
    }
    // Only the name and the first three lists are given, so sampleTypes keeps its defaults. The
    // empty rate, size and channel lists still make isFormatSupported fail for every format.
    return Device{QString::fromUtf8(p_handle), {}, {}, {}};
}

} // namespace

// Answers Qt's format questions from its own copy of one Device, offering little-endian PCM only.
class FakeAudioDeviceInfo : public QAbstractAudioDeviceInfo
{
    Q_OBJECT

public:
    explicit FakeAudioDeviceInfo(const Device& p_device) : m_device(p_device) {}

    // Takes the first entry of each list, and value(0) gives 0 for an empty list. With the
    // defaults this gives 44100 Hz, 16 bits and 1 channel; the sample type is always SignedInt,
    // whatever the device lists.
    QAudioFormat preferredFormat() const override
    {
        QAudioFormat format;
        format.setSampleRate(m_device.sampleRates.value(0));
        format.setSampleSize(m_device.sampleSizes.value(0));
        format.setChannelCount(m_device.channelCounts.value(0));
        format.setCodec(QStringLiteral("audio/pcm"));
        format.setByteOrder(QAudioFormat::LittleEndian);
        format.setSampleType(QAudioFormat::SignedInt);
        return format;
    }

    // Every field must be in the device's lists. With the defaults, 48000 Hz, 24-bit, stereo,
    // unsigned passes, while 32000 Hz fails on the rate.
    bool isFormatSupported(const QAudioFormat& p_format) const override
    {
        return p_format.codec() == QLatin1String("audio/pcm") &&
               p_format.byteOrder() == QAudioFormat::LittleEndian &&
               m_device.sampleTypes.contains(p_format.sampleType()) &&
               m_device.sampleRates.contains(p_format.sampleRate()) &&
               m_device.sampleSizes.contains(p_format.sampleSize()) &&
               m_device.channelCounts.contains(p_format.channelCount());
    }

    QString deviceName() const override { return m_device.name; }
    QStringList supportedCodecs() override { return {QStringLiteral("audio/pcm")}; }
    QList<int> supportedSampleRates() override { return m_device.sampleRates; }
    QList<int> supportedChannelCounts() override { return m_device.channelCounts; }
    QList<int> supportedSampleSizes() override { return m_device.sampleSizes; }
    QList<QAudioFormat::Endian> supportedByteOrders() override { return {QAudioFormat::LittleEndian}; }
    QList<QAudioFormat::SampleType> supportedSampleTypes() override { return m_device.sampleTypes; }

private:
    Device m_device;
};

// Offers the registered devices as inputs only: outputs are neither listed nor created.
class FakeAudioPlugin : public QAudioSystemPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.qt.audiosystemfactory/5.0" FILE "FakeAudioPlugin.json")

public:
    // Output mode lists nothing. Handles are the UTF-8 names, which find() matches back.
    QList<QByteArray> availableDevices(QAudio::Mode p_mode) const override
    {
        QList<QByteArray> handles;
        if (p_mode != QAudio::AudioInput)
            return handles;
        QMutexLocker locker(&s_mutex);
        for (const Device& device : qAsConst(s_devices))
            handles.append(device.name.toUtf8());
        return handles;
    }

    // Makes an input for any handle, registered or not. The input enters the shared tables in its
    // own constructor.
    QAbstractAudioInput* createInput(const QByteArray& p_handle) override
    {
        return new FakeAudioInput(QString::fromUtf8(p_handle));
    }
    // No output back end: null for every handle.
    QAbstractAudioOutput* createOutput(const QByteArray&) override { return nullptr; }
    QAbstractAudioDeviceInfo* createDeviceInfo(const QByteArray& p_handle, QAudio::Mode) override
    {
        return new FakeAudioDeviceInfo(find(p_handle));
    }
};

void useOnlyFakeDevices()
{
    // With no library paths, Qt loads no audio plugins from disk, which leaves only the statically
    // imported one.
    QCoreApplication::setLibraryPaths(QStringList());
}

// Drops any entry of the same name and appends the new device, so it goes last. It then picks the
// input in realm "fake" with that name from Qt's list, or returns a null QAudioDeviceInfo when Qt
// does not list it.
QAudioDeviceInfo add(const Device& p_device)
{
    {
        QMutexLocker locker(&s_mutex);
        const auto sameName = [&](const Device& p_other) { return p_other.name == p_device.name; };
        s_devices.erase(std::remove_if(s_devices.begin(), s_devices.end(), sameName), s_devices.end());
        s_devices.append(p_device);
    }
    // Outside the lock: Qt's listing calls the plugin's availableDevices, which takes s_mutex
    // again and would deadlock on the non-recursive mutex.
    const QList<QAudioDeviceInfo> inputs = QAudioDeviceInfo::availableDevices(QAudio::AudioInput);
    for (const QAudioDeviceInfo& input : inputs) {
        if (input.realm() == QLatin1String("fake") && input.deviceName() == p_device.name)
            return input;
    }
    return QAudioDeviceInfo();
}

// Leaves the opened-input tables alone, so inputs already opened stay reachable and the counts
// keep their values.
void clear()
{
    QMutexLocker locker(&s_mutex);
    s_devices.clear();
}

// Null when no input was made on that name or the last one made is gone.
FakeAudioInput* openedInput(const QString& p_deviceName)
{
    QMutexLocker locker(&s_mutex);
    return s_openedInputs.value(p_deviceName);
}

int openedInputCount(const QString& p_deviceName)
{
    QMutexLocker locker(&s_mutex);
    return s_openedInputCounts.value(p_deviceName);
}

// A later input on the same name replaces the earlier one in the table, while the count grows by
// one.
FakeAudioInput::FakeAudioInput(const QString& p_deviceName) : m_deviceName(p_deviceName)
{
    QMutexLocker locker(&s_mutex);
    s_openedInputs.insert(m_deviceName, this);
    ++s_openedInputCounts[m_deviceName];
}

// Deletes its stream first. It then removes the table entry only if that entry is still this
// input, so destroying an older input does not hide a newer one.
FakeAudioInput::~FakeAudioInput()
{
    delete m_stream;
    QMutexLocker locker(&s_mutex);
    if (s_openedInputs.value(m_deviceName) == this)
        s_openedInputs.remove(m_deviceName);
}

// Fails while stopped or without a stream. readyRead is emitted directly, so directly connected
// readers have read the bytes before feed returns.
bool FakeAudioInput::feed(const QByteArray& p_bytes)
{
    // Only start() sets m_stream, and always to a FakeCaptureStream. QPointer becomes null once
    // the stream is deleted.
    auto* stream = static_cast<FakeCaptureStream*>(m_stream.data());
    if (!stream || m_state == QAudio::StoppedState)
        return false;
    stream->append(p_bytes);
    emit stream->readyRead();
    return true;
}

void FakeAudioInput::start(QIODevice*)
{
    // Push mode is not offered: the device fails at once.
    setState(QAudio::StoppedState);
}

// Stops first, which deletes any earlier stream, so each start hands out a fresh empty stream.
// ActiveState is emitted only after the stream is in place.
QIODevice* FakeAudioInput::start()
{
    stop();
    auto* stream = new FakeCaptureStream;
    // Unbuffered, so QIODevice reads nothing ahead on its own and each read reaches readData.
    stream->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_stream = stream;
    setState(QAudio::ActiveState);
    return stream;
}

void FakeAudioInput::stop()
{
    // A deleted stream nulls m_stream, so afterwards bytesReady returns 0 and feed returns false.
    delete m_stream;
    setState(QAudio::StoppedState);
}

int FakeAudioInput::bytesReady() const
{
    return m_stream ? int(m_stream->bytesAvailable()) : 0;
}

// Emits stateChanged only on an actual change, so calling stop() while already stopped signals
// nothing.
void FakeAudioInput::setState(QAudio::State p_state)
{
    if (m_state == p_state)
        return;
    m_state = p_state;
    emit stateChanged(p_state);
}

} // namespace FakeAudioDevices

// Imports the plugin statically, so Qt Multimedia finds it even with empty library paths.
Q_IMPORT_PLUGIN(FakeAudioPlugin)

#include "FakeAudioDevices.moc"
