// The Linux endpoint layer against a real PulseAudio daemon with the virtual source "testmic",
// which scripts/test.sh starts. The volume is set and checked with pactl, apart from the code
// under test.
#include "PulseTestDaemon.h"
#include "PulseTestDevice.h"
#include "TestEnvironment.h"
#include "device/AdvancedAudioDeviceInfo.h"
#include "endpoint/CaptureEndpoints.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

const QString sourceName = QStringLiteral("testmic");

// The source's raw volume of its first channel as pactl shows it (65536 = 100 % = 0 dB).
int rawSourceVolume()
{
    QString output;
    const bool ok = PulseTestDaemon::pactl({"get-source-volume", sourceName}, &output);
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(":\\s*(\\d+)\\s*/")).match(output);
    return ok && match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The source as the engine lists it, fully constructed.
std::optional<AdvancedAudioDeviceInfo> testmicDevice()
{
    for (const AdvancedAudioDeviceInfo& device : AdvancedAudioDeviceInfo::availableInputDevices()) {
        if (device.name() == sourceName)
            return device;
    }
    return std::nullopt;
}

std::optional<CaptureEndpoints::Endpoint> listedEndpoint(const QString& p_id)
{
    for (const CaptureEndpoints::Endpoint& endpoint : CaptureEndpoints::instance()->activeEndpoints()) {
        if (endpoint.id == p_id)
            return endpoint;
    }
    return std::nullopt;
}

} // namespace

class TestPulseEndpoints : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { VELMIRA_REQUIRE_PULSE_DAEMON(); }

    void listsTheSourceAsEndpoint()
    {
        bool found = false;
        for (const CaptureEndpoints::Endpoint& endpoint : CaptureEndpoints::instance()->activeEndpoints()) {
            QVERIFY2(!endpoint.id.endsWith(".monitor"), "monitors of sinks are no capture endpoints");
            found = found || (endpoint.id == sourceName && endpoint.name == sourceName);
        }
        QVERIFY(found);
        QVERIFY(!CaptureEndpoints::instance()->systemEffectsValue(sourceName));
        QVERIFY(!CaptureEndpoints::instance()->osVersion());
        QVERIFY(!CaptureEndpoints::instance()->volume("no-such-source"));
    }

    // Each source with the server's description and its own sample format, as the engine lists the
    // capture devices on Linux; a source added later is in the next list.
    void listsTheSourcesWithDescriptionAndFormat()
    {
        QVERIFY(CaptureEndpoints::instance()->listsCaptureDevices());
        const std::optional<CaptureEndpoints::Endpoint> testmic = listedEndpoint(sourceName);
        QVERIFY(testmic);
        QCOMPARE(testmic->name, sourceName);
        QCOMPARE(testmic->description, QString("TestMic"));
        QCOMPARE(testmic->format.sampleRate, 48000);
        QCOMPARE(testmic->format.sampleBits, 16);
        QCOMPARE(testmic->format.sampleType, CaptureFormat::SampleType::SignedInt);
        QCOMPARE(testmic->format.channels, 1);
        QVERIFY(!listedEndpoint("vsink.monitor"));

        PulseTestDaemon::RemovableSource stereo(QStringLiteral("floatmic"), QStringLiteral("float32le"),
                                                44100, 2);
        QVERIFY(!listedEndpoint(stereo.name()));
        QVERIFY(stereo.add());
        const std::optional<CaptureEndpoints::Endpoint> added = listedEndpoint(stereo.name());
        QVERIFY(added);
        QCOMPARE(added->description, stereo.description());
        QCOMPARE(added->format.sampleRate, 44100);
        QCOMPARE(added->format.sampleBits, 32);
        QCOMPARE(added->format.sampleType, CaptureFormat::SampleType::Float);
        QCOMPARE(added->format.channels, 2);
        QVERIFY(!listedEndpoint(stereo.sink() + ".monitor"));

        // The engine's device: the endpoint itself, read in the engine's own format.
        const std::optional<AdvancedAudioDeviceInfo> device = PulseTestDevice::named(stereo.name());
        QVERIFY(device);
        QVERIFY(device->isEndpointDevice());
        QCOMPARE(device->description(), stereo.description());
        QCOMPARE(device->supportedSampleRates(), (QList<int>{48000, 44100}));
        QVERIFY(device->isFormatSupported(device->preferredFormat()));
        QVERIFY(stereo.remove());
        QVERIFY(!PulseTestDevice::named(stereo.name()));
    }

    // The device store's groups stay those that devices listed by Qt Multimedia had: its name of
    // a PulseAudio source is the source's name, whose endpoint id names the group.
    void deviceNamedAsQtMultimediaNamesIt()
    {
        const std::optional<AdvancedAudioDeviceInfo> endpointDevice = testmicDevice();
        QVERIFY(endpointDevice);
        QAudioDeviceInfo listedByQt;
        for (const QAudioDeviceInfo& input : QAudioDeviceInfo::availableDevices(QAudio::AudioInput)) {
            if (input.deviceName() == sourceName)
                listedByQt = input;
        }
        QVERIFY2(!listedByQt.isNull(), "Qt Multimedia does not list the source testmic");
        const AdvancedAudioDeviceInfo qtDevice(listedByQt);
        QCOMPARE(endpointDevice->name(), qtDevice.name());
        QCOMPARE(endpointDevice->id(), qtDevice.id());
        QCOMPARE(endpointDevice->id(), sourceName);
    }

    // The server's default source, also after it changed; the daemon's own default is testmic.
    void reportsTheDefaultSource()
    {
        QCOMPARE(CaptureEndpoints::instance()->defaultEndpointId(), sourceName);
        QVERIFY(PulseTestDaemon::pactl({"set-default-source", "vsink.monitor"}));
        const QString changed = CaptureEndpoints::instance()->defaultEndpointId();
        QVERIFY(PulseTestDaemon::pactl({"set-default-source", sourceName}));
        QCOMPARE(changed, QString("vsink.monitor"));
        QCOMPARE(CaptureEndpoints::instance()->defaultEndpointId(), sourceName);
    }

    void matchesReadsAndSetsTheVolume()
    {
        QVERIFY(PulseTestDaemon::pactl({"--", "set-source-volume", sourceName, "-12dB"}));
        const int lowered = rawSourceVolume();
        QVERIFY(lowered > 0 && lowered < 65536);

        std::optional<AdvancedAudioDeviceInfo> source = testmicDevice();
        QVERIFY2(source, "the source testmic is not listed");
        AdvancedAudioDeviceInfo& device = *source;
        QCOMPARE(device.id(), sourceName);
        QVERIFY2(std::abs(device.volumeDb() + 12.0) < 0.01, qPrintable(QString::number(device.volumeDb())));
        QCOMPARE(device.volumeScalar(), lowered / 65536.0);

        device.setVolumeDb(0.0);
        QCOMPARE(rawSourceVolume(), 65536);
        QCOMPARE(device.volumeDb(), 0.0);
        QCOMPARE(device.volumeScalar(), 1.0);
    }

    // Levels beyond the range are limited to it, on the endpoint itself.
    void limitsTheLevelToTheRange()
    {
        const std::optional<CaptureEndpoints::VolumeRange> range =
            CaptureEndpoints::instance()->volumeRange(sourceName);
        QVERIFY(range);
        QVERIFY(range->minimumDb < -60.0 && range->maximumDb > 0.0 && range->incrementDb > 0.0);

        std::optional<AdvancedAudioDeviceInfo> source = testmicDevice();
        QVERIFY(source);
        AdvancedAudioDeviceInfo& device = *source;
        device.setVolumeDb(100.0);
        QVERIFY2(std::abs(device.volumeDb() - range->maximumDb) < 0.01,
                 qPrintable(QString::number(device.volumeDb())));
        device.setVolumeDb(0.0);
        QCOMPARE(rawSourceVolume(), 65536);
    }
};

VELMIRA_TEST_MAIN(TestPulseEndpoints)
#include "tst_pulseendpoints.moc"
