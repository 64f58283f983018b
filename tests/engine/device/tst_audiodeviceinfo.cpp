/*
 * Qt Test cases for AdvancedAudioDeviceInfo, each building devices through DeviceFixture and
 * checking names, microphone types, dB offsets, level ranges, offered formats, device listings and
 * the calibration data kept in DeviceStore. Data-driven slots pair a _data function, which fills
 * named columns row by row, with a test that reads them through QFETCH. Devices made with an id
 * share their stored values through DeviceStore, while devices made without one keep them in
 * memory. Tests move TestClock forward where timing matters, and the endpoint layer is controlled
 * through fixture.endpoints.
 */
#include "DeviceFixture.h"
#include "TestEnvironment.h"
#include "device/DeviceStore.h"
#include "dsp/SignalProcessingToolbox.h"

#include <QSettings>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <limits>

using SignalProcessingToolbox::halfPowerDb;
using SignalProcessingToolbox::referencePressureDb;

// Needed so that QTest::addColumn<MicrophoneType> and QFETCH can carry the enum through the
// QVariant-based test data; without it those calls do not compile.
Q_DECLARE_METATYPE(MicrophoneType)

namespace {

// Uses an absolute tolerance. If either side is NaN, the difference is NaN and the <= is false, so
// NaN never counts as near anything, not even another NaN.
bool near(double p_actual, double p_expected, double p_tolerance = 1e-9)
{
    return std::abs(p_actual - p_expected) <= p_tolerance;
}

// Prints actual and expected with 17 significant digits, enough to tell two doubles apart, so a
// failure shows how far off the value was instead of two equal-looking roundings.
#define QCOMPARE_NEAR(actual, expected, tolerance)                                                           \
    QVERIFY2(near((actual), (expected), (tolerance)), qPrintable(QStringLiteral("%1 is %2, expected %3")     \
                                                                     .arg(#actual)                           \
                                                                     .arg(actual, 0, 'g', 17)                \
                                                                     .arg(expected, 0, 'g', 17)))

} // namespace

// Qt Test runs each private slot as a test function in declaration order. init() resets only the
// fixture, so clock keeps any time advanced by an earlier test.
class TestAudioDeviceInfo : public QObject
{
    Q_OBJECT

    DeviceFixture fixture;
    // Tests advance this clock to make time-dependent behaviour happen: the Mm6 offset reads its
    // volume again after time has passed, and calibration dates are compared against
    // TestClock::now().
    TestClock clock;

private slots:
    // Qt Test calls init() before every test function and before each of its data rows, so every
    // row starts with a freshly reset fixture.
    void init() { fixture.reset(); }

    // The rows pin down the name rules. Type matching ignores case, but the preset gain needs "dB"
    // written that way ("18db" gives 0). When both "12dB" and "18dB" appear, 12 wins. A Umik
    // marker outranks "Shure", and "Shure" outranks MM6. Only the Umik and Mm6 types have a serial
    // number.
    void typeAndPresetGainFromName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<MicrophoneType>("type");
        QTest::addColumn<double>("presetGain");
        QTest::addColumn<bool>("hasSerialNumber");

        // "umik-1" is still recognised as a Umik, but "18db" yields no preset, so the analogue
        // gain is 0.
        QTest::newRow("umik in lower case, 18db not in the right case")
            << "umik-1 18db" << MicrophoneType::Umik << 0.0 << true;
        QTest::newRow("UMIK with 18dB") << "UMIK-1 18dB" << MicrophoneType::Umik << 18.0 << true;
        QTest::newRow("UMIK with 12dB") << "UMIK-2 12dB" << MicrophoneType::Umik << 12.0 << true;
        QTest::newRow("both gains: 12 wins") << "UMIK-1 18dB 12dB" << MicrophoneType::Umik << 12.0 << true;
        // "u18" alone is enough to make the device a Umik, even though the name starts with
        // "Shure".
        QTest::newRow("U18 and Shure: Umik first") << "Shure u18" << MicrophoneType::Umik << 0.0 << true;
        QTest::newRow("Shure and MM6: Shure first") << "SHURE MM6" << MicrophoneType::Shure << 0.0 << false;
        QTest::newRow("MM-6") << "Orvane mm-6 USB" << MicrophoneType::Mm6 << 0.0 << true;
        QTest::newRow("MM6") << "MM6" << MicrophoneType::Mm6 << 0.0 << true;
        QTest::newRow("anything else") << "Line In (Built-in)" << MicrophoneType::Generic << 0.0 << false;
    }

    void typeAndPresetGainFromName()
    {
        QFETCH(QString, name);
        QFETCH(MicrophoneType, type);
        QFETCH(double, presetGain);
        QFETCH(bool, hasSerialNumber);

        // Made without an id, so nothing stored can supply an analogue gain, and a Umik shows its
        // preset.
        const AdvancedAudioDeviceInfo device = fixture.make(name);
        QCOMPARE(device.name(), name);
        QCOMPARE(device.type(), type);
        QCOMPARE(device.hasSerialNumber(), hasSerialNumber);
        // Without a stored analogue gain a Umik takes its preset gain as analogue gain.
        if (type == MicrophoneType::Umik)
            QCOMPARE(device.analogGain(), presetGain);
    }

    // Contrasts the two empty states: a default-constructed object is MicrophoneType::Invalid with
    // -1 volumes and no sensitivity, while one wrapping a null QAudioDeviceInfo is Generic with no
    // rates and no usable format. Neither has a capture device.
    void devicesWithoutCaptureDevice()
    {
        // The count is taken first so the final compare proves that none of the getters below
        // asked the endpoint layer for a volume.
        const int reads = fixture.endpoints.volumeReads();
        const AdvancedAudioDeviceInfo invalid;
        QCOMPARE(invalid.type(), MicrophoneType::Invalid);
        QVERIFY(invalid.name().isEmpty());
        QVERIFY(invalid.id().isEmpty());
        QCOMPARE(invalid.volumeDb(), -1.0);
        QCOMPARE(invalid.volumeScalar(), -1.0);
        QCOMPARE(invalid.sensitivity(), 0.0);
        QVERIFY(!invalid.calibrated());

        // Unlike the default-constructed object, a null QAudioDeviceInfo still yields the Generic
        // type.
        const AdvancedAudioDeviceInfo null{QAudioDeviceInfo()};
        QCOMPARE(null.type(), MicrophoneType::Generic);
        QVERIFY(null.supportedSampleRates().isEmpty());
        // Even the device's own preferred format is refused when there is no device behind it.
        QVERIFY(!null.isFormatSupported(null.preferredFormat()));
        QVERIFY(null.name().isEmpty());
        QVERIFY(null.id().isEmpty());
        QVERIFY(!invalid.hasCaptureDevice());
        QVERIFY(!null.hasCaptureDevice());
        // Neither has an endpoint to ask for its volume.
        QCOMPARE(fixture.endpoints.volumeReads(), reads);
    }

    // Making a device with an id records its name in the INI store under the group named by that
    // id.
    void matchedDeviceNamesItsGroup()
    {
        const QString id = DeviceFixture::uniqueId();
        const AdvancedAudioDeviceInfo device = fixture.make("Studio mic", id);
        QCOMPARE(device.id(), id);
        // The store is one INI file under the machine data directory, whatever device is asked.
        QCOMPARE(DeviceStore::fileName(), TestEnvironment::machineDataDir() + "/Orvane/lib.ini");
        // Read through a separate QSettings object, so the name must be found in the store file
        // under "<id>/name".
        QSettings file(DeviceStore::fileName(), QSettings::IniFormat);
        QCOMPARE(file.value(id + "/name").toString(), QString("Studio mic"));
    }

    // dBOffset = -S - R - H + (24 - V) + (preset - analogue gain) for a Umik.
    void umikOffset()
    {
        const QString id = DeviceFixture::uniqueId();
        // The two numbers give the endpoint volume: 6.0 is the level V in dB, and 0.5 the volume
        // as a fraction.
        AdvancedAudioDeviceInfo device = fixture.make("UMIK-1 18dB", id, 6.0, 0.5);
        device.setSensitivity(-1.5, false);
        // With no stored analogue gain, the 18 dB preset is also the analogue gain, so the last
        // term is 18 - 18 = 0. A sensitivity of -1.5 makes -S = +1.5, and the level of 6 dB gives
        // 24 - 6 = 18.
        const double expected = 1.5 - referencePressureDb - halfPowerDb + (24.0 - 6.0);
        QCOMPARE_NEAR(device.dBOffset(), expected, 1e-12);

        // The device was made before this write but still sees it, so the analogue gain is read
        // from the store at each call. The preset term becomes 18 - 6 = 12, hence expected + 12.
        DeviceStore::setValue(id, "analogGain", 6.0);
        QCOMPARE(device.analogGain(), 6.0);
        QCOMPARE_NEAR(device.dBOffset(), expected + 12.0, 1e-12);

        // Without an endpoint the level stays -1.
        AdvancedAudioDeviceInfo alone = fixture.make("UMIK-1 18dB spare");
        // No id and no endpoint: the level reads -1, so 24 - (-1) = 25, and with no stored gain
        // the preset term is still 0.
        alone.setSensitivity(-1.5, false);
        QCOMPARE_NEAR(alone.dBOffset(), 1.5 - referencePressureDb - halfPowerDb + 25.0, 1e-12);
    }

    void genericAndShureOffset_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("generic") << "Line In";
        QTest::newRow("shure") << "Shure MV7";
    }

    // Both types drop the 24 and gain terms and subtract the level directly. With S = -20 and V =
    // 4.5 dB this gives 20 - R - H - 4.5. Marking the sensitivity as custom does not change the
    // offset.
    void genericAndShureOffset()
    {
        QFETCH(QString, name);
        AdvancedAudioDeviceInfo device = fixture.make(name, DeviceFixture::uniqueId(), 4.5, 0.7);
        device.setSensitivity(-20.0, true);
        QCOMPARE_NEAR(device.dBOffset(), 20.0 - referencePressureDb - halfPowerDb - 4.5, 1e-12);
    }

    // Every percent of the endpoint volume against the printed table of the Mm6's gain steps.
    void mm6OffsetFollowsTheGainTable()
    {
        // A band of volume percents, first to last inclusive, that share one gain step in dB.
        struct Row
        {
            int first;
            int last;
            double step;
        };
        // The bands run from 0 to 100 with no gap or overlap, so the loops below visit every whole
        // percent exactly once.
        const Row rows[] = {
            {0, 8, 0.0},    {9, 16, 1.5},   {17, 24, 2.8},    {25, 31, 4.1},  {32, 38, 5.4},  {39, 44, 6.7},
            {45, 50, 7.9},  {51, 55, 10.6}, {56, 61, 11.9},   {62, 65, 13.3}, {66, 70, 14.7}, {71, 74, 16.0},
            {75, 78, 17.3}, {79, 82, 18.5}, {83, 85, 19.8},   {86, 88, 22.5}, {89, 92, 23.9}, {93, 94, 25.3},
            {95, 97, 26.6}, {98, 99, 28.0}, {100, 100, 29.2},
        };
        const QString id = DeviceFixture::uniqueId();
        AdvancedAudioDeviceInfo device = fixture.make("MM-6", id);
        device.setSensitivity(3.0, false);
        // The Mm6 offset has no half-power term: it is -S - R minus (step - 29.2). At 50 % (step
        // 7.9) that is base + 21.3, and at 100 % it is base itself.
        const double base = -3.0 - referencePressureDb;
        for (const Row& row : rows) {
            for (int percent = row.first; percent <= row.last; ++percent) {
                // The fraction percent / 100 is what picks the band; the second argument stays 0
                // throughout.
                fixture.endpoints.setSystemVolume(id, 0.0, percent / 100.0);
                // Without this step, dBOffset would still use the volume read for the previous
                // percent.
                clock.advanceMs(11000); // the offset reads the volume again
                // On failure the message names the percent that broke.
                QVERIFY2(near(device.dBOffset(), base - (row.step - 29.2), 1e-9),
                         qPrintable(QString::number(percent)));
            }
        }
    }

    // A volume that was never read (-1) or lies outside 0..1 stays inside the table.
    void mm6OffsetOutsideTheTable_data()
    {
        // tableValue is the (step - 29.2) term that is subtracted. An unread (-1), negative or NaN
        // volume takes the 0 % band (-29.2), and one above 1 takes the 100 % band (0.0).
        QTest::addColumn<bool>("withEndpoint");
        QTest::addColumn<double>("scalar");
        QTest::addColumn<double>("tableValue");
        // Without an endpoint the volume is never read, so the scalar stays -1.
        QTest::newRow("never read") << false << -1.0 << -29.2;
        QTest::newRow("below zero") << true << -0.3 << -29.2;
        QTest::newRow("above 100 %") << true << 1.53 << 0.0;
        QTest::newRow("not a number") << true << std::nan("") << -29.2;
    }

    void mm6OffsetOutsideTheTable()
    {
        QFETCH(bool, withEndpoint);
        QFETCH(double, scalar);
        QFETCH(double, tableValue);
        AdvancedAudioDeviceInfo device =
            fixture.make("MM6", withEndpoint ? DeviceFixture::uniqueId() : QString(), 0.0, scalar);
        device.setSensitivity(1.0, false);
        // A sensitivity of 1 gives -S = -1, so a wrong band shows up as a difference of whole
        // table steps.
        QCOMPARE_NEAR(device.dBOffset(), -1.0 - referencePressureDb - tableValue, 1e-9);
    }

    void range_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("levelDb");
        QTest::addColumn<int>("sampleSize");
        QTest::addColumn<double>("lowestShift");  // added to highest - SNR(N)
        QTest::addColumn<double>("highestShift"); // added to -R - s

        // The rows fit one pattern: highest shift = k - max(level, 0) and lowest shift = k, with k
        // = 0 for Generic, 24 for Umik and 20 for Mm6. A level of -6 or -3 therefore moves
        // nothing.
        QTest::newRow("generic, 0 dB") << "Line In" << 0.0 << 24 << 0.0 << 0.0;
        QTest::newRow("generic, +6 dB") << "Line In" << 6.0 << 16 << 0.0 << -6.0;
        QTest::newRow("generic, -6 dB") << "Line In" << -6.0 << 24 << 0.0 << 0.0;
        QTest::newRow("umik 18dB, +3 dB") << "UMIK-1 18dB" << 3.0 << 24 << 24.0 << 21.0;
        QTest::newRow("umik, -3 dB") << "UMIK-1" << -3.0 << 24 << 24.0 << 24.0;
        QTest::newRow("mm6, +2 dB") << "MM6" << 2.0 << 16 << 20.0 << 18.0;
    }

    void range()
    {
        QFETCH(QString, name);
        QFETCH(double, levelDb);
        QFETCH(int, sampleSize);
        QFETCH(double, lowestShift);
        QFETCH(double, highestShift);
        AdvancedAudioDeviceInfo device = fixture.make(name, DeviceFixture::uniqueId(), levelDb, 0.5);
        // The stored sensitivity plays no part.
        device.setSensitivity(-30.0, false);
        const double s = -2.0;
        // SNR of N bits plus the √1.5 factor. For N = 24: 20·log10(2^24) ≈ 144.49 and
        // 20·log10(√1.5) ≈ 1.76, giving ≈ 146.26, the span checked in
        // rangeOf24BitsSpans146Decibels.
        const double snr = 20.0 * std::log10(std::sqrt(1.5) * std::pow(2.0, sampleSize));
        // getRange returns {lowest, highest} in dB for the given sample size and the sensitivity s
        // passed in.
        const QVector<double> range = device.getRange(sampleSize, s);
        QCOMPARE(range.size(), 2);
        const double highest = -referencePressureDb - s + highestShift;
        QCOMPARE_NEAR(range[1], highest, 1e-9);
        // The lowest end is taken from -R - s, not from highest. For the Umik at +3 dB, highest
        // carries 21 while lowest carries 24, so a positive level lowers only the top of the
        // range.
        QCOMPARE_NEAR(range[0], -referencePressureDb - s - snr + lowestShift, 1e-9);
    }

    void rangeOf24BitsSpans146Decibels()
    {
        // Generic at a level of 0 dB, so no shift applies to either end.
        const AdvancedAudioDeviceInfo device = fixture.make("Line In", DeviceFixture::uniqueId(), 0.0, 1.0);
        const QVector<double> range = device.getRange(24, -10.0);
        QCOMPARE_NEAR(range[1], -referencePressureDb + 10.0, 1e-12);
        // The span is compared after rounding to two decimals. It equals the 24-bit SNR, ≈ 146.26
        // dB.
        QCOMPARE(QString::number(range[1] - range[0], 'f', 2), QString("146.26"));
    }

    void ratesAndSizesOffered_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("deviceRates");
        QTest::addColumn<QList<int>>("deviceSizes");
        QTest::addColumn<QList<int>>("rates");
        QTest::addColumn<QList<int>>("sizes");

        using L = QList<int>;
        // Each type offers the intersection of its own candidates with what the device reports.
        // Generic: rates 48000 then 44100, sizes 16 and 24. Umik: 48000 and 24.
        // MicrophoneType::Shure: 48000 and 16. Mm6: 48000 and 16. Anything else the device has,
        // such as 8000, 96000, 8 or 32, is dropped.
        QTest::newRow("generic: every candidate")
            << "Line In" << L{8000, 44100, 48000} << L{8, 16, 24, 32} << L{48000, 44100} << L{16, 24};
        QTest::newRow("generic at 44100 and 96000")
            << "Line In" << L{44100, 96000} << L{24, 32} << L{44100} << L{24};
        QTest::newRow("umik") << "UMIK-1" << L{44100, 48000} << L{16, 24} << L{48000} << L{24};
        // Without 24-bit support a Umik offers no sample size at all; it does not fall back to 16
        // bits.
        QTest::newRow("umik without 24 bits") << "UMIK-1" << L{44100, 48000} << L{16} << L{48000} << L{};
        QTest::newRow("shure") << "Shure MV5" << L{44100, 48000} << L{16, 24} << L{48000} << L{16};
        // The device lacks 48000, so the Mm6 offers no rate.
        QTest::newRow("mm6 at 44100 only") << "MM6" << L{22050, 44100} << L{16, 24} << L{} << L{16};
    }

    void ratesAndSizesOffered()
    {
        QFETCH(QString, name);
        QFETCH(QList<int>, deviceRates);
        QFETCH(QList<int>, deviceSizes);
        QFETCH(QList<int>, rates);
        QFETCH(QList<int>, sizes);
        // The empty id means this device has no endpoint.
        const AdvancedAudioDeviceInfo device =
            fixture.make({name, deviceRates, deviceSizes, {1, 2}}, QString());
        QCOMPARE(device.supportedSampleRates(), rates);
        QCOMPARE(device.supportedSampleSizes(), sizes);
    }

    void preferredFormat_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("deviceRates");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("size");
        QTest::newRow("umik") << "UMIK-1" << QList<int>{44100, 48000} << 48000 << 24;
        QTest::newRow("generic") << "Line In" << QList<int>{44100, 48000} << 48000 << 16;
        // With 48000 missing, 44100 is the rate chosen, while the other format fields stay the
        // same.
        QTest::newRow("no 48000: the nearest format") << "Line In" << QList<int>{22050, 44100} << 44100 << 16;
    }

    void preferredFormat()
    {
        QFETCH(QString, name);
        QFETCH(QList<int>, deviceRates);
        QFETCH(int, rate);
        QFETCH(int, size);
        // Whatever the device reports, the preferred format must be mono, signed, little-endian
        // PCM, and the device must accept it.
        const AdvancedAudioDeviceInfo device = fixture.make({name, deviceRates, {16, 24}, {1, 2}}, QString());
        const QAudioFormat format = device.preferredFormat();
        QCOMPARE(format.sampleRate(), rate);
        QCOMPARE(format.sampleSize(), size);
        QCOMPARE(format.channelCount(), 1);
        QCOMPARE(format.sampleType(), QAudioFormat::SignedInt);
        QCOMPARE(format.byteOrder(), QAudioFormat::LittleEndian);
        QCOMPARE(format.codec(), QString("audio/pcm"));
        QVERIFY(device.isFormatSupported(format));
    }

    void availableInputDevicesNeedMoreThanOneRate()
    {
        // Empties the fake device list so that only the three devices made below are listed; it is
        // cleared again at the end so later tests start empty.
        FakeAudioDevices::clear();
        const QString id = DeviceFixture::uniqueId();
        fixture.make({"UMIK-1 18dB", {44100, 48000}, {24}, {1}}, id);
        // A device reporting a single rate is left out of the listing.
        fixture.make({"Only 44100", {44100}, {16}, {1}}, QString());
        fixture.make({"Line In", {44100, 96000}, {16}, {1, 2}}, QString());

        const QList<AdvancedAudioDeviceInfo> devices = AdvancedAudioDeviceInfo::availableInputDevices();
        // The two remaining devices come back in the order they were made.
        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices[0].name(), QString("UMIK-1 18dB"));
        QCOMPARE(devices[0].type(), MicrophoneType::Umik);
        QCOMPARE(devices[0].id(), id);
        QCOMPARE(devices[1].name(), QString("Line In"));
        // Made with an empty id, so it is listed with no id.
        QVERIFY(devices[1].id().isEmpty());
        FakeAudioDevices::clear();
    }

    // Where the endpoint layer lists the capture devices, they are its endpoints, in its order,
    // asked for afresh at every listing (a source added later is in the next list); Qt
    // Multimedia's devices are not listed.
    void endpointDevicesListedAfresh()
    {
        // From now on the listing comes from the endpoints, so the device made next, known only to
        // the Qt side, must not appear.
        fixture.endpoints.setListsCaptureDevices(true);
        fixture.make({"Qt only", {44100, 48000}, {16}, {1}}, QString());
        const QString umikId = DeviceFixture::uniqueId("umik");
        const CaptureFormat stereoFloat{44100, 32, CaptureFormat::SampleType::Float, 2};
        // The endpoint has an id, a name, no third value, 0.0 and 1.0 for its volume, a
        // description, and a stereo float format at 44100 Hz.
        fixture.endpoints.addEndpoint(
            {umikId, "alsa_input.usb-miniDSP_Umik-1_Gain__18dB", std::nullopt, 0.0, 1.0},
            "Umik-1  Gain: 18dB Analog Stereo", stereoFloat);

        QList<AdvancedAudioDeviceInfo> devices = AdvancedAudioDeviceInfo::availableInputDevices();
        QCOMPARE(devices.size(), 1);
        const AdvancedAudioDeviceInfo& umik = devices.first();
        // The endpoint's name, not its description, becomes the device name.
        QCOMPARE(umik.name(), QString("alsa_input.usb-miniDSP_Umik-1_Gain__18dB"));
        QCOMPARE(umik.description(), QString("Umik-1  Gain: 18dB Analog Stereo"));
        QCOMPARE(umik.id(), umikId);
        QVERIFY(umik.isEndpointDevice());
        QVERIFY(umik.hasCaptureDevice());
        // No QAudioDeviceInfo backs an endpoint device, yet it still counts as having a capture
        // device.
        QVERIFY(umik.deviceInfo().isNull());
        QCOMPARE(umik.type(), MicrophoneType::Umik);
        // Nothing is stored for this id, so the 18 dB preset found in the name is the analogue
        // gain.
        QCOMPARE(umik.analogGain(), 18.0);
        // Listing alone writes the endpoint's name into the store under its id.
        QSettings file(DeviceStore::fileName(), QSettings::IniFormat);
        QCOMPARE(file.value(umikId + "/name").toString(), umik.name());

        const QString lineId = DeviceFixture::uniqueId("line");
        // Added after the first listing; only the next call to availableInputDevices sees it,
        // placed after the first endpoint.
        fixture.endpoints.addEndpoint({lineId, "Line", std::nullopt, 0.0, 1.0});
        devices = AdvancedAudioDeviceInfo::availableInputDevices();
        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices.at(1).id(), lineId);
        // Without a description of its own, the name.
        QCOMPARE(devices.at(1).description(), QString("Line"));
    }

    // An endpoint device offers what its stream delivers, whatever its own format: the candidates
    // of its type, in the engine's preferred format.
    void endpointDeviceFormats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("rates");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<int>("preferredSize");

        using L = QList<int>;
        // Generic offers both candidate rates, 48000 first, even though the source runs only at
        // 44100.
        QTest::newRow("generic") << "alsa_input.pci-0000_00_1f.3.analog-stereo" << L{48000, 44100}
                                 << L{16, 24} << 16;
        QTest::newRow("umik") << "alsa_input.usb-miniDSP_UMIK-1" << L{48000} << L{24} << 24;
        QTest::newRow("shure") << "alsa_input.usb-Shure_MV5" << L{48000} << L{16} << 16;
        QTest::newRow("mm6") << "alsa_input.usb-MM6" << L{48000} << L{16} << 16;
    }

    void endpointDeviceFormats()
    {
        QFETCH(QString, name);
        QFETCH(QList<int>, rates);
        QFETCH(QList<int>, sizes);
        QFETCH(int, preferredSize);
        // A stereo float source at 44100 Hz.
        const AdvancedAudioDeviceInfo device = fixture.makeEndpointDevice(
            name, DeviceFixture::uniqueId(), QString(), {44100, 32, CaptureFormat::SampleType::Float, 2});
        QCOMPARE(device.supportedSampleRates(), rates);
        QCOMPARE(device.supportedSampleSizes(), sizes);
        const QAudioFormat format = device.preferredFormat();
        // 48000 is preferred even though the source delivers 44100.
        QCOMPARE(format.sampleRate(), 48000);
        QCOMPARE(format.sampleSize(), preferredSize);
        QCOMPARE(format.channelCount(), 1);
        QCOMPARE(format.sampleType(), QAudioFormat::SignedInt);
        QVERIFY(device.isFormatSupported(format));
        // Every rate and size offered can be opened.
        for (int rate : rates) {
            for (int size : sizes) {
                QAudioFormat offered = format;
                offered.setSampleRate(rate);
                offered.setSampleSize(size);
                QVERIFY(device.isFormatSupported(offered));
            }
        }
    }

    // A calibration stored while Qt Multimedia listed the device belongs to the endpoint device of
    // the same name: the group is the endpoint's id either way.
    void endpointDeviceKeepsItsCalibration()
    {
        const QString id = DeviceFixture::uniqueId();
        // The calibration is stored under id while the device is listed by Qt Multimedia.
        AdvancedAudioDeviceInfo listedByQt = fixture.make("testmic", id);
        listedByQt.setSensitivity(-12.5, true);

        // The next listing comes from the endpoints; the device found there must carry the same id
        // and so read the same stored values.
        fixture.endpoints.setListsCaptureDevices(true);
        const QList<AdvancedAudioDeviceInfo> devices = AdvancedAudioDeviceInfo::availableInputDevices();
        QCOMPARE(devices.size(), 1);
        QVERIFY(devices.first().isEndpointDevice());
        QCOMPARE(devices.first().name(), listedByQt.name());
        QCOMPARE(devices.first().id(), id);
        QVERIFY(devices.first().calibrated());
        QCOMPARE(devices.first().sensitivity(), -12.5);
        // Equal offsets show that the endpoint device applies the same stored calibration.
        QCOMPARE(devices.first().dBOffset(), listedByQt.dBOffset());
    }

    void frequencyResponseFromTheStore()
    {
        const QString id = DeviceFixture::uniqueId();
        const AdvancedAudioDeviceInfo device = fixture.make("UMIK-1", id);
        // Nothing stored: empty, and asked again at the next call.
        QVERIFY(device.frequencyResponse().isEmpty());

        // Points are stored as "frequency|dB" strings. The expected list implies that empty fields
        // are dropped and exactly two numbers are required: "|16000|-3.5|" is kept, while three
        // fields, one field, or a non-number such as "abc" or "x" are rejected.
        DeviceStore::setValue(
            id, "frequencyResponse",
            QStringList{"20|1|2", "abc|1", "1000|-0.25", "100|", "|5|", "|16000|-3.5|", "2e4|x"});
        const QVector<FrequencyResponsePoint> expected{{1000.0, -0.25}, {16000.0, -3.5}};
        QCOMPARE(device.frequencyResponse(), expected);

        // Points once loaded are kept: a copy keeps its points while the store changes.
        DeviceStore::setValue(id, "frequencyResponse", QStringList{"50|1"});
        QCOMPARE(device.frequencyResponse(), expected);
        // A fresh object reads the store again and finds the new single point.
        QCOMPARE(fixture.make("UMIK-1", id).frequencyResponse(),
                 (QVector<FrequencyResponsePoint>{{50.0, 1.0}}));
    }

    // The stored response goes whether or not the copy has read it: one left behind would be
    // loaded again by every other copy, and by the next start.
    void removeFrequencyResponseOnACopy_data()
    {
        QTest::addColumn<bool>("readFirst");
        QTest::newRow("a copy that never read its response") << false;
        QTest::newRow("a copy that read it") << true;
    }

    void removeFrequencyResponseOnACopy()
    {
        QFETCH(bool, readFirst);
        const QString id = DeviceFixture::uniqueId();
        const AdvancedAudioDeviceInfo original = fixture.make("UMIK-1", id);
        DeviceStore::setValue(id, "frequencyResponse", QStringList{"1000|-0.25", "2000|0.5"});

        // The copy is made before anything is read, so in the readFirst row only the copy has
        // loaded the two points.
        AdvancedAudioDeviceInfo copy = original;
        if (readFirst)
            QCOMPARE(copy.frequencyResponse().size(), 2);
        // Removal must delete the store entry itself, not just clear the points the copy holds.
        copy.removeFrequencyResponse();
        QVERIFY(!DeviceStore::value(id, "frequencyResponse").isValid());
        QVERIFY(copy.frequencyResponse().isEmpty());
        // The original never read its points, so it reads the store here; an entry left behind
        // would return the two points.
        QVERIFY(original.frequencyResponse().isEmpty());
        QVERIFY(fixture.make("UMIK-1", id).frequencyResponse().isEmpty());
    }

    void emptySerialNumberRemovesTheStoredOne()
    {
        const QString id = DeviceFixture::uniqueId();
        AdvancedAudioDeviceInfo device = fixture.make("UMIK-1", id);
        // With an id, the serial number is written to the store, and a new object made for the
        // same id reads it.
        device.setSerialNumber("700-1234");
        QCOMPARE(fixture.make("UMIK-1", id).serialNumber(), QString("700-1234"));

        // An empty serial number deletes the key rather than storing an empty string; isValid()
        // being false below means the key is gone.
        device.setSerialNumber(QString());
        QVERIFY(!DeviceStore::value(id, "serialNumber").isValid());
        QCOMPARE(device.serialNumber(), QString());
        QCOMPARE(fixture.make("UMIK-1", id).serialNumber(), QString());
    }

    // Two copies meet in the store through the endpoint id; without id the values stay in memory.
    void storeSharedThroughTheEndpointId()
    {
        const QString id = DeviceFixture::uniqueId();
        AdvancedAudioDeviceInfo first = fixture.make("UMIK-1", id);
        const AdvancedAudioDeviceInfo second = fixture.make("UMIK-1", id);
        // A copy of first, while second is a separate object made for the same id.
        const AdvancedAudioDeviceInfo copy = first;
        QVERIFY(!second.calibrated());
        QVERIFY(!second.calibrationDateTime().isValid());

        // Written through the id, so both second and the copy see the value, the calibrated state,
        // the custom flag, and a date equal to the current test time.
        first.setSensitivity(-2.25, true);
        for (const AdvancedAudioDeviceInfo* other : {&second, &copy}) {
            QCOMPARE(other->sensitivity(), -2.25);
            QVERIFY(other->calibrated());
            QVERIFY(other->isCustomSensitivity());
            QCOMPARE(other->calibrationDateTime(), TestClock::now());
        }
        // The custom flag also goes through the store, so second sees it cleared.
        first.setCustomSensitivity(false);
        QVERIFY(!second.isCustomSensitivity());

        // No id: the two objects share nothing, values stay in the object that set them, and no
        // calibration date is kept.
        AdvancedAudioDeviceInfo alone = fixture.make("UMIK-2");
        const AdvancedAudioDeviceInfo otherAlone = fixture.make("UMIK-2");
        alone.setSensitivity(-7.0, false);
        alone.setSerialNumber("123");
        QCOMPARE(alone.sensitivity(), -7.0);
        QVERIFY(alone.calibrated());
        QCOMPARE(alone.serialNumber(), QString("123"));
        QVERIFY(!alone.calibrationDateTime().isValid());
        QCOMPARE(otherAlone.sensitivity(), 0.0);
        QVERIFY(!otherAlone.calibrated());
    }

    // A sensitivity that is not a finite number (a 94 dB calibration on digital silence gives
    // -inf) changes nothing and is logged: it would make every level infinite or NaN.
    void sensitivityThatIsNotFinite_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
        QTest::newRow("+inf") << std::numeric_limits<double>::infinity();
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
    }

    void sensitivityThatIsNotFinite()
    {
        QFETCH(double, value);
        const QString id = DeviceFixture::uniqueId();
        AdvancedAudioDeviceInfo device = fixture.make("UMIK-1", id);
        AdvancedAudioDeviceInfo alone = fixture.make("UMIK-1 spare");
        // Taken before the loop. The clock is advanced before each rejected call, so if that call
        // stamped a date, it would differ from this one.
        const QDateTime calibrated = TestClock::now();
        for (AdvancedAudioDeviceInfo* each : {&device, &alone}) {
            each->setSensitivity(-1.5, false);
            // The debug message is expected before the call; Qt Test fails the test if it never
            // appears.
            QTest::ignoreMessage(QtDebugMsg,
                                 QRegularExpression("^Sensitivity not set, not a finite number : "));
            clock.advanceMs(1000);
            each->setSensitivity(value, true);
            QCOMPARE(each->sensitivity(), -1.5);
            // The earlier call with false set the flag to false, and the rejected call leaves it
            // that way.
            QVERIFY(!each->isCustomSensitivity());
            // The offset still comes from -1.5, so it stays finite.
            QVERIFY(std::isfinite(each->dBOffset()));
        }
        // The store keeps the last accepted value.
        QCOMPARE(DeviceStore::value(id, "sensitivity").toDouble(), -1.5);
        QCOMPARE(device.calibrationDateTime(), calibrated);
    }

    // A store whose numbers are not finite (written by hand, or before they were refused) reads
    // them as 0, as numbers that do not convert.
    void storedNumbersThatAreNotFinite_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("nan") << "nan";
        QTest::newRow("inf") << "inf";
        QTest::newRow("-inf") << "-inf";
    }

    void storedNumbersThatAreNotFinite()
    {
        QFETCH(QString, text);
        const QString id = DeviceFixture::uniqueId();
        // The texts are written before the device is made, so it reads them on its first access.
        DeviceStore::setValue(id, "sensitivity", text);
        DeviceStore::setValue(id, "analogGain", text);
        AdvancedAudioDeviceInfo device = fixture.make("UMIK-1 18dB", id, 6.0, 0.5);
        QCOMPARE(device.sensitivity(), 0.0);
        QCOMPARE(device.analogGain(), 0.0);
        // Both read as 0. The stored-but-unreadable gain counts as a stored 0, not as missing, so
        // the preset term is 18 - 0 = 18. With no sensitivity term and V = 6 this gives -R - H +
        // 18 + 18.
        QCOMPARE_NEAR(device.dBOffset(), -referencePressureDb - halfPowerDb + (24.0 - 6.0) + 18.0, 1e-12);
    }

    // A store whose entry says calibrated but whose sensitivity is lost: the device is not
    // calibrated (measuring it would read the whole sensitivity of the microphone off, about
    // 20 dB for common measurement microphones) until it is calibrated again.
    void calibrationWithoutSensitivity_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("store cut in half") << "cut in half";
        QTest::newRow("sensitivity not a number") << "sensitivity=abc";
        QTest::newRow("sensitivity empty") << "sensitivity=";
        QTest::newRow("sensitivity nan") << "sensitivity=nan";
        // Numbers no microphone has: every level would be infinite, or tens of decibels off.
        QTest::newRow("sensitivity 1e308") << "sensitivity=1e308";
        QTest::newRow("sensitivity 500") << "sensitivity=500";
        QTest::newRow("sensitivity of a quiet room") << "sensitivity=-72.09";
    }

    void calibrationWithoutSensitivity()
    {
        QFETCH(QString, damage);
        const QString id = DeviceFixture::uniqueId();
        AdvancedAudioDeviceInfo calibrator = fixture.make("UMIK-1", id, 0.0, 1.0);
        // On failure the message shows the damaged store's content.
        QVERIFY2(StoreDamage::damage(calibrator, damage), StoreDamage::content().constData());

        // The next start of the program: a new device object reads the store.
        const AdvancedAudioDeviceInfo device = fixture.make("UMIK-1", id, 0.0, 1.0);
        QVERIFY(!device.calibrated());
        QVERIFY(device.calibrationLost());

        // The recalibration is made through a copy; the original sees it through the shared id and
        // stops reporting the calibration as lost.
        AdvancedAudioDeviceInfo recalibrated = device;
        recalibrated.setSensitivity(-11.0, true);
        QVERIFY(device.calibrated());
        QVERIFY(!device.calibrationLost());
        QCOMPARE(device.sensitivity(), -11.0);
    }

    // Never calibrated, or calibrated with a sensitivity: nothing is lost.
    void calibrationNotLost()
    {
        const QString id = DeviceFixture::uniqueId();
        AdvancedAudioDeviceInfo device = fixture.make("UMIK-1", id);
        // Never calibrated, so there is nothing to lose.
        QVERIFY(!device.calibrationLost());
        device.setSensitivity(-3.0, false);
        QVERIFY(!device.calibrationLost());
        // A device without an id has nothing stored to lose.
        QVERIFY(!fixture.make("UMIK-1 spare").calibrationLost());
    }

    // The store damaged while a device measures (a concert): the copy that measures keeps the
    // sensitivity it read, so the levels stay true, and the log says what happened. A lost key
    // and a text that is no number are the same to it.
    void sensitivityLostWhileMeasuring_data() { calibrationWithoutSensitivity_data(); }

    void sensitivityLostWhileMeasuring()
    {
        QFETCH(QString, damage);
        const QString id = DeviceFixture::uniqueId();
        AdvancedAudioDeviceInfo calibrator = fixture.make("Generic mic", id, 0.0, 1.0);
        calibrator.setSensitivity(-12.5, true);
        // Made after calibration, so it reads -12.5 before the store is damaged.
        const AdvancedAudioDeviceInfo measuring = fixture.make("Generic mic", id, 0.0, 1.0);
        const double offset = measuring.dBOffset();
        // Generic at a level of 0 dB: -(-12.5) - R - H, with no level term left.
        QCOMPARE(offset, -(-12.5) - referencePressureDb - halfPowerDb);

        QVERIFY2(StoreDamage::damage(calibrator, damage), StoreDamage::content().constData());
        // A number, but none a microphone has; else no number at all.
        bool converts = false;
        // Strips the "sensitivity=" prefix. A finite number gets the out-of-range warning, text
        // that does not convert gets the not-a-number warning, and the cut store, whose remainder
        // is empty, gets no warning.
        const double stored = damage.mid(int(qstrlen("sensitivity="))).toDouble(&converts);
        if (converts && std::isfinite(stored))
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression("^Stored sensitivity of Generic mic is outside -60 to 20 dB "
                                                 "\\(.*\\); -12.5 dB stays in force$"));
        else if (damage != "cut in half")
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^Stored sensitivity of Generic mic is not a number "
                                                    "\\(.*\\); -12.5 dB stays in force$"));
        // Repeated calls must keep returning the offset computed from the -12.5 read earlier.
        for (int second = 0; second < 3; ++second)
            QCOMPARE(measuring.dBOffset(), offset);
        // The offset stays true while the device no longer reports itself as calibrated.
        QVERIFY(!measuring.calibrated());
    }

    // A sensitivity no microphone has is not stored (a 94 dB calibration without the calibrator,
    // a number typed by hand): the calibration in force stays. The ends of the range are taken.
    void sensitivityOutsideTheRange_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("taken");
        // Both ends of the range, -60 and 20 dB, are accepted; anything past them is refused.
        QTest::newRow("lowest") << -60.0 << true;
        QTest::newRow("highest") << 20.0 << true;
        QTest::newRow("below") << -60.01 << false;
        QTest::newRow("quiet room instead of a calibrator") << -72.09 << false;
        QTest::newRow("above") << 20.01 << false;
        QTest::newRow("1e308") << 1e308 << false;
    }

    void sensitivityOutsideTheRange()
    {
        QFETCH(double, value);
        QFETCH(bool, taken);
        const QString id = DeviceFixture::uniqueId();
        AdvancedAudioDeviceInfo device = fixture.make("Generic mic", id);
        // Sets a known value with the custom flag false, so a refused call below must leave both
        // unchanged.
        QVERIFY(device.setSensitivity(-12.5, false));
        if (!taken)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^Sensitivity not set, outside -60 to 20 dB : "));
        // setSensitivity reports whether the value was taken.
        QCOMPARE(device.setSensitivity(value, true), taken);
        QCOMPARE(device.sensitivity(), taken ? value : -12.5);
        QCOMPARE(DeviceStore::value(id, "sensitivity").toDouble(), taken ? value : -12.5);
        QCOMPARE(device.isCustomSensitivity(), taken);
        // Calibrated either way, since -12.5 stays in force when the new value is refused.
        QVERIFY(device.calibrated());
    }

    // A stored frequency response edited in the file to hold a point no microphone gives (a
    // correction of 1e308 dB at 1 kHz, or 500 dB, or a frequency of 0 or 1 MHz): the response is
    // not used and the microphone reads as not calibrated, as with a lost sensitivity.
    void storedResponseOutsideTheRange_data()
    {
        QTest::addColumn<QString>("point");
        QTest::newRow("1e308 dB") << "1000|1e+308";
        QTest::newRow("500 dB") << "1000|500";
        QTest::newRow("-31 dB") << "1000|-31";
        QTest::newRow("0 Hz") << "0|0.5";
        QTest::newRow("1 MHz") << "1e+06|0.5";
    }

    void storedResponseOutsideTheRange()
    {
        QFETCH(QString, point);
        const QString id = DeviceFixture::uniqueId();
        AdvancedAudioDeviceInfo maker = fixture.make("UMIK-1", id);
        // The text holds a "Sens Factor" line followed by tab-separated frequency and dB pairs;
        // parsing stores the sensitivity and the response under the id.
        QVERIFY(maker.parseCalibration("Sens Factor =-1.5dB\n20\t-0.5\n1000\t0.25\n20000\t-3\n"));
        QByteArray text = StoreDamage::content();
        QVERIFY2(text.contains("1000|0.25"), text.constData());
        // Only the 1 kHz point is replaced; every other stored value is left as it was.
        text.replace("1000|0.25", point.toLatin1());
        QVERIFY(StoreDamage::editByHand(text));

        const AdvancedAudioDeviceInfo device = fixture.make("UMIK-1", id);
        QVERIFY(!device.calibrated());
        QVERIFY(device.calibrationLost());
        // The loss reason is recorded, so it can be told apart from a lost sensitivity.
        QCOMPARE(device.calibrationLoss(), AdvancedAudioDeviceInfo::CalibrationLoss::ResponseOutOfRange);
        QVERIFY(device.frequencyResponse().isEmpty());
        // The sensitivity survives; only the response is thrown away.
        QCOMPARE(device.sensitivity(), -1.5);

        // A new maker's file mends it.
        AdvancedAudioDeviceInfo again = device;
        // Parsing through a copy mends the store, so the original device reads as calibrated
        // again.
        QVERIFY(again.parseCalibration("Sens Factor =-1.5dB\n20\t-0.5\n1000\t0.25\n"));
        QVERIFY(device.calibrated());
        QCOMPARE(device.calibrationLoss(), AdvancedAudioDeviceInfo::CalibrationLoss::None);
    }

    // A worker thread computes offsets on its own copy while this thread writes the store.
    void storeReadFromAWorkerThreadWhileWritten()
    {
        const QString id = DeviceFixture::uniqueId();
        // A level of 0 dB and a volume of 1.0 keep every term except -S fixed.
        AdvancedAudioDeviceInfo writer = fixture.make("UMIK-1", id, 0.0, 1.0);
        // Sensitivities a microphone has: -40 .. 9 dB.
        constexpr double lowest = -40.0;
        writer.setSensitivity(lowest, false);
        const AdvancedAudioDeviceInfo reader = writer;
        // Taken at the lowest sensitivity. Raising S by k lowers the offset by k, so the shift
        // seen by the worker equals k.
        const double offsetAtZero = reader.dBOffset();

        std::atomic<bool> stop{false};
        std::atomic<int> wrong{0};
        std::atomic<int> reads{0};
        // Reads through its own copy, so any value other than a whole number from 0 to 49 means it
        // saw something other than one of the written sensitivities.
        QThread* worker = QThread::create([&] {
            while (!stop.load()) {
                // Sensitivities written are whole numbers, 0..49 dB above the lowest.
                const double shift = offsetAtZero - reader.dBOffset();
                if (shift < -1e-9 || shift > 49.0 + 1e-9 || !near(shift, std::round(shift), 1e-9))
                    ++wrong;
                ++reads;
            }
        });
        worker->start();
        // Writes -40 up to 9 dB, alternating the custom flag.
        for (int i = 0; i < 50; ++i)
            writer.setSensitivity(lowest + i, i % 2 == 0);
        // Waits until the worker has made at least 50 reads before stopping it, so a worker that
        // started late still gets checked.
        while (reads.load() < 50)
            QThread::yieldCurrentThread();
        stop = true;
        // Waits up to 10 s for the loop to see stop; the thread from QThread::create is owned here
        // and deleted only after it has finished.
        QVERIFY(worker->wait(10000));
        delete worker;
        QCOMPARE(wrong.load(), 0);
        // The last write was -40 + 49 = 9 dB.
        QCOMPARE(reader.sensitivity(), lowest + 49.0);
    }
};

// The generated moc file included below is needed because TestAudioDeviceInfo, a Q_OBJECT class,
// is declared in this .cpp; without it the class's meta-object code is never compiled.
VELMIRA_TEST_MAIN(TestAudioDeviceInfo)
#include "tst_audiodeviceinfo.moc"
