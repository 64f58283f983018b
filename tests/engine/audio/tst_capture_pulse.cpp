// Real audio end to end: a tone played into the test daemon's sink is captured from its virtual
// microphone through DeviceAudioInput and measured by the processing modules on their threads.
#include "PulseTestDaemon.h"
#include "PulseTestDevice.h"
#include "TestEnvironment.h"
#include "audio/DeviceAudioInput.h"
#include "processing/CalibrationProcessingModule.h"
#include "processing/FilterBankProcessingModule.h"
#include "processing/ThreadHandOver.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Results with the time they arrived, counted from `clock`'s start.
class TimedResults : public QObject
{
public:
    explicit TimedResults(AbstractProcessingModule* p_module)
    {
        connect(p_module, &AbstractProcessingModule::processingResultsReady, this,
                [this](const ProcessingResults& p_results) {
                    ThreadHandOver::takeOver();
                    results.append(p_results);
                    arrivals.append(clock.elapsed());
                });
    }
    bool waitFor(int p_count)
    {
        return QTest::qWaitFor([&] { return results.size() >= p_count; }, 30000);
    }

    QElapsedTimer clock;
    QList<ProcessingResults> results;
    QList<qint64> arrivals;
};

// 20 log10(amplitude) + 10 log10(0.5): the mean square of a sine in dB re full scale.
double sineDbfs(double p_amplitude)
{
    return 20.0 * std::log10(p_amplitude) + 10.0 * std::log10(0.5);
}

// The level in dB re full scale of every block an input delivers.
class BlockLevels : public QObject
{
public:
    explicit BlockLevels(AbstractAudioInput* p_input)
    {
        connect(p_input, &AbstractAudioInput::dataReady, this, [this](const QVector<double>& p_block) {
            double sum = 0.0;
            for (double sample : p_block)
                sum += sample * sample;
            levels.append(10.0 * std::log10(sum / p_block.size()));
        });
    }
    bool waitForMore(int p_count)
    {
        const int target = levels.size() + p_count;
        return QTest::qWaitFor([&] { return levels.size() >= target; }, 30000);
    }

    QList<double> levels;
};

// The indexes of this process's record streams on the daemon.
QStringList ownSourceOutputs()
{
    QString listing;
    PulseTestDaemon::pactl({"list", "source-outputs"}, &listing);
    QStringList indexes;
    const QString pid =
        QStringLiteral("application.process.id = \"%1\"").arg(QCoreApplication::applicationPid());
    for (const QString& block : listing.split(QStringLiteral("\n\n"))) {
        const QRegularExpressionMatch index =
            QRegularExpression(QStringLiteral("Source Output #(\\d+)")).match(block);
        if (index.hasMatch() && block.contains(pid))
            indexes.append(index.captured(1));
    }
    return indexes;
}

} // namespace

class TestCapturePulse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VELMIRA_REQUIRE_PULSE_DAEMON();
        QVERIFY(PulseTestDaemon::resetVolumes());
        registerProcessingMetaTypes();
    }

    // A 1 kHz sine at -20 dBFS (peak) and a device offset of 94 dB.
    void filterBankMeasuresATone()
    {
        PulseTestDaemon::TonePlayer tone;
        QVERIFY(tone.start(1000.0, 0.1));
        std::optional<AdvancedAudioDeviceInfo> device = PulseTestDevice::testmic();
        QVERIFY(device);
        PulseTestDevice::storeOffset(*device, 94.0);
        QVERIFY(qAbs(device->dBOffset() - 94.0) < 1e-9);

        DeviceAudioInput input;
        FilterBankProcessingModule module;
        module.setInput(&input);
        module.setBlockSeconds(1.0);
        TimedResults timed(&module);
        QVERIFY(input.setDevice(*device, device->preferredFormat()));
        QCOMPARE(input.format().sampleRate(), 48000);
        module.start();
        timed.clock.start();
        input.start();
        QVERIFY(timed.waitFor(4));
        module.stop();
        input.stop();

        // Two seconds dropped while the device settles, then one second for the first block; the
        // dropped periods never reach the module.
        QVERIFY2(timed.arrivals.first() >= 2500, qPrintable(QString::number(timed.arrivals.first())));
        const ProcessingResults& first = timed.results.first();
        QVERIFY2(first.positionMs >= 1000 && first.positionMs < 1100,
                 qPrintable(QString::number(first.positionMs)));

        const ProcessingResults& settled = timed.results.at(3);
        const double expected = 94.0 + sineDbfs(0.1);
        QVERIFY2(qAbs(settled.dBFS - sineDbfs(0.1)) < 0.1, qPrintable(QString::number(settled.dBFS)));
        QVERIFY(qAbs(settled.leq - settled.dBFS - 94.0) < 1e-9);
        QVERIFY2(qAbs(settled.leq - expected) < 0.1, qPrintable(QString::number(settled.leq)));
        QVERIFY2(qAbs(settled.lAeq - expected) < 0.1, qPrintable(QString::number(settled.lAeq)));
        QVERIFY2(qAbs(settled.lCeq - expected) < 0.1, qPrintable(QString::number(settled.lCeq)));
        // The 1 kHz band holds the energy; its neighbours are far below.
        QVERIFY2(qAbs(settled.spectrum[5] - expected) < 0.1,
                 qPrintable(QString::number(settled.spectrum[5])));
        QVERIFY(settled.spectrum[4] < settled.spectrum[5] - 60.0);
        QVERIFY(settled.spectrum[6] < settled.spectrum[5] - 60.0);
    }

    // A calibrator-like tone (1 kHz, -6 dBFS peak) read as 94 dB: the offset is chosen so. The
    // 1 kHz octave band holds all of it.
    void calibrationModuleMeasuresACalibratorTone()
    {
        PulseTestDaemon::TonePlayer tone;
        QVERIFY(tone.start(1000.0, 0.5));
        std::optional<AdvancedAudioDeviceInfo> device = PulseTestDevice::testmic();
        QVERIFY(device);
        PulseTestDevice::storeOffset(*device, 94.0 - sineDbfs(0.5));

        DeviceAudioInput input;
        CalibrationProcessingModule module;
        module.setInput(&input);
        TimedResults timed(&module);
        QVERIFY(input.setDevice(*device, device->preferredFormat()));
        module.start();
        timed.clock.start();
        input.start();
        QVERIFY(timed.waitFor(3));
        // The calibration stops its input first.
        input.stop();
        module.stop();

        QVERIFY(timed.arrivals.first() >= 2500);
        for (int k = 1; k < 3; ++k) {
            const ProcessingResults& r = timed.results.at(k);
            QVERIFY2(qAbs(r.leq - 94.0) < 0.1, qPrintable(QString::number(r.leq)));
            QVERIFY2(qAbs(r.lAeq - 94.0) < 0.1, qPrintable(QString::number(r.lAeq)));
            QCOMPARE(r.lCeq, 0.0);
            QCOMPARE(r.spectrum.size(), 1);
            QVERIFY2(qAbs(r.spectrum.first() - r.leq) < 0.001,
                     qPrintable(QString::number(r.spectrum.first())));
            QVERIFY(CalibrationProcessingModule::toneShare(r) > 0.9999);
        }
    }

    // The input reads the microphone it was given and no other: the daemon may not move its stream
    // (as a user could with a volume control), and when the microphone's source is removed (a USB
    // microphone unplugged) the capture ends and says so, rather than go on with the default
    // source, whose tone here is 14 dB louder.
    void captureStaysOnItsMicrophone()
    {
        PulseTestDaemon::RemovableSource source(QStringLiteral("othermic"));
        QVERIFY(source.add());
        PulseTestDaemon::TonePlayer chosenTone;
        PulseTestDaemon::TonePlayer otherTone;
        QVERIFY(chosenTone.start(1000.0, 0.1, 120, source.sink()));
        QVERIFY(otherTone.start(1000.0, 0.5));
        std::optional<AdvancedAudioDeviceInfo> device;
        QTRY_VERIFY_WITH_TIMEOUT((device = PulseTestDevice::named(source.name())).has_value(), 10000);

        DeviceAudioInput input;
        BlockLevels blocks(&input);
        QSignalSpy lost(&input, &DeviceAudioInput::captureLost);
        QVERIFY(input.setDevice(*device, device->preferredFormat()));
        input.start();
        QVERIFY(blocks.waitForMore(2));

        QStringList streams;
        QTRY_VERIFY_WITH_TIMEOUT(!(streams = ownSourceOutputs()).isEmpty(), 10000);
        QCOMPARE(streams.size(), 1);
        QVERIFY(!PulseTestDaemon::pactl({"move-source-output", streams.first(), "testmic"}));
        QVERIFY(blocks.waitForMore(2));
        QVERIFY(lost.isEmpty());

        QVERIFY(source.remove());
        QVERIFY(lost.wait(10000));
        QCOMPARE(lost.count(), 1);
        QVERIFY2(lost.first().first().toString().contains("othermic"),
                 qPrintable(lost.first().first().toString()));
        // Seconds in which the default source would have given blocks: none comes.
        const int atLoss = blocks.levels.size();
        QTest::qWait(2500);
        QCOMPARE(blocks.levels.size(), atLoss);
        input.stop();
        for (double level : blocks.levels)
            QVERIFY2(qAbs(level - sineDbfs(0.1)) < 0.1, qPrintable(QString::number(level)));
        QCOMPARE(lost.count(), 1);
    }
};

VELMIRA_TEST_MAIN(TestCapturePulse)
#include "tst_capture_pulse.moc"
