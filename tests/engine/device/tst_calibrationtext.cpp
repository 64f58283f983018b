/*
 * Tests how calibration texts are read: the "Sens Factor" sensitivity line, the frequency and gain
 * points, and the storing of both in DeviceStore under the device's id as "frequency|gain"
 * strings. Files are loaded with loadCalibrationFile, and texts are given directly with
 * parseCalibration. Further cases cover limits that make a text be refused whole: non-regular
 * files, files over CalibrationText::maxBytes, and more than CalibrationText::maxPoints points. A
 * refused text leaves the earlier calibration in place. Several tests make a second device with
 * the same id, to check what a fresh copy loads back from the store.
 */
#include "CalibrationTexts.h"
#include "DeviceFixture.h"
#include "TestEnvironment.h"
#include "device/CalibrationText.h"
#include "device/DeviceStore.h"

#include <QtTest>

#include <cmath>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Resolves a file name in the calibration folder of the test sources.
QString fixture(const QString& p_name)
{
    return QStringLiteral(TEST_SOURCE_DIR "/calibration/") + p_name;
}

} // namespace

class TestCalibrationText : public QObject
{
    Q_OBJECT

    DeviceFixture devices;
    // Gives a controllable time. calibrationFile advances it and compares the calibration date
    // with TestClock::now().
    TestClock clock;

private slots:
    void init() { devices.reset(); }

    void sensitivityLine_data()
    {
        QTest::addColumn<QString>("text");
        // A double column cannot be empty, so NaN stands for "no sensitivity found".
        QTest::addColumn<double>("sensitivity"); // NaN: none

        const double none = std::nan("");
        QTest::newRow("maker's line") << "\"Sens Factor =-1.23dB, SERNO: 7001234\"" << -1.23;
        // Spaces around the words and the "=" are optional.
        QTest::newRow("no spaces") << "SensFactor=4dB" << 4.0;
        // The line may come after other lines. Tabs count as spaces, and a number may start with a
        // point.
        QTest::newRow("tabs and a leading point") << "x\nSens \tFactor\t=\t-.7423 dB" << -0.7423;
        QTest::newRow("empty capture") << "Sens Factor = dB" << none;
        QTest::newRow("lone minus") << "Sens Factor =-dB" << none;
        // "-", an empty capture and "1.2.3" are no numbers, so no sensitivity is read from them.
        QTest::newRow("two points") << "Sens Factor =1.2.3dB" << none;
        // The match is case-sensitive.
        QTest::newRow("other case") << "sens factor =1dB" << none;
        QTest::newRow("no line") << "20\t1\n30\t2" << none;
    }

    void sensitivityLine()
    {
        QFETCH(QString, text);
        QFETCH(double, sensitivity);
        const std::optional<double> value = CalibrationText::sensitivity(text);
        // The presence of a value must match the row. The value is compared only when there is
        // one, and QCOMPARE on doubles compares with fuzzy tolerance.
        QCOMPARE(value.has_value(), !std::isnan(sensitivity));
        if (value)
            QCOMPARE(*value, sensitivity);
    }

    // Calibration files as makers of measurement microphones ship them.
    void calibrationFile_data()
    {
        QTest::addColumn<QString>("file");
        // NaN marks rows where loading succeeds but the device is left unchanged.
        QTest::addColumn<double>("sensitivity"); // NaN: the device is left unchanged
        QTest::addColumn<QStringList>("stored");

        const double unchanged = std::nan("");
        QTest::newRow("tab-separated")
            << "maker-tabs.txt" << -1.23 << QStringList{"20|-0.54", "1000|0", "20000|-2.125"};
        QTest::newRow("space-separated")
            << "maker-spaces.txt" << -0.75 << QStringList{"20|-0.54", "1000|0.1"};
        QTest::newRow("sensitivity not first")
            << "sensitivity-not-first.txt" << 2.5 << QStringList{"20|1.5", "100|0.5"};
        // The load still returns true, yet the custom flag, the date and the points all stay as
        // they were.
        QTest::newRow("empty sensitivity") << "empty-sensitivity.txt" << unchanged << QStringList{};
        QTest::newRow("CR LF line ends") << "crlf.txt" << -3.1 << QStringList{"50|0.25", "4000|-1.5"};
        // Only the point before the NUL byte is read.
        QTest::newRow("NUL byte ends the text") << "nul-byte.txt" << 1.0 << QStringList{"100|2"};
        // The stored strings carry six significant digits, as "12345.7" and "-1.23457e-05" show,
        // while the points in memory keep their full precision.
        QTest::newRow("six significant digits")
            << "six-digits.txt" << 0.5 << QStringList{"12345.7|-1.23457e-05"};
    }

    void calibrationFile()
    {
        QFETCH(QString, file);
        QFETCH(double, sensitivity);
        QFETCH(QStringList, stored);

        const QString id = DeviceFixture::uniqueId();
        AdvancedAudioDeviceInfo device = devices.make("UMIK-1", id);
        // Setting the custom flag and advancing the clock first lets the test see that a load
        // clears the flag and stamps the load's time, not the device's creation time.
        device.setCustomSensitivity(true);
        clock.advanceMs(60000);

        QVERIFY(device.loadCalibrationFile(fixture(file)));
        if (std::isnan(sensitivity)) {
            QVERIFY(!device.calibrated());
            QCOMPARE(device.sensitivity(), 0.0);
            QVERIFY(device.isCustomSensitivity());
            QVERIFY(!device.calibrationDateTime().isValid());
            QVERIFY(!DeviceStore::value(id, "frequencyResponse").isValid());
            QVERIFY(device.frequencyResponse().isEmpty());
            return;
        }
        QCOMPARE(device.sensitivity(), sensitivity);
        QVERIFY(device.calibrated());
        QVERIFY(!device.isCustomSensitivity());
        QCOMPARE(device.calibrationDateTime(), TestClock::now());
        QCOMPARE(DeviceStore::value(id, "frequencyResponse").toStringList(), stored);
        QCOMPARE(device.frequencyResponse().size(), stored.size());
        // Another copy of the device loads the stored points.
        QCOMPARE(devices.make("UMIK-1", id).frequencyResponse(), CalibrationText::fromStoredItems(stored));
    }

    void pointsAreReadAtFullPrecision()
    {
        AdvancedAudioDeviceInfo device = devices.make("UMIK-1");
        // A space also separates the values, and a third value on a line ("12.3") is ignored.
        device.parseCalibration("Sens Factor =0dB\n12345.678\t-0.0000123456789\n20.00 -0.54 12.3\n");
        const QVector<FrequencyResponsePoint> expected{{12345.678, -0.0000123456789}, {20.0, -0.54}};
        QCOMPARE(device.frequencyResponse(), expected);
    }

    // QString::toDouble reads "nan" and "inf": such a line is no point, in a text or in the store.
    void numbersThatAreNotFiniteAreNoPoints()
    {
        const QString id = DeviceFixture::uniqueId();
        AdvancedAudioDeviceInfo device = devices.make("UMIK-1", id);
        device.parseCalibration(
            "Sens Factor =-1dB\n20\tnan\nnan\t1\n1000\tinf\n-inf\t2\n2000 -inf\n4000\t-0.5\n");
        // Every line with nan or inf in either column is dropped, the space-separated "2000 -inf"
        // included, which leaves only 4000 Hz.
        QCOMPARE(device.frequencyResponse(), (QVector<FrequencyResponsePoint>{{4000.0, -0.5}}));
        QCOMPARE(DeviceStore::value(id, "frequencyResponse").toStringList(), QStringList{"4000|-0.5"});

        // Writes non-finite items into the store directly, to check the filter used when stored
        // points are loaded back.
        DeviceStore::setValue(id, "frequencyResponse", QStringList{"nan|1", "1000|inf", "50|-1", "-inf|0"});
        QCOMPARE(devices.make("UMIK-1", id).frequencyResponse(),
                 (QVector<FrequencyResponsePoint>{{50.0, -1.0}}));
    }

    // The points keep the order of the text; an interpolation takes them ascending in frequency,
    // the first of two points at one frequency.
    void pointsKeepTheirOrder()
    {
        const QString id = DeviceFixture::uniqueId();
        AdvancedAudioDeviceInfo device = devices.make("UMIK-1", id);
        device.parseCalibration("Sens Factor =0dB\n1000\t0.5\n20\t-1\n1000\t3\n500\t2\n");
        const QVector<FrequencyResponsePoint> parsed{
            {1000.0, 0.5}, {20.0, -1.0}, {1000.0, 3.0}, {500.0, 2.0}};
        QCOMPARE(device.frequencyResponse(), parsed);
        QCOMPARE(DeviceStore::value(id, "frequencyResponse").toStringList(),
                 (QStringList{"1000|0.5", "20|-1", "1000|3", "500|2"}));
        // 20, 500 and 1000 come out ascending. At 1000 Hz the earlier gain 0.5 wins over 3, and an
        // empty input gives an empty result.
        QCOMPARE(CalibrationText::byFrequency(parsed),
                 (QVector<FrequencyResponsePoint>{{20.0, -1.0}, {500.0, 2.0}, {1000.0, 0.5}}));
        QCOMPARE(CalibrationText::byFrequency({}), QVector<FrequencyResponsePoint>());
    }

    // A text without response lines empties the points in memory but keeps the stored ones,
    // which the next query loads again.
    void sensitivityOnlyKeepsTheStoredResponse()
    {
        const QString id = DeviceFixture::uniqueId();
        AdvancedAudioDeviceInfo device = devices.make("UMIK-1", id);
        // This first parse stores one point, which the sensitivity-only file must leave in the
        // store.
        device.parseCalibration("Sens Factor =3dB\n1000\t-0.25\n");
        QCOMPARE(device.frequencyResponse().size(), 1);

        QVERIFY(device.loadCalibrationFile(fixture("sensitivity-only.txt")));
        QCOMPARE(device.sensitivity(), -2.0);
        QCOMPARE(DeviceStore::value(id, "frequencyResponse").toStringList(), QStringList{"1000|-0.25"});
        QCOMPARE(device.frequencyResponse(), (QVector<FrequencyResponsePoint>{{1000.0, -0.25}}));
    }

    void unreadableFile()
    {
        const QString id = DeviceFixture::uniqueId();
        AdvancedAudioDeviceInfo device = devices.make("UMIK-1", id);
        QVERIFY(!device.loadCalibrationFile(TestEnvironment::root() + "/missing.txt"));
        // A directory is refused as well as a missing file.
        QVERIFY(!device.loadCalibrationFile(TEST_SOURCE_DIR "/calibration"));
        QVERIFY(!device.calibrated());
        QVERIFY(!DeviceStore::value(id, "sensitivity").isValid());
    }

    // What is not a regular file is refused at once. A FIFO nobody writes into held the reading
    // thread (the window) in open() until something was written into it.
    void notARegularFileIsRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO without writer") << QStringLiteral("fifo");
        QTest::newRow("FIFO holding a calibration text") << QStringLiteral("fifo with text");
        // Here the row's text is itself the path.
        QTest::newRow("character device") << QStringLiteral("/dev/zero");
    }

    void notARegularFileIsRefusedAtOnce()
    {
        QFETCH(QString, kind);
        QString path = kind;
        int writer = -1;
        if (kind.startsWith(QLatin1String("fifo"))) {
            path = TestEnvironment::root() + "/7001234.txt";
            // Removes a FIFO left by an earlier row, so that mkfifo can create it again.
            QFile::remove(path);
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        const QString id = DeviceFixture::uniqueId();
        AdvancedAudioDeviceInfo device = devices.make("UMIK-1", id);
        if (kind == QLatin1String("fifo with text")) {
            // A writer that has opened the FIFO and written a whole text: still not a file.
            writer = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK);
            QVERIFY(writer >= 0);
            const QByteArray text = "Sens Factor =-1.23dB\n1000\t0.5\n";
            QCOMPARE(::write(writer, text.constData(), size_t(text.size())), ssize_t(text.size()));
        }
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Calibration file not read : .*not a regular file"));
        // The load runs on its own thread, so that a blocked open() or read() cannot hang the
        // test. The lambda captures by reference, so get() must run before device and path go out
        // of scope.
        std::future<bool> loaded =
            std::async(std::launch::async, [&] { return device.loadCalibrationFile(path); });
        // Ten seconds is far longer than a prompt refusal needs. A timeout means the load blocked.
        const bool answered = loaded.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!answered) {
            // Let the blocked open() or read() return before failing: a writer comes, then none is
            // left, which ends the reading.
            if (writer < 0)
                writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            ::close(writer);
            writer = -1;
        }
        // Waits for the thread in every case, so the checks below run only after the FIFO is
        // closed and removed.
        const bool result = loaded.get();
        if (writer >= 0)
            ::close(writer);
        // Only the FIFO rows created a file.
        if (path != kind)
            QFile::remove(path);
        QVERIFY2(answered, "the read waited on what is not a file");
        QVERIFY(!result);
        QVERIFY(!device.calibrated());
        QVERIFY(!DeviceStore::value(id, "sensitivity").isValid());
    }

    // A file larger than a calibration text can be is refused: false, nothing changed. The hole
    // of a sparse file reads as NUL bytes, which end the text, so that only the size tells it
    // from a good file.
    void fileSizeLimit_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("loaded");
        // The rows sit on either side of the limit: limit bytes and limit + 1 bytes.
        const int limit = CalibrationText::maxBytes;
        QTest::newRow("exactly the limit") << CalibrationTexts::ofSize(limit) << qint64(limit) << true;
        QTest::newRow("one byte more") << CalibrationTexts::ofSize(limit + 1) << qint64(limit + 1) << false;
        // The file is 1.2 GB on disk but holds only 200 bytes of text.
        QTest::newRow("a good text, then a hole up to 1.2 GB")
            << CalibrationTexts::ofSize(200) << qint64(1200) * 1000 * 1000 << false;
    }

    void fileSizeLimit()
    {
        QFETCH(QByteArray, text);
        QFETCH(qint64, size);
        QFETCH(bool, loaded);
        const QString path = TestEnvironment::root() + "/large-calibration.txt";
        QVERIFY(CalibrationTexts::writeFile(path, text, size));
        // Checks that the written file has the row's size, including any hole.
        QCOMPARE(QFileInfo(path).size(), size);
        const QString id = DeviceFixture::uniqueId();
        AdvancedAudioDeviceInfo device = devices.make("UMIK-1", id);

        // The warning is expected only for refused rows, and QtTest fails if it does not appear.
        if (!loaded)
            QTest::ignoreMessage(
                QtWarningMsg,
                qPrintable(QString("Calibration file refused, larger than 1048576 bytes : %1").arg(path)));
        QCOMPARE(device.loadCalibrationFile(path), loaded);
        QCOMPARE(device.calibrated(), loaded);
        QCOMPARE(DeviceStore::value(id, "sensitivity").isValid(), loaded);
        // A loaded text stores two points, and a refused one stores none.
        QCOMPARE(DeviceStore::value(id, "frequencyResponse").toStringList().size(), loaded ? 2 : 0);
        QFile::remove(path);
    }

    // More response points than any maker gives: the text is refused whole, whether it comes from
    // a file or a download, and the device keeps the calibration it had.
    void responsePointLimit_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("taken");
        QTest::newRow("the most a text may give") << CalibrationText::maxPoints << true;
        QTest::newRow("one more") << CalibrationText::maxPoints + 1 << false;
    }

    void responsePointLimit()
    {
        QFETCH(int, points);
        QFETCH(bool, taken);
        const QString id = DeviceFixture::uniqueId();
        AdvancedAudioDeviceInfo device = devices.make("UMIK-1", id);
        // Sets an earlier calibration of -3.5 dB with one point, which a refused text must leave
        // in place.
        device.parseCalibration("Sens Factor =-3.5dB\n100\t0.5\n");
        const QByteArray text = CalibrationTexts::withPoints(points);
        // The text stays within the byte limit, so only the point count can refuse it.
        QVERIFY(text.size() <= CalibrationText::maxBytes);

        if (!taken)
            QTest::ignoreMessage(QtWarningMsg, "Calibration text refused, more than 20000 response points");
        QCOMPARE(device.parseCalibration(QString::fromLatin1(text)), taken);
        // A taken text sets -0.82 dB. A refused one keeps -3.5.
        QCOMPARE(device.sensitivity(), taken ? -0.82 : -3.5);
        // A fresh copy reads the store: all the new points, or the single old one.
        QCOMPARE(devices.make("UMIK-1", id).frequencyResponse().size(), taken ? points : 1);
    }

    void withoutEndpointOnlyInMemory()
    {
        // Made without an id: the calibration takes effect in memory, but the store keeps nothing.
        AdvancedAudioDeviceInfo device = devices.make("UMIK-1");
        QVERIFY(device.loadCalibrationFile(fixture("maker-tabs.txt")));
        QCOMPARE(device.sensitivity(), -1.23);
        QVERIFY(device.calibrated());
        QCOMPARE(device.frequencyResponse().size(), 3);
        // The calibration date stays invalid.
        QVERIFY(!device.calibrationDateTime().isValid());
        // A second device made the same way does not see the sensitivity.
        QCOMPARE(devices.make("UMIK-1").sensitivity(), 0.0);
    }
};

VELMIRA_TEST_MAIN(TestCalibrationText)
#include "tst_calibrationtext.moc"
