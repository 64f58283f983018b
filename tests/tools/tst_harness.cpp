// The engine harness on raw PCM piped into its standard input.
#include "HarnessRun.h"
#include "TestEnvironment.h"

#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <cstring>

namespace {

constexpr double pi = 3.141592653589793;

// A sine of the given amplitude, little-endian, in the given sample size and type.
QByteArray pcmSine(double p_amplitude, int p_rate, int p_seconds, int p_size, const QString& p_type)
{
    QByteArray bytes;
    const int count = p_rate * p_seconds;
    // Full scale of a signed sample of p_size bits is 2^(p_size-1). For 16 bits that is 32768, so
    // an amplitude of 0.5 peaks at 16384.
    const double scale = std::ldexp(1.0, p_size - 1);
    for (int i = 0; i < count; ++i) {
        // A 1000 Hz tone, which falls in the 1 kHz octave band that the tests read at column
        // firstZ + 5. At 48000 Hz one period is 48 samples.
        const double value = p_amplitude * std::sin(2.0 * pi * 1000.0 * i / p_rate);
        char raw[4];
        if (p_type == QLatin1String("float")) {
            // Float samples carry the value itself, so full scale is 1.0 and no scaling applies.
            const float f = float(value);
            std::memcpy(raw, &f, 4);
        } else {
            qint64 integer = std::llround(value * scale);
            if (p_type == QLatin1String("unsigned"))
                integer += qint64(scale);
            // Writes four little-endian bytes. A negative value wraps to its two's-complement
            // pattern, whose low bytes are the same sample at the narrower size.
            qToLittleEndian<quint32>(quint32(integer), raw);
        }
        // Keeps only the first p_size/8 bytes, which in little-endian order are the low ones: 2
        // for 16 bits, 3 for 24, and 4 for float.
        bytes.append(raw, p_size / 8);
    }
    return bytes;
}

} // namespace

class TestHarness : public QObject
{
    Q_OBJECT

private slots:
    void pipedSine_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("tolerance");
        // Each row pipes four seconds of the sine in its own format. The tolerance is in dB.
        QTest::newRow("16-bit signed") << 48000 << 16 << "signed" << 0.001;
        QTest::newRow("24-bit signed") << 48000 << 24 << "signed" << 0.001;
        QTest::newRow("32-bit signed, 44100 Hz") << 44100 << 32 << "signed" << 0.001;
        QTest::newRow("float") << 96000 << 32 << "float" << 0.001;
        // Eight-bit samples quantise coarsely, so their levels are allowed 0.02 dB instead of
        // 0.001.
        QTest::newRow("8-bit unsigned") << 48000 << 8 << "unsigned" << 0.02;
    }

    // A 1 kHz sine of amplitude 0.5 with an offset of 100 dB: dBFS -9.03, leq 90.97; the 1 kHz
    // band holds the energy. One result per second of input, nothing dropped.
    void pipedSine()
    {
        QFETCH(int, rate);
        QFETCH(int, size);
        QFETCH(QString, type);
        QFETCH(double, tolerance);
        using namespace HarnessColumns;
        // The offset of 100 is added to dBFS to give the leq. Nothing is dropped at the start of a
        // stream input, so all four seconds are measured.
        const HarnessRun run =
            HarnessRun::run({"--input", "-", "--rate", QString::number(rate), "--sample-size",
                             QString::number(size), "--sample-type", type, "--offset", "100"},
                            pcmSine(0.5, rate, 4, size, type));
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, 0);
        // Only the start of the header is checked: the six level columns and the first band
        // column.
        QVERIFY(run.out.startsWith(QLatin1String("timestamp,position_ms,dBFS,leq,lAeq,lCeq,Z_31.5,")));
        const QVector<QStringList> results = run.results();
        // Four seconds of input give four results, one per second read.
        QCOMPARE(results.size(), 4);
        for (int k = 0; k < results.size(); ++k) {
            QCOMPARE(results[k].size(), count);
            // position_ms marks the end of each second: 1000, 2000, 3000 and 4000.
            QCOMPARE(results[k][position], QString::number(1000 * (k + 1)));
        }
        // The last result is used, since by then the filters have settled.
        const QStringList settled = results.last();
        const double leqValue = settled[leq].toDouble();
        // A sine's RMS is its amplitude over √2, so 20·log10(0.5) − 3.0103 = −9.0309 dBFS. Adding
        // the offset of 100 gives an leq of 90.9691.
        QVERIFY2(qAbs(settled[dBFS].toDouble() - (-9.0309)) < tolerance, qPrintable(settled[dBFS]));
        QVERIFY(qAbs(leqValue - 90.9691) < tolerance);
        QVERIFY(qAbs(settled[lAeq].toDouble() - leqValue) < 0.1);
        QVERIFY(qAbs(settled[lCeq].toDouble() - leqValue) < 0.1);
        // Column firstZ + 5 is the 1 kHz band and should hold the whole level. Column firstZ + 4,
        // the band below it, must stay more than 60 dB down.
        QVERIFY(qAbs(settled[firstZ + 5].toDouble() - leqValue) < 0.1);
        QVERIFY(settled[firstZ + 4].toDouble() < leqValue - 60.0);
        // A- and C-weighting are 0 dB at 1 kHz, so the weighted 1 kHz bands, like lAeq and lCeq,
        // match the unweighted leq.
        QVERIFY(qAbs(settled[firstA + 5].toDouble() - leqValue) < 0.1);
        QVERIFY(qAbs(settled[firstC + 5].toDouble() - leqValue) < 0.1);
    }

    // The sensitivity-calibration module prints its levels and its one band, 1 kHz, in that band's
    // column; the other band columns stay empty.
    void calibrationModule()
    {
        using namespace HarnessColumns;
        // The offset 103.0309 cancels the tone's −9.0309 dBFS, so the levels land on 94 dB.
        // --no-header leaves only result lines.
        const HarnessRun run =
            HarnessRun::run({"-i", "-", "-o", "103.0309", "-m", "calibration", "--no-header"},
                            pcmSine(0.5, 48000, 3, 16, "signed"));
        QCOMPARE(run.exitCode, 0);
        const QVector<QStringList> results = run.results();
        // Three seconds of input give three results.
        QCOMPARE(results.size(), 3);
        QVERIFY(!run.out.startsWith(QLatin1String("timestamp")));
        const QStringList settled = results.last();
        QVERIFY(qAbs(settled[leq].toDouble() - 94.0) < 0.001);
        QVERIFY(qAbs(settled[lAeq].toDouble() - 94.0) < 0.1);
        // The test expects no C-weighted level from this module. number() prints zero with four
        // decimals.
        QCOMPARE(settled[lCeq], QStringLiteral("0.0000"));
        QCOMPARE(settled.size(), count);
        // Every band column is checked. Only the unweighted 1 kHz column holds a value; the A and
        // C columns are empty even at 1 kHz.
        for (int column = firstZ; column < count; ++column) {
            if (column == firstZ + 5)
                QVERIFY2(qAbs(settled[column].toDouble() - 94.0) < 0.001, qPrintable(settled[column]));
            else
                QVERIFY2(settled[column].isEmpty(), qPrintable(settled[column]));
        }
    }

    // Stops after the results asked for, however long the input goes on.
    void stopsAfterCount()
    {
        // The input runs ten seconds but -n 2 is given. The harness quits after printing its
        // second result and must still end normally.
        const HarnessRun run = HarnessRun::run({"-i", "-", "-n", "2"}, pcmSine(0.5, 48000, 10, 16, "signed"));
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.results().size(), 2);
    }

    // An input that ends before a whole block gives no result, and the harness ends.
    void shortInput()
    {
        // One second of 16-bit samples at 48000 Hz is 96000 bytes. 50001 bytes falls short of
        // that, so the first read already reaches the end of the input.
        const HarnessRun run = HarnessRun::run({"-i", "-"}, pcmSine(0.5, 48000, 1, 16, "signed").left(50001));
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.results().size(), 0);
    }

    void help()
    {
        // QCommandLineParser prints the help and exits with status 0.
        const HarnessRun run = HarnessRun::run({"--help"});
        QCOMPARE(run.exitCode, 0);
        for (const char* option : {"--device", "--input", "--rate", "--sample-size", "--sample-type",
                                   "--offset", "--count", "--module", "--list-devices"})
            QVERIFY2(run.out.contains(QLatin1String(option)), option);
        // What a device run does to the source, and where "testmic" comes from.
        const QString help = run.out.simplified();
        QVERIFY2(help.contains(QLatin1String("its source's volume is set to 0 dB")), qPrintable(help));
        QVERIFY(help.contains(QLatin1String("\"testmic\" is the virtual microphone of the private PulseAudio "
                                            "daemon that scripts/test.sh starts")));
        QVERIFY(help.contains(QLatin1String("44100, 48000 or 96000")));
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // Every row must end with status 1 and print nothing on standard output. The message is
        // matched as a substring of standard error.
        QTest::newRow("missing device")
            << QStringList{"--device", "no such device 7"} << "no capture device named \"no such device 7\"";
        QTest::newRow("sample size") << QStringList{"-i", "-", "-s", "12"}
                                     << "the sample size \"12\" is not 8, 16, 24 or 32";
        QTest::newRow("sample type") << QStringList{"-i", "-", "-t", "double"}
                                     << "the sample type \"double\"";
        QTest::newRow("short floats")
            << QStringList{"-i", "-", "-t", "float", "-s", "16"} << "float samples are 32 bits";
        QTest::newRow("offset") << QStringList{"-i", "-", "-o", "loud"} << "the offset \"loud\"";
        QTest::newRow("count") << QStringList{"-i", "-", "-n", "0"} << "the count \"0\"";
        QTest::newRow("module") << QStringList{"-i", "-", "-m", "other"} << "unknown module \"other\"";
        QTest::newRow("file") << QStringList{"-i", "/nonexistent/velmira.raw"}
                              << "cannot read \"/nonexistent/velmira.raw\"";
        // Both inputs are refused before any device is looked up. So the unknown device "x" gives
        // this message, not the missing-device one.
        QTest::newRow("both inputs") << QStringList{"-i", "-", "-d", "x"} << "exclude each other";
        // This message comes from QCommandLineParser::process, which ends the program before the
        // harness's own checks.
        QTest::newRow("unknown option") << QStringList{"--loudness"} << "Unknown option 'loudness'";
    }

    // Only the rates the measurement weights: others gave NaN or meaningless top bands, and a huge
    // one overflowed the length of a second in bytes and hung.
    void refusedRates_data()
    {
        QTest::addColumn<QString>("rate");
        // Some rates parse but have no weighting table. Others are refused by toInt: 2147483648
        // exceeds int, and 48000.0 is not an integer. All must end with status 2.
        for (const char* rate : {"fast", "0", "-48000", "8000", "11025", "16000", "22050", "24000", "32000",
                                 "47999", "192000", "134217728", "2147483648", "48000.0"})
            QTest::newRow(rate) << QString::fromLatin1(rate);
    }

    void refusedRates()
    {
        QFETCH(QString, rate);
        // The rate is refused before any input is read, so a 10 s timeout is enough.
        const HarnessRun run =
            HarnessRun::run({"-i", "-", "-r", rate, "-s", "16"}, pcmSine(0.5, 48000, 2, 16, "signed"), 10000);
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, 2);
        // The whole of standard error is compared, so the message and its single trailing newline
        // must match exactly.
        QCOMPARE(run.err, QStringLiteral("velmira-engine: the rate \"%1\" is not supported: the measurement "
                                         "weights 44100, 48000 or 96000 Hz\n")
                              .arg(rate));
        QVERIFY(run.out.isEmpty());
    }

    void errors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const HarnessRun run = HarnessRun::run(arguments);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }
};

VELMIRA_TEST_MAIN(TestHarness)
#include "tst_harness.moc"
