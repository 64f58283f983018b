// DeviceAudioInput on fake capture devices: the bytes a test feeds into the QAudioInput's stream
// become sample blocks exactly as they would from a real device.
#include "DeviceFixture.h"
#include "TestEnvironment.h"
#include "audio/DeviceAudioInput.h"
#include "device/DeviceStore.h"
#include "processing/ThreadHandOver.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

using FakeAudioDevices::FakeAudioInput;

namespace {

QAudioFormat pcm(int p_rate, int p_size, QAudioFormat::SampleType p_type)
{
    QAudioFormat format;
    format.setSampleRate(p_rate);
    format.setSampleSize(p_size);
    format.setSampleType(p_type);
    format.setChannelCount(1);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    return format;
}

QByteArray bytes(std::initializer_list<int> p_values)
{
    QByteArray result;
    for (int value : p_values)
        result.append(char(value));
    return result;
}

QByteArray floats(std::initializer_list<float> p_values)
{
    QByteArray result;
    for (float value : p_values) {
        char raw[4];
        std::memcpy(raw, &value, 4);
        result.append(raw, 4);
    }
    return result;
}

// n little-endian 16-bit samples of one value.
QByteArray constant16(int p_count, qint16 p_value)
{
    QByteArray result;
    for (int i = 0; i < p_count; ++i) {
        result.append(char(p_value & 0xff));
        result.append(char((p_value >> 8) & 0xff));
    }
    return result;
}

// A device offering every format the tests open: odd sizes and types included, so that the
// input's own handling of them is what the tests see.
FakeAudioDevices::Device anyFormatDevice(const QString& p_name, QList<int> p_rates)
{
    FakeAudioDevices::Device device{p_name};
    device.sampleRates = p_rates;
    device.sampleSizes = {8, 12, 16, 24, 32, 64};
    device.channelCounts = {1};
    device.sampleTypes = {QAudioFormat::SignedInt, QAudioFormat::UnSignedInt, QAudioFormat::Float,
                          QAudioFormat::Unknown};
    return device;
}

} // namespace

class TestDeviceAudioInput : public QObject
{
    Q_OBJECT

    DeviceFixture fixture;

    // Opens and starts the input on a fresh fake device; the device's stream, or nullptr.
    FakeAudioInput* startOn(DeviceAudioInput& p_input, const QAudioFormat& p_format)
    {
        const QString name = QStringLiteral("Capture %1").arg(QLatin1String(QTest::currentTestFunction()));
        const AdvancedAudioDeviceInfo device =
            fixture.make(anyFormatDevice(name, {p_format.sampleRate()}), DeviceFixture::uniqueId());
        if (!p_input.setDevice(device, p_format))
            return nullptr;
        p_input.start();
        // The capture begins once the start's volume hand-over is done.
        if (!QTest::qWaitFor([&] { return !p_input.isHandingOver(); }, 5000))
            return nullptr;
        return FakeAudioDevices::openedInput(name);
    }

private slots:
    void init() { fixture.reset(); }

    void conversion_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QVector<double>>("expected");
        const int s = QAudioFormat::SignedInt;
        const int u = QAudioFormat::UnSignedInt;
        const int f = QAudioFormat::Float;
        const double b23 = 8388608.0;
        const double b31 = 2147483648.0;

        QTest::newRow("u8") << 8 << u << bytes({0x00, 0x80, 0xff}) << QVector<double>{-1.0, 0.0, 127.0 / 128};
        QTest::newRow("s8") << 8 << s << bytes({0x80, 0x00, 0x7f, 0xff})
                            << QVector<double>{-1.0, 0.0, 127.0 / 128, -1.0 / 128};
        QTest::newRow("s16") << 16 << s << bytes({0x00, 0x80, 0xff, 0x7f, 0x00, 0x00, 0xff, 0xff})
                             << QVector<double>{-1.0, 32767.0 / 32768, 0.0, -1.0 / 32768};
        QTest::newRow("u16") << 16 << u << bytes({0x00, 0x00, 0x00, 0x80, 0xff, 0xff})
                             << QVector<double>{-1.0, 0.0, 32767.0 / 32768};
        QTest::newRow("s24") << 24 << s << bytes({0xff, 0xff, 0xff, 0x00, 0x00, 0x80, 0xff, 0xff, 0x7f})
                             << QVector<double>{-1.0 / b23, -1.0, (b23 - 1) / b23};
        QTest::newRow("u24") << 24 << u << bytes({0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff})
                             << QVector<double>{0.0, -1.0, (b23 - 1) / b23};
        QTest::newRow("s32") << 32 << s << bytes({0x00, 0x00, 0x00, 0x80, 0xff, 0xff, 0xff, 0x7f, 1, 0, 0, 0})
                             << QVector<double>{-1.0, (b31 - 1) / b31, 1.0 / b31};
        QTest::newRow("u32") << 32 << u << bytes({0, 0, 0, 0, 0x00, 0x00, 0x00, 0x80, 0xff, 0xff, 0xff, 0xff})
                             << QVector<double>{-1.0, 0.0, (b31 - 1) / b31};
        // Floats are taken as they are, also beyond full scale, whatever size is declared.
        const QVector<double> floatValues{0.25, -1.5, 3.0};
        const QByteArray floatBytes = floats({0.25f, -1.5f, 3.0f});
        QTest::newRow("float 32") << 32 << f << floatBytes << floatValues;
        QTest::newRow("float declared 24") << 24 << f << floatBytes << floatValues;
        QTest::newRow("float declared 16") << 16 << f << floatBytes << floatValues;
        QTest::newRow("float declared 8") << 8 << f << floatBytes << floatValues;
        // A trailing partial sample is left out.
        QTest::newRow("s16 partial") << 16 << s << bytes({0x00, 0x40, 0x00, 0xc0, 0x12})
                                     << QVector<double>{0.5, -0.5};
        QTest::newRow("s24 partial") << 24 << s << bytes({0x00, 0x00, 0x40, 0x00, 0x00, 0xc0, 0x12, 0x34})
                                     << QVector<double>{0.5, -0.5};
        QTest::newRow("float partial") << 32 << f << floatBytes + bytes({1, 2, 3}) << floatValues;
        // Other sizes or types give an empty block, emitted all the same.
        QTest::newRow("size 12") << 12 << s << bytes({1, 2, 3, 4}) << QVector<double>{};
        QTest::newRow("float 64") << 64 << f << QByteArray(16, 0) << QVector<double>{};
        QTest::newRow("unknown type")
            << 16 << int(QAudioFormat::Unknown) << bytes({1, 2, 3, 4}) << QVector<double>{};
    }

    // At 1 Hz one period is one sample, so the third feed is converted as a whole.
    void conversion()
    {
        QFETCH(int, size);
        QFETCH(int, type);
        QFETCH(QByteArray, data);
        QFETCH(QVector<double>, expected);

        DeviceAudioInput input;
        QSignalSpy blocks(&input, &AbstractAudioInput::dataReady);
        FakeAudioInput* stream = startOn(input, pcm(1, size, QAudioFormat::SampleType(type)));
        QVERIFY(stream);
        const QByteArray period((size + 7) / 8, 0);
        QVERIFY(stream->feed(period));
        QVERIFY(stream->feed(period));
        QCOMPARE(blocks.count(), 0);
        QVERIFY(stream->feed(data));
        QCOMPARE(blocks.count(), 1);
        QCOMPARE(blocks.at(0).at(0).value<QVector<double>>(), expected);
    }

    // The samples at full scale as the converter gave them: its largest code and the one below
    // (a 16-bit source counts read in any wider format, or as floats), negative or positive.
    void fullScaleSamples_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("expected");
        const int s = QAudioFormat::SignedInt;
        const int u = QAudioFormat::UnSignedInt;
        const int f = QAudioFormat::Float;
        QTest::newRow("s16") << 16 << s
                             << bytes(
                                    {0x00, 0x80, 0xff, 0x7f, 0xfe, 0x7f, 0xfd, 0x7f, 0x01, 0x80, 0x00, 0x40})
                             << 4;
        QTest::newRow("s16 none") << 16 << s << bytes({0xfd, 0x7f, 0x03, 0x80, 0x00, 0x00}) << 0;
        QTest::newRow("s24 of a 16-bit source")
            << 24 << s << bytes({0x00, 0xff, 0x7f, 0x00, 0xfe, 0x7f, 0x00, 0xfd, 0x7f, 0x00, 0x00, 0x80})
            << 3;
        QTest::newRow("u8") << 8 << u << bytes({0xff, 0x00, 0xfe, 0xfd, 0x80}) << 3;
        QTest::newRow("float") << 32 << f
                               << floats({1.0f, -1.5f, 32767.0f / 32768, 0.5f, std::nanf(""), -0.9999f}) << 3;
    }

    void fullScaleSamples()
    {
        QFETCH(int, size);
        QFETCH(int, type);
        QFETCH(QByteArray, data);
        QFETCH(int, expected);

        // Without an endpoint the input keeps the full volume: the fake device, unlike Qt's back
        // ends, would not apply a volume handed over to its bytes.
        const QString name = QStringLiteral("Full scale %1").arg(QLatin1String(QTest::currentDataTag()));
        const AdvancedAudioDeviceInfo device = fixture.make(anyFormatDevice(name, {1}), QString());
        DeviceAudioInput input;
        QSignalSpy counts(&input, &AbstractAudioInput::fullScaleSamples);
        QSignalSpy blocks(&input, &AbstractAudioInput::dataReady);
        QVERIFY(input.setDevice(device, pcm(1, size, QAudioFormat::SampleType(type))));
        input.start();
        // The capture begins once the start's volume hand-over is done.
        QTRY_VERIFY(!input.isHandingOver());
        FakeAudioInput* stream = FakeAudioDevices::openedInput(name);
        QVERIFY(stream);
        const QByteArray period((size + 7) / 8, 0);
        QVERIFY(stream->feed(period));
        QVERIFY(stream->feed(period));
        QVERIFY(stream->feed(data));
        QCOMPARE(blocks.count(), 1);
        QCOMPARE(counts.count(), 1);
        const int samples = blocks.at(0).at(0).value<QVector<double>>().size();
        QCOMPARE(counts.at(0).at(0).toInt(), expected);
        QCOMPARE(counts.at(0).at(1).toInt(), samples);
    }

    // A block clips from a thousandth of its samples at full scale: measured on the test daemon,
    // loud pink noise that was not clipped gives none, or a stray one or two in a second.
    void clippingShare_data()
    {
        QTest::addColumn<int>("fullScale");
        QTest::addColumn<int>("samples");
        QTest::addColumn<bool>("clipping");
        QTest::newRow("none") << 0 << 48000 << false;
        QTest::newRow("two stray peaks") << 2 << 48000 << false;
        QTest::newRow("just below") << 47 << 48000 << false;
        QTest::newRow("a thousandth") << 48 << 48000 << true;
        QTest::newRow("pink noise at 6 times full scale") << 22742 << 48168 << true;
        QTest::newRow("empty block") << 0 << 0 << false;
    }

    void clippingShare()
    {
        QFETCH(int, fullScale);
        QFETCH(int, samples);
        QFETCH(bool, clipping);
        QCOMPARE(AbstractAudioInput::isClipping(fullScale, samples), clipping);
    }

    void smoothedPeakAndSaturation()
    {
        DeviceAudioInput input;
        QSignalSpy saturation(&input, &AbstractAudioInput::saturationIndex);
        QSignalSpy blocks(&input, &AbstractAudioInput::dataReady);
        FakeAudioInput* stream = startOn(input, pcm(1, 16, QAudioFormat::SignedInt));
        QVERIFY(stream);
        QCOMPARE(input.smoothedPeak(), 0.0);
        stream->feed(constant16(1, 0));
        stream->feed(constant16(1, 0));

        const QByteArray fullScale = constant16(1, -32768);
        const QByteArray silence = constant16(1, 0);
        const QList<QPair<QByteArray, double>> steps{
            {fullScale, 0.5}, {fullScale, 0.75}, {fullScale, 0.875}, {silence, 0.4375}};
        for (const auto& step : steps) {
            stream->feed(step.first);
            QCOMPARE(input.smoothedPeak(), step.second);
        }
        QCOMPARE(blocks.count(), 4);
        QList<int> indexes;
        for (const QList<QVariant>& arguments : qAsConst(saturation))
            indexes.append(arguments.at(0).toInt());
        QCOMPARE(indexes, (QList<int>{50, 75, 88, 44}));
    }

    // Float samples beyond full scale (or infinite) count as full scale: the index stays within
    // 0..100 and comes down as it does for integer samples.
    void saturationOfFloatsBeyondFullScale()
    {
        DeviceAudioInput input;
        QSignalSpy saturation(&input, &AbstractAudioInput::saturationIndex);
        FakeAudioInput* stream = startOn(input, pcm(1, 32, QAudioFormat::Float));
        QVERIFY(stream);
        stream->feed(floats({0.0f}));
        stream->feed(floats({0.0f}));

        const float huge = std::numeric_limits<float>::max();
        const float infinite = std::numeric_limits<float>::infinity();
        for (const QByteArray& block :
             {floats({2.0f}), floats({-2.0f, 0.5f}), floats({huge}), floats({-infinite}), floats({0.0f})})
            stream->feed(block);
        QList<int> indexes;
        for (const QList<QVariant>& arguments : qAsConst(saturation))
            indexes.append(arguments.at(0).toInt());
        QCOMPARE(indexes, (QList<int>{50, 75, 88, 94, 47}));
        QCOMPARE(input.smoothedPeak(), 0.46875);
    }

    // 8000 Hz, 16 bits: one period is 16000 bytes. Each feed carries a value of its own, so the
    // block shows which bytes reached it.
    void blockTiming()
    {
        DeviceAudioInput input;
        QSignalSpy blocks(&input, &AbstractAudioInput::dataReady);
        FakeAudioInput* stream = startOn(input, pcm(8000, 16, QAudioFormat::SignedInt));
        QVERIFY(stream);
        const int period = 16000;
#if defined(Q_OS_LINUX)
        // Qt's PulseAudio back end would deliver in fragments of the buffer size.
        QCOMPARE(stream->bufferSize(), 0);
#else
        QCOMPARE(stream->bufferSize(), 3 * period);
#endif

        // Two periods dropped: a block only once the third has filled the buffer.
        stream->feed(constant16(period / 2 - 1, 1));
        stream->feed(constant16(1, 2));
        stream->feed(constant16(period / 2, 3));
        stream->feed(constant16(period / 2 - 1, 4));
        QCOMPARE(blocks.count(), 0);
        // A read from just below to well above a period: one block longer than a second.
        stream->feed(constant16(period / 4, 5));
        QCOMPARE(blocks.count(), 1);
        QVector<double> block = blocks.at(0).at(0).value<QVector<double>>();
        QCOMPARE(block.size(), 7999 + 4000);
        QCOMPARE(block.first(), 4.0 / 32768);
        QCOMPARE(block.last(), 5.0 / 32768);
        // The next period starts empty.
        stream->feed(constant16(period / 2 - 1, 6));
        QCOMPARE(blocks.count(), 1);
        stream->feed(constant16(1, 7));
        QCOMPARE(blocks.count(), 2);
        QCOMPARE(blocks.at(1).at(0).value<QVector<double>>().size(), 8000);

        // A partial period before a stop is discarded, and the restart drops two periods again.
        stream->feed(constant16(period / 2 - 1, 8));
        input.stop();
        input.start();
        QTRY_VERIFY(!input.isHandingOver());
        stream = FakeAudioDevices::openedInput(stream->deviceName());
        QVERIFY(stream);
        stream->feed(constant16(1, 9));
        stream->feed(constant16(period / 2 - 1, 10));
        stream->feed(constant16(period / 2, 11));
        QCOMPARE(blocks.count(), 2);
        stream->feed(constant16(period / 2, 12));
        QCOMPARE(blocks.count(), 3);
        block = blocks.at(2).at(0).value<QVector<double>>();
        QCOMPARE(block.size(), 8000);
        QCOMPARE(block.first(), 12.0 / 32768);
    }

    void nothingWithoutDevice()
    {
        DeviceAudioInput input;
        input.start();
        input.stop();
        QCOMPARE(input.format(), QAudioFormat());
    }

    // A rejected format leaves no QAudioInput behind, even when an earlier device worked.
    void rejectedFormat()
    {
        DeviceAudioInput input;
        QSignalSpy blocks(&input, &AbstractAudioInput::dataReady);
        const QAudioFormat format = pcm(48000, 16, QAudioFormat::SignedInt);
        FakeAudioInput* stream = startOn(input, format);
        QVERIFY(stream);
        QCOMPARE(input.format(), format);
        const QString name = stream->deviceName();

        FakeAudioDevices::Device device{QStringLiteral("Sixteen bits only")};
        device.sampleSizes = {16};
        QVERIFY(!input.setDevice(fixture.make(device, QString()), pcm(48000, 24, QAudioFormat::SignedInt)));
        QCOMPARE(input.format(), QAudioFormat());
        QVERIFY(!FakeAudioDevices::openedInput(name));
        QVERIFY(!FakeAudioDevices::openedInput(device.name));
        const int opened = FakeAudioDevices::openedInputCount(device.name);
        input.start();
        input.stop();
        QCOMPARE(FakeAudioDevices::openedInputCount(device.name), opened);
        QCOMPARE(blocks.count(), 0);
    }

    // The endpoint goes to 0 dB and the QAudioInput takes the volume the endpoint had, at
    // setDevice and again at every start.
    void volumeHandOver()
    {
        fixture.endpoints.setRange({-60.0, 12.0, 0.5});
        const QString id = DeviceFixture::uniqueId();
        const AdvancedAudioDeviceInfo device = fixture.make("Handed over", id, -6.0, 0.5);
        const int setsBefore = fixture.endpoints.volumeSets().size();
        DeviceAudioInput input;
        QVERIFY(input.setDevice(device, pcm(48000, 16, QAudioFormat::SignedInt)));
        QTRY_VERIFY(!input.isHandingOver());
        FakeAudioInput* stream = FakeAudioDevices::openedInput("Handed over");
        QVERIFY(stream);
        QCOMPARE(fixture.endpoints.volumeSets().mid(setsBefore), (QList<QPair<QString, double>>{{id, 0.0}}));
        QCOMPARE(stream->volume(), 0.5);

        // Now the endpoint reports its 0 dB scalar, which the start hands over in turn.
        input.start();
        QTRY_VERIFY(!input.isHandingOver());
        QCOMPARE(fixture.endpoints.volumeSets().mid(setsBefore),
                 (QList<QPair<QString, double>>{{id, 0.0}, {id, 0.0}}));
        QCOMPARE(stream->volume(), 60.0 / 72.0);
    }

    // Without a capture endpoint the volume is unknown: the capture is not silenced.
    void deviceWithoutEndpointKeepsFullVolume()
    {
        const int setsBefore = fixture.endpoints.volumeSets().size();
        DeviceAudioInput input;
        QVERIFY(input.setDevice(fixture.make("No endpoint"), pcm(48000, 16, QAudioFormat::SignedInt)));
        input.start();
        QTRY_VERIFY(!input.isHandingOver());
        FakeAudioInput* stream = FakeAudioDevices::openedInput("No endpoint");
        QVERIFY(stream);
        QCOMPARE(stream->volume(), 1.0);
        QCOMPARE(fixture.endpoints.volumeSets().size(), setsBefore);
    }

    // An endpoint device (one the endpoint layer lists, as PulseAudio's sources on Linux) is read
    // through its endpoint's stream alone, in the format asked for whatever the endpoint's own, the
    // volume handed over applied to its samples; Qt Multimedia opens nothing.
    void endpointDeviceReadThroughItsStream()
    {
        fixture.endpoints.setListsCaptureDevices(true);
        fixture.endpoints.setRange({-60.0, 12.0, 0.5});
        const QString id = DeviceFixture::uniqueId();
        const AdvancedAudioDeviceInfo device =
            fixture.makeEndpointDevice("Endpoint mic", id, "Endpoint microphone",
                                       {44100, 32, CaptureFormat::SampleType::Float, 2}, -6.0, 0.5);
        DeviceAudioInput input;
        QSignalSpy blocks(&input, &AbstractAudioInput::dataReady);
        const QAudioFormat format = pcm(8000, 16, QAudioFormat::SignedInt);
        QVERIFY(input.setDevice(device, format));
        QCOMPARE(input.format(), format);
        // The endpoint went to 0 dB; the start hands its new scalar over in turn.
        QTRY_VERIFY(!input.isHandingOver());
        QCOMPARE(fixture.endpoints.volumeSets().last(), (QPair<QString, double>{id, 0.0}));
        input.start();
        QTRY_VERIFY(!input.isHandingOver());
        QCOMPARE(FakeAudioDevices::openedInputCount("Endpoint mic"), 0);
        const QList<FakeCaptureStream*> streams = fixture.endpoints.openedCaptures(id);
        QCOMPARE(streams.size(), 1);
        QVERIFY(streams.first()->isStarted());

        // 8000 Hz, 16 bits: one period is 8000 samples; two are dropped while the device settles.
        // Each is read before the next comes, as a second of sound is.
        for (qint16 value : {100, 200, 1000}) {
            streams.first()->feed(constant16(8000, value));
            QTRY_COMPARE(streams.first()->bytesAvailable(), 0);
        }
        QTRY_COMPARE(blocks.count(), 1);
        const QVector<double> block = blocks.first().first().value<QVector<double>>();
        QCOMPARE(block.size(), 8000);
        QCOMPARE(block.first(), 1000.0 / 32768 * (60.0 / 72.0));

        // Its loss is told as any capture's.
        QSignalSpy lost(&input, &DeviceAudioInput::captureLost);
        fixture.endpoints.removeEndpoint(id);
        QVERIFY(lost.wait(5000));
        input.stop();
        QVERIFY(fixture.endpoints.openedCaptures(id).isEmpty());
    }

    // An endpoint device refuses what its stream cannot deliver, and opens nothing then; a device
    // that stands for none found opens nothing either.
    void endpointDeviceRefusesFormats()
    {
        fixture.endpoints.setListsCaptureDevices(true);
        const QString id = DeviceFixture::uniqueId();
        const AdvancedAudioDeviceInfo device = fixture.makeEndpointDevice("Endpoint mic", id);
        DeviceAudioInput input;
        QVERIFY(input.setDevice(device, pcm(48000, 16, QAudioFormat::SignedInt)));
        QVERIFY(!input.setDevice(device, pcm(48000, 12, QAudioFormat::SignedInt)));
        QCOMPARE(input.format(), QAudioFormat());
        input.start();
        QVERIFY(fixture.endpoints.openedCaptures(id).isEmpty());

        QVERIFY(!input.setDevice(AdvancedAudioDeviceInfo(QAudioDeviceInfo()),
                                 pcm(48000, 16, QAudioFormat::SignedInt)));
        input.start();
        input.stop();
        QCOMPARE(input.format(), QAudioFormat());
    }

    void offsetAndResponseFromTheDevice()
    {
        AdvancedAudioDeviceInfo device = fixture.make("Calibrated mic", DeviceFixture::uniqueId(), 0.0, 1.0);
        DeviceAudioInput input;
        QVERIFY(input.setDevice(device, pcm(48000, 16, QAudioFormat::SignedInt)));
        QVERIFY(!input.hasFrequencyResponse());
        QVERIFY(input.frequencyResponse().isEmpty());
        QCOMPARE(input.dBOffset(), device.dBOffset());

        // The store is shared: a calibration made through another copy reaches the input.
        device.parseCalibration("Sens Factor =-3dB\n20\t1.5\n1000\t0\n20000\t-2\n");
        const QVector<QPair<double, double>> response{{20.0, 1.5}, {1000.0, 0.0}, {20000.0, -2.0}};
        QCOMPARE(input.frequencyResponse(), response);
        QVERIFY(input.hasFrequencyResponse());
        QCOMPARE(input.dBOffset(), device.dBOffset());
    }

    // The device store edited on disk while measuring (another program, or a hand): the running
    // measurement keeps the sensitivity it started with, for any valid number; a calibration made
    // in this program is taken at once, and the next start reads the store.
    void storedSensitivityEditedWhileMeasuring_data()
    {
        QTest::addColumn<QString>("edited");
        QTest::newRow("0") << QStringLiteral("0");
        QTest::newRow("another calibration") << QStringLiteral("-12.5");
        QTest::newRow("positive") << QStringLiteral("3.25");
    }

    void storedSensitivityEditedWhileMeasuring()
    {
        QFETCH(QString, edited);
        AdvancedAudioDeviceInfo device = fixture.make("Calibrated mic", DeviceFixture::uniqueId(), 0.0, 1.0);
        device.setSensitivity(-6.04, true);
        DeviceAudioInput input;
        QVERIFY(input.setDevice(device, pcm(48000, 16, QAudioFormat::SignedInt)));
        input.start();
        const double offset = input.dBOffset();
        QCOMPARE(offset, device.dBOffset());

        // Changed by hand: the line of the sensitivity edited, the file written over.
        const QString store = DeviceStore::fileName();
        QFile file(store);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        const QRegularExpression line(QStringLiteral("(?m)^sensitivity=.*$"));
        QVERIFY(text.contains(line));
        text.replace(line, QStringLiteral("sensitivity=") + edited);
        QVERIFY(StoreDamage::editByHand(text.toUtf8()));
        QCOMPARE(DeviceStore::value(device.id(), QStringLiteral("sensitivity")).toString(), edited);

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral(
                                 "Stored sensitivity of Calibrated mic changed to .* by another program; "
                                 "-6.04 dB stays in force until the measurement starts again")));
        QCOMPARE(input.dBOffset(), offset);
        QCOMPARE(input.dBOffset(), offset);

        // A calibration made in this program, through another copy of the device, applies at once.
        AdvancedAudioDeviceInfo other = device;
        other.setSensitivity(-8.5, true);
        QCOMPARE(input.dBOffset(), other.dBOffset());
        QVERIFY(qAbs(input.dBOffset() - (offset + 8.5 - 6.04)) < 1e-9);

        // The next start reads the store.
        input.stop();
        QVERIFY(StoreDamage::editByHand(text.toUtf8()));
        input.start();
        QVERIFY2(qAbs(input.dBOffset() - (offset - 6.04 - edited.toDouble())) < 1e-9,
                 qPrintable(QString::number(input.dBOffset() - offset)));
        input.stop();
    }

    // A worker thread reads the device copy (as a processing module does) while this thread
    // replaces the device, starts and stops. Run under ThreadSanitizer, this shows the copy is
    // guarded.
    void deviceCopyReadFromAWorkerThread()
    {
        AdvancedAudioDeviceInfo quiet = fixture.make("Quiet mic", DeviceFixture::uniqueId("a"), 0.0, 1.0);
        quiet.setSensitivity(-10.0, true);
        AdvancedAudioDeviceInfo loud = fixture.make("Loud mic", DeviceFixture::uniqueId("b"), 0.0, 1.0);
        loud.setSensitivity(-30.0, true);
        const QSet<double> offsets{quiet.dBOffset(), loud.dBOffset()};
        const QAudioFormat format = pcm(48000, 16, QAudioFormat::SignedInt);

        DeviceAudioInput input;
        QVERIFY(input.setDevice(quiet, format));
        std::atomic<bool> done{false};
        std::atomic<int> wrong{0};
        std::atomic<int> reads{0};
        QThread* worker = QThread::create([&] {
            while (!done.load()) {
                if (!offsets.contains(input.dBOffset()))
                    ++wrong;
                const QAudioFormat seen = input.format();
                if (seen != format && seen != QAudioFormat())
                    ++wrong;
                input.frequencyResponse();
                ++reads;
            }
            // QThread::wait joins through Qt's own wait condition.
            ThreadHandOver::handOver();
        });
        worker->start();
        for (int i = 0; i < 40; ++i) {
            QVERIFY(input.setDevice(i % 2 ? quiet : loud, format));
            input.start();
            input.stop();
        }
        while (reads.load() < 40)
            QThread::yieldCurrentThread();
        done = true;
        QVERIFY(worker->wait(10000));
        ThreadHandOver::takeOver();
        delete worker;
        QCOMPARE(wrong.load(), 0);
    }
};

VELMIRA_TEST_MAIN(TestDeviceAudioInput)
#include "tst_deviceaudioinput.moc"
