/*
 * Exercises the network download of microphone calibration texts against a LocalHttpServer, which
 * maps request paths to canned replies and records every path and header it receives. Each test
 * builds a device with umik(), points loadCalibrationNetwork or CalibrationService::download at
 * the server's URL, and then checks the return value, the recorded requests, the device's
 * sensitivity and calibrated state, and the DeviceStore entries kept under the device's id. The
 * compression helpers in the anonymous namespace build gzip and zlib bodies by hand, so the tests
 * can send encodings that the request never asked for.
 */
#include "DeviceFixture.h"
#include "LocalHttpServer.h"
#include "TestEnvironment.h"
#include "device/CalibrationService.h"
#include "device/DeviceStore.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

// The server maps this path plus the serial number plus ".txt" to a reply, and the tests expect
// the device to request exactly that path below the server URL.
const QString servicePath = QStringLiteral("/scripts/umikcal/umik.php/");

// Computes a bitwise CRC-32 over the bytes in reflected form, which the gzip trailer needs. The
// register starts at all ones and is inverted at the end.
quint32 crc32(const QByteArray& p_data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : p_data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Appends the four bytes of p_value lowest byte first, the order in which gzip stores its CRC and
// size fields.
void appendLittleEndian(QByteArray& p_bytes, quint32 p_value)
{
    for (int i = 0; i < 4; ++i)
        p_bytes.append(char((p_value >> (8 * i)) & 0xff));
}

// p_data as a zlib stream (HTTP's "deflate") and as a gzip member.
QByteArray zlibStream(const QByteArray& p_data)
{
    return qCompress(p_data, 9).mid(4); // without Qt's length prefix
}

// Builds one gzip member: a fixed ten-byte header, the raw deflate data taken from zlibStream,
// then the CRC-32 and the length of the uncompressed input.
QByteArray gzipMember(const QByteArray& p_data)
{
    const QByteArray zlib = zlibStream(p_data);
    QByteArray gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10);
    gzip += zlib.mid(2, zlib.size() - 6); // the raw deflate data between zlib's header and checksum
    appendLittleEndian(gzip, crc32(p_data));
    // The size field holds only 32 bits, so the length is truncated to quint32.
    appendLittleEndian(gzip, quint32(p_data.size()));
    return gzip;
}

// A sensitivity line of -0.82 dB, then two tab-separated response points with CRLF line ends,
// which are stored as "20|-1.25" and "1000|0".
const QByteArray calibrationText = "\"Sens Factor =-0.82dB, SERNO: 7001234\"\r\n20\t-1.25\r\n1000\t0\r\n";

} // namespace

// Lets a QTest data column hold LocalHttpServer::Reply, which bodyBeyondTheCap needs for QFETCH.
Q_DECLARE_METATYPE(LocalHttpServer::Reply)

class TestCalibrationDownload : public QObject
{
    Q_OBJECT

    DeviceFixture devices;
    TestClock clock;

    // Gives each device a fresh id, so the DeviceStore values of one test never show up in
    // another. The name "UMIK-1" is one for which a download is made, as
    // noRequestWithoutSerialNumberOrService shows by contrast.
    AdvancedAudioDeviceInfo umik(const QString& p_serial)
    {
        AdvancedAudioDeviceInfo device = devices.make("UMIK-1", DeviceFixture::uniqueId());
        device.setSerialNumber(p_serial);
        return device;
    }

private slots:
    // QtTest calls this before every test function and every data row, so the fixture starts empty
    // each time.
    void init() { devices.reset(); }

    // Checks that the built-in service URL uses https and that the default time limit is 30000 ms.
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

        // 5000 is the time limit in milliseconds. The device builds the request path from its
        // serial number and the servicePath below server.url().
        QVERIFY(device.loadCalibrationNetwork(server.url(), 5000));
        QCOMPARE(server.requested, QStringList{servicePath + "7001234.txt"});
        QCOMPARE(device.sensitivity(), -0.82);
        QVERIFY(device.calibrated());
        // A downloaded calibration clears any custom-sensitivity flag on the device.
        QVERIFY(!device.isCustomSensitivity());
        // The points are stored as "frequency|gain" strings under the device's id.
        QCOMPARE(DeviceStore::value(device.id(), "frequencyResponse").toStringList(),
                 (QStringList{"20|-1.25", "1000|0"}));
    }

    // Failures change nothing and return false.
    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The service answers an unknown serial number with status 200 and an HTML page, so only
        // the "Unable to locate" text marks the failure.
        QTest::newRow("unknown serial number")
            << 200 << QByteArray("<html>Unable to locate calibration file</html>");
        QTest::newRow("error status, empty body") << 500 << QByteArray();
        QTest::newRow("not found, empty body") << 404 << QByteArray();
    }

    // Each row makes exactly one request and then leaves the device and the store as they were:
    // the sensitivity stays 0.0 and neither key exists.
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
        // The 500 and 404 rows in failures have empty bodies and return false. This 503 has a
        // body, so it returns true.
        QVERIFY(device.loadCalibrationNetwork(server.url(), 5000));
        QVERIFY(!device.calibrated());
    }

    // A body up to the cap is taken whole. The request asks for it uncompressed.
    void bodyUpToTheCap()
    {
        // The padding makes the body exactly maxBodyBytes long: the size of calibrationText plus
        // (maxBodyBytes minus that size) spaces.
        const QByteArray text =
            calibrationText + QByteArray(CalibrationService::maxBodyBytes - calibrationText.size(), ' ');
        LocalHttpServer server;
        server.replies[servicePath + "7001234.txt"] = {200, text};
        // Calls the download directly with the full URL and expects the body back byte for byte.
        QCOMPARE(CalibrationService::download(server.url(servicePath + "7001234.txt"), 20000), text);
        QCOMPARE(server.requestHeaders.size(), 1);
        // Searches for the header between two CRLFs so that it matches a whole header line. On
        // failure the raw request headers are printed.
        QVERIFY2(server.requestHeaders.first().contains("\r\nAccept-Encoding: identity\r\n"),
                 server.requestHeaders.first().constData());
    }

    // A calibration text is a few kilobytes: a larger body or a reply without end is given up at
    // the cap, and nothing is parsed.
    void bodyBeyondTheCap_data()
    {
        QTest::addColumn<LocalHttpServer::Reply>("reply");
        // One byte more than maxBodyBytes, built with the same padding as bodyUpToTheCap.
        QTest::newRow("one byte too many") << LocalHttpServer::Reply{
            200,
            calibrationText + QByteArray(CalibrationService::maxBodyBytes - calibrationText.size() + 1, ' ')};
        QTest::newRow("no end") << LocalHttpServer::Reply{200, calibrationText + QByteArray(64 * 1024, ' '),
                                                          QByteArray(), true};
    }

    void bodyBeyondTheCap()
    {
        QFETCH(LocalHttpServer::Reply, reply);
        LocalHttpServer server;
        server.replies[servicePath + "7001234.txt"] = reply;
        AdvancedAudioDeviceInfo device = umik("7001234");
        // QtTest fails the test if this message is not emitted, so this also proves the refusal
        // came from the cap and not from the time limit.
        QTest::ignoreMessage(
            QtDebugMsg, QRegularExpression("^Calibration download refused, larger than 1048576 bytes : "));
        // The time limit only ends the test if the cap failed.
        QVERIFY(!device.loadCalibrationNetwork(server.url(), 20000));
        QVERIFY(!device.calibrated());
        QVERIFY(!DeviceStore::value(device.id(), "sensitivity").isValid());
    }

    // A compressed body, which the request did not ask for, is refused unread: a small one may
    // inflate to gigabytes.
    void compressedBody_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("body");
        // 16 MiB of spaces compresses to a small gzip body. This row shows the refusal comes from
        // the header, before anything is inflated.
        const QByteArray inflating = calibrationText + QByteArray(16 * 1024 * 1024, ' ');
        QTest::newRow("gzip") << QByteArray("gzip") << gzipMember(calibrationText);
        QTest::newRow("deflate") << QByteArray("deflate") << zlibStream(calibrationText);
        QTest::newRow("gzip inflating to 16 MiB") << QByteArray("gzip") << gzipMember(inflating);
    }

    void compressedBody()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, body);
        LocalHttpServer server;
        // The third Reply field is the encoding the server announces for the body.
        server.replies[servicePath + "7001234.txt"] = {200, body, encoding};
        AdvancedAudioDeviceInfo device = umik("7001234");
        // The parentheses are escaped for the regular expression, and the encoding name from the
        // row must appear between them.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("^Calibration download refused, compressed reply \\(" +
                                                QString::fromLatin1(encoding) + "\\) : "));
        QVERIFY(!device.loadCalibrationNetwork(server.url(), 20000));
        QVERIFY(!device.calibrated());
        QVERIFY(!DeviceStore::value(device.id(), "sensitivity").isValid());
    }

    void serverThatNeverAnswers()
    {
        LocalHttpServer server;
        // A silent server accepts the connection and records the request, yet never replies.
        server.silent = true;
        AdvancedAudioDeviceInfo device = umik("7001234");
        QElapsedTimer elapsed;
        elapsed.start();
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Calibration download timed out after 300 ms"));
        QVERIFY(!device.loadCalibrationNetwork(server.url(), 300));
        // At least 300 ms shows the wait lasted the full limit, and under 5000 ms shows that the
        // limit, not some longer wait, ended it.
        QVERIFY(elapsed.elapsed() >= 300);
        QVERIFY2(elapsed.elapsed() < 5000, "the time limit was not kept");
        QCOMPARE(server.requested.size(), 1);
        QVERIFY(!device.calibrated());
    }

    void unreachableServer()
    {
        // The URL outlives the server, which is destroyed when the inner scope ends, so nothing
        // answers at that address.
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
        // "700-1234" becomes "7001234.txt".
        QTest::newRow("hyphen removed") << "700-1234"
                                        << "" << servicePath + "7001234.txt";
        // A base path in the server URL is kept. Because servicePath starts with "/", the result
        // is "/calibration/scripts/...", with no doubled slash.
        QTest::newRow("below the base path") << "7001234"
                                             << "/calibration/"
                                             << "/calibration" + servicePath + "7001234.txt";
        // Slashes are percent-encoded as %2F, so "/.." never forms a path step and the serial
        // stays a single segment.
        QTest::newRow("slash and dot-dot") << "70/../../admin"
                                           << "" << servicePath + "70%2F..%2F..%2Fadmin.txt";
        // "?", "=" and "#" are encoded, so no query or fragment is made.
        QTest::newRow("query") << "7001234?x=1#f"
                               << "" << servicePath + "7001234%3Fx%3D1%23f.txt";
        // "%" becomes "%25", so the literal "%2F" in the serial becomes "%252F" and is never read
        // as a slash.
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
        // server.url(basePath) puts the row's base path in front of the service path.
        QVERIFY(device.loadCalibrationNetwork(server.url(basePath), 5000));
        // Only the exact expected path may be requested. A reply at any other path would not yield
        // the sensitivity checked next.
        QCOMPARE(server.requested, QStringList{path});
        QCOMPARE(device.sensitivity(), -0.82);
    }

    // An empty serial number and two other device names, each of which must make no request at
    // all.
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
        // Built with make() instead of umik(), so that the device name can vary by row.
        AdvancedAudioDeviceInfo device = devices.make(name, DeviceFixture::uniqueId());
        device.setSerialNumber(serial);
        QVERIFY(!device.loadCalibrationNetwork(server.url(), 5000));
        QVERIFY(server.requested.isEmpty());
        QVERIFY(!device.calibrated());
    }
};

VELMIRA_TEST_MAIN(TestCalibrationDownload)
#include "tst_calibrationdownload.moc"
