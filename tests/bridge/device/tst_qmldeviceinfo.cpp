// QMLDeviceInfo on fake capture devices with capture endpoints, so that every value goes through
// the device store of the test's own data folder.
#include "CalibrationTexts.h"
#include "DeviceFixture.h"
#include "LocalHttpServer.h"
#include "TestEnvironment.h"
#include "device/CalibrationService.h"
#include "device/CalibrationServiceSettings.h"
#include "device/DeviceStore.h"
#include "device/QMLDeviceInfo.h"
#include "settings/ApplicationSettings.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The request path under the service address. Each test that expects a request appends the serial
// number's digits and ".txt": a device given "700-1234" is expected to request "7001234.txt".
const QString servicePath = QStringLiteral("/scripts/umikcal/umik.php/");
// A calibration text with the sensitivity quoted, a serial number and CRLF line ends. Loaded, it
// is expected to store sensitivity -0.82 and the response {"20|-1.25", "1000|0"}, a frequency and
// its dB value joined by "|".
const QByteArray goodText = "\"Sens Factor =-0.82dB, SERNO: 7001234\"\r\n20\t-1.25\r\n1000\t0\r\n";

// Every signal of a QMLDeviceInfo, by name, in the order emitted.
class SignalLog : public QObject
{
public:
    // Connects each signal to a lambda that appends its name, with the log as context. Create it
    // only after the setup steps whose signals must not be counted, as writingProperties does
    // after setCustomSensitivity.
    explicit SignalLog(QMLDeviceInfo* p_device)
    {
        // Every listed signal takes no arguments, so one member-pointer type fits them all.
        // rangeChanged is logged but is not in sixDeviceSignals, so comparing with that list also
        // proves rangeChanged was not emitted.
        const QList<QPair<const char*, void (QMLDeviceInfo::*)()>> signalList{
            {"calibratedChanged", &QMLDeviceInfo::calibratedChanged},
            {"calibrationDateTimeChanged", &QMLDeviceInfo::calibrationDateTimeChanged},
            {"hasFrequencyResponseChanged", &QMLDeviceInfo::hasFrequencyResponseChanged},
            {"sensitivityChanged", &QMLDeviceInfo::sensitivityChanged},
            {"customSensitivityChanged", &QMLDeviceInfo::customSensitivityChanged},
            {"rangeChanged", &QMLDeviceInfo::rangeChanged},
            {"serialNumberChanged", &QMLDeviceInfo::serialNumberChanged},
        };
        for (const auto& entry : signalList) {
            const QString name = QLatin1String(entry.first);
            connect(p_device, entry.second, this, [this, name] { names.append(name); });
        }
    }
    // Names in emission order; tests clear it between steps to check each step alone.
    QStringList names;
};

// The exact order expected after a sensitivity write or calibrationLoaded. Any extra, missing or
// reordered signal fails the comparison.
const QStringList sixDeviceSignals{"calibratedChanged",           "calibrationDateTimeChanged",
                                   "hasFrequencyResponseChanged", "sensitivityChanged",
                                   "customSensitivityChanged",    "serialNumberChanged"};

// The program-wide settings that the calibration service reads its address and time limit from.
// Tests that set those keys remove them again, so defaultServiceIsHttps can see them absent.
QSettings& appSettings()
{
    return *ApplicationSettings::instance()->settings();
}

} // namespace

class TestQMLDeviceInfo : public QObject
{
    Q_OBJECT

    DeviceFixture devices;
    // Holds the calibration files and the private ini; every file goes when the test object is
    // destroyed.
    QTemporaryDir folder;

    // Writes the file and returns its full path. A failed open or short write ends the whole run
    // with qFatal. Empty content writes 0 bytes, which equals its size, so the "empty file" row
    // gets a real, empty file.
    QString writeFile(const QString& p_name, const QByteArray& p_content)
    {
        QFile file(folder.filePath(p_name));
        if (!file.open(QIODevice::WriteOnly) || file.write(p_content) != p_content.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        return file.fileName();
    }

    // A device that already holds a calibration from a file, so that a failed load shows that it
    // kept everything.
    AdvancedAudioDeviceInfo calibratedUmik(const QString& p_serial = QString())
    {
        // Named "UMIK-1" so the calibration service is asked for it. It starts with sensitivity
        // -3.5 and the single point "100|0.5", the values verifyUnchanged checks.
        AdvancedAudioDeviceInfo device = devices.make("UMIK-1", DeviceFixture::uniqueId());
        device.parseCalibration("Sens Factor =-3.5dB\n100\t0.5\n");
        // Without a serial number the device keeps whatever the fixture gives; only the network
        // tests pass one.
        if (!p_serial.isEmpty())
            device.setSerialNumber(p_serial);
        return device;
    }

    // Checks both the object's getter and the store, so a refused load has touched neither.
    static void verifyUnchanged(const QMLDeviceInfo& p_device)
    {
        QCOMPARE(p_device.sensitivity(), -3.5);
        QCOMPARE(DeviceStore::value(p_device.id(), "sensitivity").toDouble(), -3.5);
        QCOMPARE(DeviceStore::value(p_device.id(), "frequencyResponse").toStringList(),
                 QStringList{"100|0.5"});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        // Removes any service address and time limit left in the application settings, so every
        // test starts from the defaults.
        appSettings().remove(CalibrationServiceSettings::addressKey);
        appSettings().remove(CalibrationServiceSettings::timeLimitKey);
    }
    // A fresh fixture before each test, so no device or stored value carries over.
    void init() { devices.reset(); }

    void propertiesReadTheDevice()
    {
        FakeAudioDevices::Device fake{"UMIK-1 18dB"};
        // Three rates and two sizes are offered, yet the properties below expect only 48000 and
        // 24.
        fake.sampleRates = {44100, 48000, 96000};
        fake.sampleSizes = {16, 24};
        QMLDeviceInfo device(devices.make(fake, DeviceFixture::uniqueId()));

        QCOMPARE(device.property("name").toString(), QString("UMIK-1 18dB"));
        QCOMPARE(device.property("id").toString(), DeviceFixture::uniqueId());
        QCOMPARE(device.property("supportedSampleRates").value<QList<int>>(), QList<int>{48000});
        QCOMPARE(device.property("supportedSampleSizes").value<QList<int>>(), QList<int>{24});
        QCOMPARE(device.property("defaultSampleRate").toInt(), 48000);
        QCOMPARE(device.property("defaultSampleSize").toInt(), 24);
        QCOMPARE(device.property("hasSerialNumber").toBool(), true);
        QCOMPARE(device.property("calibrated").toBool(), false);
        QVERIFY(!device.property("calibrationDateTime").toDateTime().isValid());
        QCOMPARE(device.property("hasFrequencyResponse").toBool(), false);

        // Another copy of the same device writes the store; the properties read it again.
        AdvancedAudioDeviceInfo other = device;
        // The copy shares the device id, so its store writes are what the first object's
        // properties return. Each property read goes to the store rather than to a cached value.
        other.parseCalibration("Sens Factor =-1.5dB\n20\t-1\n");
        QCOMPARE(device.property("sensitivity").toDouble(), -1.5);
        QCOMPARE(device.property("calibrated").toBool(), true);
        QVERIFY(device.property("calibrationDateTime").toDateTime().isValid());
        QCOMPARE(device.property("hasFrequencyResponse").toBool(), true);

        // The meta-object system casts the object to its AdvancedAudioDeviceInfo base, at the same
        // address as a static_cast.
        QCOMPARE(device.qt_metacast("AdvancedAudioDeviceInfo"),
                 static_cast<void*>(static_cast<AdvancedAudioDeviceInfo*>(&device)));
    }

    // Writing the sensitivity from QML: not a 94 dB calibration; the six device signals follow.
    void writingProperties()
    {
        QMLDeviceInfo device(devices.make("Generic mic", DeviceFixture::uniqueId()));
        // Set before the log is created, so its signals are not counted. The sensitivity write
        // below must reset the stored flag to false.
        device.setCustomSensitivity(true);
        SignalLog log(&device);

        QVERIFY(device.setProperty("sensitivity", -12.5));
        QCOMPARE(DeviceStore::value(device.id(), "sensitivity").toDouble(), -12.5);
        QCOMPARE(DeviceStore::value(device.id(), "isCustomSensitivity").toBool(), false);
        QVERIFY(device.calibrated());
        QCOMPARE(log.names, sixDeviceSignals);

        log.names.clear();
        // Writing the custom flag alone emits nothing, not even customSensitivityChanged.
        QVERIFY(device.setProperty("isCustomSensitivity", true));
        QCOMPARE(DeviceStore::value(device.id(), "isCustomSensitivity").toBool(), true);
        QVERIFY(log.names.isEmpty());

        QVERIFY(device.setProperty("serialNumber", "7001234"));
        QCOMPARE(DeviceStore::value(device.id(), "serialNumber").toString(), QString("7001234"));
        QCOMPARE(log.names, QStringList{"serialNumberChanged"});

        log.names.clear();
        // Invoked by name, as QML would; it emits the same six signals as a sensitivity write.
        QVERIFY(QMetaObject::invokeMethod(&device, "calibrationLoaded"));
        QCOMPARE(log.names, sixDeviceSignals);
    }

    void rangeFromQml()
    {
        QMLDeviceInfo device(devices.make("Generic mic", DeviceFixture::uniqueId()));
        QVector<double> range;
        // Called through the meta-object with 24 and -20.0. Matching the base-class result shows
        // the invokable forwards unchanged; the result is two values.
        QVERIFY(QMetaObject::invokeMethod(&device, "getRange", Q_RETURN_ARG(QVector<double>, range),
                                          Q_ARG(int, 24), Q_ARG(double, -20.0)));
        QCOMPARE(range, device.AdvancedAudioDeviceInfo::getRange(24, -20.0));
        QCOMPARE(range.size(), 2);
    }

    void calibrationFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<double>("sensitivity");
        QTest::addColumn<QStringList>("response");
        // Each row gives the expected return value, stored sensitivity and stored response.
        // Refused rows expect calibratedUmik's -3.5 and "100|0.5", unchanged.
        QTest::newRow("good") << goodText << true << -0.82 << QStringList{"20|-1.25", "1000|0"};
        // Lines whose fields are not numbers are no points; the others are kept.
        QTest::newRow("response with non-numbers")
            << QByteArray("Sens Factor =-2dB\nfreq\tdB\n20\tabc\n40\t-0.5\nx 1\n") << true << -2.0
            << QStringList{"40|-0.5"};
        // A text without sensitivity changes nothing and is no loaded calibration.
        QTest::newRow("without sensitivity")
            << QByteArray("Calibration\n20\t-1.25\n1000\t0\n") << false << -3.5 << QStringList{"100|0.5"};
        // "-1.2.3" has two decimal points and is no number, so the whole text is refused.
        QTest::newRow("sensitivity not a number")
            << QByteArray("Sens Factor =-1.2.3dB\n20\t-1.25\n") << false << -3.5 << QStringList{"100|0.5"};
        QTest::newRow("sensitivity empty")
            << QByteArray("Sens Factor = dB\n20\t-1.25\n") << false << -3.5 << QStringList{"100|0.5"};
        // Zero bytes: there is no sensitivity line, so nothing is loaded.
        QTest::newRow("empty file") << QByteArray() << false << -3.5 << QStringList{"100|0.5"};
        // Refused whole, not cut short: a part of a response is no response.
        QTest::newRow("more response points than a maker gives")
            << CalibrationTexts::withPoints(CalibrationText::maxPoints + 1) << false << -3.5
            << QStringList{"100|0.5"};
        // Numbers no measurement microphone gives: an 89 dB tone would read -410.86 dB with the
        // first. Refused whole; a response with one point left out is no response either.
        QTest::newRow("response of 1e308 dB") << QByteArray("Sens Factor =-2dB\n20\t-1.25\n1000\t1e308\n")
                                              << false << -3.5 << QStringList{"100|0.5"};
        // 500 dB is outside the accepted gains; the row with 30 and -30 dB below is accepted.
        QTest::newRow("response of 500 dB") << QByteArray("Sens Factor =-2dB\n20\t-1.25\n1000 500\n") << false
                                            << -3.5 << QStringList{"100|0.5"};
        // 0 Hz and 100000 Hz are refused, while 1 Hz and 48000 Hz are accepted.
        QTest::newRow("response at 0 Hz") << QByteArray("Sens Factor =-2dB\n0\t-1.25\n1000\t0\n") << false
                                          << -3.5 << QStringList{"100|0.5"};
        QTest::newRow("response at 100 kHz") << QByteArray("Sens Factor =-2dB\n1000\t0\n100000\t-1\n")
                                             << false << -3.5 << QStringList{"100|0.5"};
        // 99 dB and -75 dB are refused as sensitivities, while -60 dB is accepted.
        QTest::newRow("sensitivity of 99 dB") << QByteArray("Sens Factor =99dB\n20\t-1.25\n1000\t0\n")
                                              << false << -3.5 << QStringList{"100|0.5"};
        QTest::newRow("sensitivity of -75 dB") << QByteArray("Sens Factor =-75dB\n20\t-1.25\n1000\t0\n")
                                               << false << -3.5 << QStringList{"100|0.5"};
        // The ends of the ranges are a microphone's.
        QTest::newRow("ends of the ranges") << QByteArray("Sens Factor =-60dB\n1\t30\n48000\t-30\n") << true
                                            << -60.0 << QStringList{"1|30", "48000|-30"};
    }

    void calibrationFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, loaded);
        QFETCH(double, sensitivity);
        QFETCH(QStringList, response);
        // Every row starts from the same calibrated device, so a refused row can show that nothing
        // changed.
        QMLDeviceInfo device(calibratedUmik());
        SignalLog log(&device);

        // The data tag is the file name, so each row writes its own file.
        QCOMPARE(device.loadCalibrationFileImp(writeFile(QTest::currentDataTag(), text)), loaded);
        QCOMPARE(DeviceStore::value(device.id(), "sensitivity").toDouble(), sensitivity);
        QCOMPARE(DeviceStore::value(device.id(), "frequencyResponse").toStringList(), response);
        // A loaded file is never a custom sensitivity, even though it sets one.
        QCOMPARE(device.isCustomSensitivity(), false);
        // The load emits no signals; they are left to calibrationLoaded.
        QVERIFY(log.names.isEmpty());
    }

    // A file larger than a calibration text is refused before its content is taken in: a text
    // followed by a hole of 1.2 GB (a sparse file) reads as the text, the NUL bytes of the hole
    // ending it.
    void calibrationFileLargerThanAText()
    {
        const QString path = folder.filePath("large.txt");
        // The text is followed by 1,200,000,000 bytes in all, passed as a 64-bit size.
        QVERIFY(CalibrationTexts::writeFile(path, goodText, qint64(1200) * 1000 * 1000));
        QMLDeviceInfo device(calibratedUmik());
        SignalLog log(&device);
        // The warning must appear with this exact text, naming the 1048576-byte limit and the
        // path; a missing warning fails the test.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable("Calibration file refused, larger than 1048576 bytes : " + path));
        QVERIFY(!device.loadCalibrationFileImp(path));
        verifyUnchanged(device);
        QVERIFY(log.names.isEmpty());
        // Removes the large file at once rather than leaving it in the folder until the test
        // object is destroyed.
        QFile::remove(path);
    }

    void missingCalibrationFile()
    {
        QMLDeviceInfo device(calibratedUmik());
        // A file that cannot be opened returns false and leaves the stored calibration as it was.
        QVERIFY(!device.loadCalibrationFileImp(folder.filePath("no-such-file.txt")));
        verifyUnchanged(device);
    }

    void serviceSettings_data()
    {
        QTest::addColumn<QVariant>("address");
        QTest::addColumn<QVariant>("timeLimit");
        QTest::addColumn<QUrl>("expectedAddress");
        QTest::addColumn<int>("expectedTimeLimit");
        const QUrl defaultUrl = CalibrationService::defaultServiceUrl();
        const int defaultMs = CalibrationService::defaultTimeoutMs;
        // Absent keys give the defaults. http and https with a host are accepted. A time limit
        // given as a string "5000" or as an int 250 is read. Another scheme, no host, no address,
        // "0", "-5" or "soon" each fall back to the default.
        QTest::newRow("absent") << QVariant() << QVariant() << defaultUrl << defaultMs;
        QTest::newRow("https") << QVariant("https://cal.example.org/base") << QVariant("5000")
                               << QUrl("https://cal.example.org/base") << 5000;
        QTest::newRow("http") << QVariant("http://127.0.0.1:8080") << QVariant(250)
                              << QUrl("http://127.0.0.1:8080") << 250;
        QTest::newRow("file scheme") << QVariant("file:///etc/passwd") << QVariant("0") << defaultUrl
                                     << defaultMs;
        QTest::newRow("no host") << QVariant("https://") << QVariant("-5") << defaultUrl << defaultMs;
        QTest::newRow("not an address")
            << QVariant("cal service") << QVariant("soon") << defaultUrl << defaultMs;
    }

    // Read with their defaults, never written.
    void serviceSettings()
    {
        QFETCH(QVariant, address);
        QFETCH(QVariant, timeLimit);
        QFETCH(QUrl, expectedAddress);
        QFETCH(int, expectedTimeLimit);
        // A private ini rather than the application settings. It is cleared first because every
        // row reuses the same file.
        QSettings settings(folder.filePath("service.ini"), QSettings::IniFormat);
        settings.clear();
        if (address.isValid())
            settings.setValue(CalibrationServiceSettings::addressKey, address);
        if (timeLimit.isValid())
            settings.setValue(CalibrationServiceSettings::timeLimitKey, timeLimit);

        QCOMPARE(CalibrationServiceSettings::address(settings), expectedAddress);
        QCOMPARE(CalibrationServiceSettings::timeLimitMs(settings), expectedTimeLimit);
        // Reading must not write the defaults back: a key exists afterwards only where the row set
        // it.
        QCOMPARE(settings.contains(CalibrationServiceSettings::addressKey), address.isValid());
        QCOMPARE(settings.contains(CalibrationServiceSettings::timeLimitKey), timeLimit.isValid());
    }

    void defaultServiceIsHttps()
    {
        // The keys must be absent here, so the default address read comes from the code and not
        // from the settings.
        QCOMPARE(CalibrationService::defaultServiceUrl().scheme(), QString("https"));
        QVERIFY(!appSettings().contains(CalibrationServiceSettings::addressKey));
        QVERIFY(!appSettings().contains(CalibrationServiceSettings::timeLimitKey));
    }

    void calibrationService_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("good reply") << 200 << goodText << true;
        QTest::newRow("not found page")
            << 404 << QByteArray("<html><body>404 Not Found</body></html>") << false;
        QTest::newRow("not found, empty") << 404 << QByteArray() << false;
        QTest::newRow("unknown serial number")
            << 200 << QByteArray("Unable to locate calibration file") << false;
        QTest::newRow("more response points than a maker gives")
            << 200 << CalibrationTexts::withPoints(CalibrationText::maxPoints + 1) << false;
    }

    // The service at the address of the settings, for the serial number of a Umik.
    void calibrationService()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, loaded);
        LocalHttpServer server;
        // The server answers this one path with the row's status and body.
        server.replies[servicePath + "7001234.txt"] = {status, body};
        // loadCalibrationNetworkImp reads its address and time limit from the application
        // settings, so they are set there and removed at the end.
        appSettings().setValue(CalibrationServiceSettings::addressKey, server.url().toString());
        appSettings().setValue(CalibrationServiceSettings::timeLimitKey, 5000);
        // The dash in "700-1234" is expected to be dropped from the requested file name.
        QMLDeviceInfo device(calibratedUmik("700-1234"));
        SignalLog log(&device);

        QCOMPARE(device.loadCalibrationNetworkImp(), loaded);
        // Exactly one request, to the same path, whatever the reply.
        QCOMPARE(server.requested, QStringList{servicePath + "7001234.txt"});
        if (loaded) {
            QCOMPARE(DeviceStore::value(device.id(), "sensitivity").toDouble(), -0.82);
            QCOMPARE(DeviceStore::value(device.id(), "frequencyResponse").toStringList(),
                     (QStringList{"20|-1.25", "1000|0"}));
        } else {
            verifyUnchanged(device);
        }
        // A network load, loaded or not, emits no signals either.
        QVERIFY(log.names.isEmpty());
        appSettings().remove(CalibrationServiceSettings::addressKey);
        appSettings().remove(CalibrationServiceSettings::timeLimitKey);
    }

    // A reply that never ends: the time limit of the settings ends the wait.
    void calibrationServiceTimeLimit()
    {
        LocalHttpServer server;
        // The server takes the request and never completes its reply.
        server.stalled = true;
        server.replies[servicePath + "7001234.txt"] = {200, goodText};
        appSettings().setValue(CalibrationServiceSettings::addressKey, server.url().toString());
        // 300 ms, so the test waits at least that long.
        appSettings().setValue(CalibrationServiceSettings::timeLimitKey, 300);
        QMLDeviceInfo device(calibratedUmik("7001234"));

        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!device.loadCalibrationNetworkImp());
        // At least 300 ms shows the wait lasted the limit; under 5000 ms shows it did not run on
        // well past it.
        QVERIFY(elapsed.elapsed() >= 300);
        QVERIFY2(elapsed.elapsed() < 5000, "the time limit of the settings was not kept");
        QCOMPARE(server.requested.size(), 1);
        verifyUnchanged(device);
        appSettings().remove(CalibrationServiceSettings::addressKey);
        appSettings().remove(CalibrationServiceSettings::timeLimitKey);
    }

    // Only the maker's microphone has a calibration service.
    void otherMicrophonesNeverAsk_data()
    {
        // None of these names is a UMIK, so none should reach the service.
        QTest::addColumn<QString>("name");
        QTest::newRow("mm6") << "MM6";
        QTest::newRow("shure") << "Shure MV7";
        QTest::newRow("generic") << "USB Audio";
    }

    void otherMicrophonesNeverAsk()
    {
        QFETCH(QString, name);
        LocalHttpServer server;
        server.replies[servicePath + "7001234.txt"] = {200, goodText};
        appSettings().setValue(CalibrationServiceSettings::addressKey, server.url().toString());
        QMLDeviceInfo device(devices.make(name, DeviceFixture::uniqueId()));
        // The serial number is set, so the refusal must come from the microphone's name alone.
        device.setSerialNumber("7001234");
        QVERIFY(!device.loadCalibrationNetworkImp());
        // No request reaches the server, and the device stays uncalibrated.
        QVERIFY(server.requested.isEmpty());
        QVERIFY(!device.calibrated());
        appSettings().remove(CalibrationServiceSettings::addressKey);
    }
};

VELMIRA_TEST_MAIN(TestQMLDeviceInfo)
#include "tst_qmldeviceinfo.moc"
