// The engine harness on the test daemon's virtual microphone, with the offset the device store
// gives it.
#include "HarnessRun.h"
#include "PulseTestDaemon.h"
#include "PulseTestDevice.h"
#include "TestEnvironment.h"

#include <QtTest>

class TestHarnessPulse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Resets the daemon's volumes before any test, so a volume left by an earlier run does not
        // shift the measured levels.
        VELMIRA_REQUIRE_PULSE_DAEMON();
        QVERIFY(PulseTestDaemon::resetVolumes());
    }

    // The harness process reads the same device store as this one (the environment is passed on).
    void measuresTheMicrophone()
    {
        using namespace HarnessColumns;
        std::optional<AdvancedAudioDeviceInfo> device = PulseTestDevice::testmic();
        QVERIFY(device);
        // No --offset is passed below, so HarnessDeviceInput falls back to the device's own
        // offset: this stored 100 dB.
        PulseTestDevice::storeOffset(*device, 100.0);
        PulseTestDaemon::TonePlayer tone;
        QVERIFY(tone.start(1000.0, 0.1));

        const HarnessRun run = HarnessRun::run({"--device", "testmic", "--count", "3"});
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, 0);
        const QVector<QStringList> results = run.results();
        QCOMPARE(results.size(), 3);
        const QStringList settled = results.last();
        // A 0.1 sine peaks at 20·log10(0.1) = −20 dB, and its RMS is 3.01 dB lower. That gives
        // −23.01 dBFS, and 76.99 dB with the offset.
        const double dBFSExpected = 20.0 * std::log10(0.1) + 10.0 * std::log10(0.5);
        QVERIFY2(qAbs(settled[dBFS].toDouble() - dBFSExpected) < 0.1, qPrintable(settled.join(",")));
        QVERIFY(qAbs(settled[leq].toDouble() - (100.0 + dBFSExpected)) < 0.1);
        QVERIFY(qAbs(settled[lAeq].toDouble() - (100.0 + dBFSExpected)) < 0.1);
        QVERIFY(qAbs(settled[lCeq].toDouble() - (100.0 + dBFSExpected)) < 0.1);
        // The band below 1 kHz must stay more than 60 dB under the 1 kHz band.
        QVERIFY(settled[firstZ + 4].toDouble() < settled[firstZ + 5].toDouble() - 60.0);
    }

    void refusedFormat()
    {
        // The harness refuses the format the device will not take. The message spells out the
        // format through describe().
        const HarnessRun run = HarnessRun::run({"--device", "testmic", "--sample-size", "8"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(
            run.err.contains("the capture device \"testmic\" refuses the format 8-bit signed at 48000 Hz"),
            qPrintable(run.err));
    }

    // A device unplugged during an endless run ends it with a message, rather than leave it
    // waiting, or reading another device.
    void removedDeviceEndsTheRun()
    {
        PulseTestDaemon::RemovableSource source(QStringLiteral("othermic"));
        QVERIFY(source.add());
        PulseTestDaemon::TonePlayer tone;
        QVERIFY(tone.start(1000.0, 0.1, 120, source.sink()));
        // Waits until the device store sees the new source, so the harness can find it by name.
        QTRY_VERIFY_WITH_TIMEOUT(PulseTestDevice::named(source.name()).has_value(), 10000);

        QProcess harness;
        harness.start(QStringLiteral(HARNESS_PATH), {"--device", source.name(), "--no-header"});
        QVERIFY(harness.waitForStarted(10000));
        QByteArray out;
        // At least one result line shows the capture is running before the source is removed.
        QVERIFY(QTest::qWaitFor(
            [&] {
                out += harness.readAllStandardOutput();
                return out.count('\n') >= 1;
            },
            30000));
        // After removal, the harness must exit by itself with status 1 through its captureLost
        // handler, within 20 s.
        QVERIFY(source.remove());
        QVERIFY(harness.waitForFinished(20000));
        QCOMPARE(harness.exitStatus(), QProcess::NormalExit);
        QCOMPARE(harness.exitCode(), 1);
        const QString err = QString::fromUtf8(harness.readAllStandardError());
        QVERIFY2(err.contains("velmira-engine: the capture of \"othermic\" ended"), qPrintable(err));
    }
};

VELMIRA_TEST_MAIN(TestHarnessPulse)
#include "tst_harness_pulse.moc"
