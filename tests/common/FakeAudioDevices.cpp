#include "FakeAudioDevices.h"

#include <QAudioSystemPlugin>
#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QtPlugin>

#include <algorithm>

namespace FakeAudioDevices {

namespace {

QMutex s_mutex;
QList<Device> s_devices; // guarded by s_mutex

Device find(const QByteArray& p_handle)
{
    QMutexLocker locker(&s_mutex);
    for (const Device& device : qAsConst(s_devices)) {
        if (device.name.toUtf8() == p_handle)
            return device;
    }
    return Device{QString::fromUtf8(p_handle), {}, {}, {}};
}

} // namespace

class FakeAudioDeviceInfo : public QAbstractAudioDeviceInfo
{
    Q_OBJECT

public:
    explicit FakeAudioDeviceInfo(const Device& p_device) : m_device(p_device) {}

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

    bool isFormatSupported(const QAudioFormat& p_format) const override
    {
        return p_format.codec() == QLatin1String("audio/pcm") &&
               p_format.byteOrder() == QAudioFormat::LittleEndian &&
               (p_format.sampleType() == QAudioFormat::SignedInt ||
                p_format.sampleType() == QAudioFormat::UnSignedInt) &&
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
    QList<QAudioFormat::SampleType> supportedSampleTypes() override
    {
        return {QAudioFormat::SignedInt, QAudioFormat::UnSignedInt};
    }

private:
    Device m_device;
};

class FakeAudioPlugin : public QAudioSystemPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.qt.audiosystemfactory/5.0" FILE "FakeAudioPlugin.json")

public:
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

    QAbstractAudioInput* createInput(const QByteArray&) override { return nullptr; }
    QAbstractAudioOutput* createOutput(const QByteArray&) override { return nullptr; }
    QAbstractAudioDeviceInfo* createDeviceInfo(const QByteArray& p_handle, QAudio::Mode) override
    {
        return new FakeAudioDeviceInfo(find(p_handle));
    }
};

void useOnlyFakeDevices()
{
    QCoreApplication::setLibraryPaths(QStringList());
}

QAudioDeviceInfo add(const Device& p_device)
{
    {
        QMutexLocker locker(&s_mutex);
        const auto sameName = [&](const Device& p_other) { return p_other.name == p_device.name; };
        s_devices.erase(std::remove_if(s_devices.begin(), s_devices.end(), sameName), s_devices.end());
        s_devices.append(p_device);
    }
    const QList<QAudioDeviceInfo> inputs = QAudioDeviceInfo::availableDevices(QAudio::AudioInput);
    for (const QAudioDeviceInfo& input : inputs) {
        if (input.realm() == QLatin1String("fake") && input.deviceName() == p_device.name)
            return input;
    }
    return QAudioDeviceInfo();
}

void clear()
{
    QMutexLocker locker(&s_mutex);
    s_devices.clear();
}

} // namespace FakeAudioDevices

Q_IMPORT_PLUGIN(FakeAudioPlugin)

#include "FakeAudioDevices.moc"
