#include "DeviceFixture.h"
#include "LocalHttpServer.h"
#include "TestEnvironment.h"
#include "device/CalibrationService.h"
#include "device/DeviceStore.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

const QString servicePath = QStringLiteral("/scripts/umikcal/umik.php/");

const QByteArray calibrationText = "\"Sens Factor =-0.82dB, SERNO: 7001234\"\r\n20\t-1.25\r\n1000\t0\r\n";

} // namespace

class TestCalibrationDownload : public QObject
{
    Q_OBJECT

    DeviceFixture devices;
    TestClock clock;

    AdvancedAudioDeviceInfo umik(const QString& p_serial)
    {
        AdvancedAudioDeviceInfo device = devices.make("UMIK-1", DeviceFixture::uniqueId());
        device.setSerialNumber(p_serial);
        return device;
    }

private slots:
    void init() { devices.reset(); }

    void defaultsAreSafe()
    {
        QCOMPARE(CalibrationService::defaultServiceUrl().scheme(), QString("https"));
        QCOMPARE(CalibrationService::defaultTimeoutMs, 30000);
    }

    void knownSerialNumber()
    {
        LocalHttpServer server;
        server.replies[servicePath + "7001234.txt"] = {200, calibrationText};
        AdvancedAudioDeviceInfo device = umik("7001234");

        QVERIFY(device.loadCalibrationNetwork(server.url(), 5000));
        QCOMPARE(server.requested, QStringList{servicePath + "7001234.txt"});
        QCOMPARE(device.sensitivity(), -0.82);
        QVERIFY(device.calibrated());
        QVERIFY(!device.isCustomSensitivity());
        QCOMPARE(DeviceStore::value(device.id(), "frequencyResponse").toStringList(),
                 (QStringList{"20|-1.25", "1000|0"}));
    }

    // Failures change nothing and return false.
    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("unknown serial number")
            << 200 << QByteArray("<html>Unable to locate calibration file</html>");
        QTest::newRow("error status, empty body") << 500 << QByteArray();
        QTest::newRow("not found, empty body") << 404 << QByteArray();
    }

    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        LocalHttpServer server;
        server.replies[servicePath + "7009999.txt"] = {status, body};
        AdvancedAudioDeviceInfo device = umik("7009999");

        QVERIFY(!device.loadCalibrationNetwork(server.url(), 5000));
        QCOMPARE(server.requested.size(), 1);
        QVERIFY(!device.calibrated());
        QCOMPARE(device.sensitivity(), 0.0);
        QVERIFY(!DeviceStore::value(device.id(), "sensitivity").isValid());
        QVERIFY(!DeviceStore::value(device.id(), "frequencyResponse").isValid());
    }

    // An error page without "Unable to locate" is parsed like a text: without a sensitivity line
    // nothing changes, yet the download counts as done.
    void errorPageWithoutSensitivity()
    {
        LocalHttpServer server;
        server.replies[servicePath + "7001234.txt"] = {503, "<html>Service unavailable</html>"};
        AdvancedAudioDeviceInfo device = umik("7001234");
        QVERIFY(device.loadCalibrationNetwork(server.url(), 5000));
        QVERIFY(!device.calibrated());
    }

    void serverThatNeverAnswers()
    {
        LocalHttpServer server;
        server.silent = true;
        AdvancedAudioDeviceInfo device = umik("7001234");
        QElapsedTimer elapsed;
        elapsed.start();
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Calibration download timed out after 300 ms"));
        QVERIFY(!device.loadCalibrationNetwork(server.url(), 300));
        QVERIFY(elapsed.elapsed() >= 300);
        QVERIFY2(elapsed.elapsed() < 5000, "the time limit was not kept");
        QCOMPARE(server.requested.size(), 1);
        QVERIFY(!device.calibrated());
    }

    void unreachableServer()
    {
        QUrl closed;
        {
            LocalHttpServer server;
            closed = server.url();
        }
        AdvancedAudioDeviceInfo device = umik("7001234");
        QVERIFY(!device.loadCalibrationNetwork(closed, 5000));
    }

    void requestPath_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("basePath");
        QTest::addColumn<QString>("path");
        QTest::newRow("hyphen removed") << "700-1234"
                                        << "" << servicePath + "7001234.txt";
        QTest::newRow("below the base path") << "7001234"
                                             << "/calibration/"
                                             << "/calibration" + servicePath + "7001234.txt";
        QTest::newRow("slash and dot-dot") << "70/../../admin"
                                           << "" << servicePath + "70%2F..%2F..%2Fadmin.txt";
        QTest::newRow("query") << "7001234?x=1#f"
                               << "" << servicePath + "7001234%3Fx%3D1%23f.txt";
        QTest::newRow("space and percent") << "70 %2F"
                                           << "" << servicePath + "70%20%252F.txt";
    }

    // Whatever the serial number holds, the request stays on the service path.
    void requestPath()
    {
        QFETCH(QString, serial);
        QFETCH(QString, basePath);
        QFETCH(QString, path);
        LocalHttpServer server;
        server.replies[path] = {200, calibrationText};
        AdvancedAudioDeviceInfo device = umik(serial);
        QVERIFY(device.loadCalibrationNetwork(server.url(basePath), 5000));
        QCOMPARE(server.requested, QStringList{path});
        QCOMPARE(device.sensitivity(), -0.82);
    }

    void noRequestWithoutSerialNumberOrService_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("serial");
        QTest::newRow("umik without serial number") << "UMIK-1"
                                                    << "";
        QTest::newRow("mm6") << "MM6"
                             << "7001234";
        QTest::newRow("shure") << "Shure MV7"
                               << "7001234";
    }

    void noRequestWithoutSerialNumberOrService()
    {
        QFETCH(QString, name);
        QFETCH(QString, serial);
        LocalHttpServer server;
        server.replies[servicePath + "7001234.txt"] = {200, calibrationText};
        AdvancedAudioDeviceInfo device = devices.make(name, DeviceFixture::uniqueId());
        device.setSerialNumber(serial);
        QVERIFY(!device.loadCalibrationNetwork(server.url(), 5000));
        QVERIFY(server.requested.isEmpty());
        QVERIFY(!device.calibrated());
    }
};

VELMIRA_TEST_MAIN(TestCalibrationDownload)
#include "tst_calibrationdownload.moc"
