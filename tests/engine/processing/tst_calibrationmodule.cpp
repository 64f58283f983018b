// The sensitivity-calibration module: unweighted and A-weighted levels of one-second blocks, and
// the level of the 1 kHz octave band, where a calibrator's tone lies.
#include "ModuleTestSupport.h"
#include "TestEnvironment.h"
#include "dsp/SignalProcessingToolbox.h"
#include "processing/CalibrationProcessingModule.h"
#include "processing/CalibrationReading.h"

#include <cmath>
#include <limits>

namespace {

const double minusInfinity = -std::numeric_limits<double>::infinity();

struct Started
{
    explicit Started(int p_rate, double p_offset = 0.0) : input(p_rate, p_offset)
    {
        module.setInput(&input);
        module.start();
    }
    ~Started() { module.stop(); }

    TestInput input;
    CalibrationProcessingModule module;
    ResultCollector collector{&module};
};

} // namespace

class TestCalibrationModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerProcessingMetaTypes(); }

    // A 1 kHz sine of amplitude 0.5 with an offset of 100 dB; the calls are made here, as the
    // worker would make them.
    void levelsOfACalibratorTone()
    {
        Started started(48000, 100.0);
        for (int s = 0; s < 4; ++s)
            started.module.process(sine(1000.0, 0.5, 48000, 48000, s * 48000), 1000 * (s + 1), QDateTime());
        const QList<ProcessingResults>& results = started.collector.results;
        QCOMPARE(results.size(), 4);
        for (int k = 0; k < results.size(); ++k) {
            const ProcessingResults& r = results[k];
            QCOMPARE(r.positionMs, qint64(1000 * (k + 1)));
            QVERIFY(qAbs(r.dBFS - (-9.0309)) < 1e-4);
            QCOMPARE(r.leq, 100.0 + r.dBFS);
            if (k > 0)
                QVERIFY2(qAbs(r.lAeq - r.leq) < 0.05, qPrintable(QString::number(r.lAeq)));
            QCOMPARE(r.lCeq, 0.0);
            // The 1 kHz band holds the tone (its first second less the filter's start-up).
            QCOMPARE(r.bands, SignalProcessingToolbox::octaveBands(1, 0, 0));
            QCOMPARE(r.spectrum.size(), 1);
            QVERIFY2(qAbs(r.spectrum.first() - r.leq) < (k > 0 ? 0.001 : 0.1),
                     qPrintable(QString::number(r.spectrum.first())));
            QVERIFY(r.spectrumA.isEmpty());
            QVERIFY(r.spectrumC.isEmpty());
        }
    }

    // The share of a second's energy in the 1 kHz octave band, at every rate the measurement takes,
    // as a 16-bit capture delivers the sound: a calibrator's tone (at 1 kHz, or 2 % off, loud or
    // 63 dB below full scale, alone or over room noise 20 dB below it) has nearly all of it, noise
    // and a 250 Hz tone little. CalibrationReading refuses below its smallest tone share.
    void toneShare_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<double>("lowest");
        QTest::addColumn<double>("highest");
        for (int rate : {44100, 48000, 96000}) {
            const auto row = [rate](const char* p_name) -> QTestData& {
                return QTest::addRow("%s, %d Hz", p_name, rate) << rate << QString::fromLatin1(p_name);
            };
            row("tone") << 0.9999 << 1.0001;
            row("tone 2 % high") << 0.9999 << 1.0001;
            row("tone at -63 dBFS") << 0.999 << 1.0001;
            row("tone over noise 20 dB below") << 0.98 << 1.0;
            row("pink noise") << 0.0 << 0.15;
            row("250 Hz tone") << 0.0 << 0.001;
        }
    }

    void toneShare()
    {
        QFETCH(int, rate);
        QFETCH(QString, sound);
        QFETCH(double, lowest);
        QFETCH(double, highest);
        const double frequency = sound == "250 Hz tone" ? 250.0 : sound == "tone 2 % high" ? 1020.0 : 1000.0;
        const double amplitude = sound == "tone at -63 dBFS" ? 0.001 : 0.5;
        // Pink noise of rms 0.035: 20 dB below the tone's 0.35.
        const double noiseRms = sound == "pink noise"                    ? 0.1
                                : sound == "tone over noise 20 dB below" ? 0.035
                                                                         : 0.0;
        Started started(rate, 100.0);
        const QVector<double> room = TestSignals::pinkNoise(3 * rate, noiseRms);
        for (int s = 0; s < 3; ++s) {
            QVector<double> samples =
                sine(frequency, sound == "pink noise" ? 0.0 : amplitude, rate, rate, s * rate);
            for (int i = 0; i < rate; ++i)
                samples[i] += room.at(s * rate + i);
            started.module.process(TestSignals::quantised16(samples), 1000 * (s + 1), QDateTime());
        }
        const QList<ProcessingResults>& results = started.collector.results;
        QCOMPARE(results.size(), 3);
        // After the first second, which holds the filter's start-up.
        for (int k = 1; k < results.size(); ++k) {
            const double share = CalibrationProcessingModule::toneShare(results[k]);
            QVERIFY2(share >= lowest && share <= highest, qPrintable(QString::number(share, 'f', 5)));
            QCOMPARE(share >= CalibrationReading::smallestToneShare, lowest >= 0.9);
        }
    }

    // A result without the 1 kHz band, or of silence, has no share.
    void noToneShareWithoutTheBand()
    {
        ProcessingResults results;
        results.leq = 94.0;
        QVERIFY(qIsNaN(CalibrationProcessingModule::toneShare(results)));
        results.bands = SignalProcessingToolbox::octaveBands(1, -1, -1);
        results.spectrum = {94.0};
        QVERIFY(qIsNaN(CalibrationProcessingModule::toneShare(results)));
        results.bands = SignalProcessingToolbox::octaveBands(1, 0, 0);
        QCOMPARE(CalibrationProcessingModule::toneShare(results), 1.0);

        Started started(48000, 90.0);
        started.module.process(QVector<double>(48000, 0.0), 1000, QDateTime());
        QCOMPARE(started.collector.results.size(), 1);
        QVERIFY(qIsNaN(CalibrationProcessingModule::toneShare(started.collector.results.first())));
    }

    // A block whose samples reach full scale is marked clipped: the peaks of a calibrator's tone
    // are cut there and its level reads low. The last step below full scale of a 16-bit input
    // counts, one step less does not; so does a single sample of the block.
    void clippedBlocks_data()
    {
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<bool>("oneFullScaleSample");
        QTest::addColumn<bool>("clipped");
        QTest::newRow("0.5 sine") << 0.5 << false << false;
        QTest::newRow("sine one step below the top") << (32766.0 / 32768.0) << false << false;
        QTest::newRow("sine at the top of 16 bits") << (32767.0 / 32768.0) << false << true;
        QTest::newRow("sine beyond full scale (float input)") << 1.5 << false << true;
        QTest::newRow("0.5 sine, one sample at -1") << 0.5 << true << true;
    }

    void clippedBlocks()
    {
        QFETCH(double, amplitude);
        QFETCH(bool, oneFullScaleSample);
        QFETCH(bool, clipped);
        Started started(48000, 100.0);
        for (int s = 0; s < 2; ++s) {
            // A 16-bit input's values: whole steps of 1/32768.
            QVector<double> block = sine(1000.0, amplitude, 48000, 48000, s * 48000);
            for (double& sample : block)
                sample = amplitude > 1.0 ? sample : std::round(sample * 32768.0) / 32768.0;
            if (oneFullScaleSample && s == 1)
                block[12345] = -1.0;
            started.module.process(block, 1000 * (s + 1), QDateTime());
        }
        const QList<ProcessingResults>& results = started.collector.results;
        QCOMPARE(results.size(), 2);
        QCOMPARE(results[0].clipped, clipped && !oneFullScaleSample);
        QCOMPARE(results[1].clipped, clipped);
    }

    // Through the worker thread: one result per one-second block, at that block's position.
    void oneResultPerSecondBlock()
    {
        Started started(48000, 100.0);
        for (int s = 0; s < 3; ++s)
            started.input.deliver(sine(1000.0, 0.5, 48000, 48000, s * 48000));
        QVERIFY(started.collector.waitFor(3));
        QVERIFY(drain(&started.module));
        QCOMPARE(started.collector.results.size(), 3);
        for (int k = 0; k < 3; ++k)
            QCOMPARE(started.collector.results[k].positionMs, qint64(1000 * (k + 1)));
    }

    // A new start begins afresh: what was buffered is lost.
    void restartDiscardsBufferedSamples()
    {
        Started started(48000);
        started.input.deliver(noise(36000));
        QVERIFY(drain(&started.module));
        started.module.stop();
        started.module.start();
        started.input.deliver(noise(36000));
        QVERIFY(drain(&started.module));
        QCOMPARE(started.collector.results.size(), 0);
        started.input.deliver(noise(12000));
        QVERIFY(started.collector.waitFor(1));
        QCOMPARE(started.collector.results[0].positionMs, qint64(1000));
    }

    // Never started: nothing is configured and samples are discarded.
    void nothingBeforeTheFirstStart()
    {
        TestInput input(48000);
        CalibrationProcessingModule module;
        module.setInput(&input);
        ResultCollector collector(&module);
        module.process(noise(96000), 2000, QDateTime());
        QCOMPARE(collector.results.size(), 0);
    }

    // A reset keeps the running time; only the next block rebuilds.
    void resetKeepsTheRunningTime()
    {
        Started started(48000);
        started.input.deliver(noise(4800));
        QVERIFY(drain(&started.module));
        QTest::qWait(20);
        started.module.stop();
        const qint64 elapsed = started.module.elapsedTime();
        QVERIFY(elapsed >= 20);
        started.module.reset();
        QCOMPARE(started.module.elapsedTime(), elapsed);
    }

    // A start met while the input has no sample rate stays pending until a block has one; a block
    // whose rate goes away after its check is processed at the rate it was checked with.
    void reconfigurationWaitsForASampleRate()
    {
        Started started(48000, 100.0);
        started.input.setSampleRate(0);
        started.module.process(noise(48000, 1), 1000, QDateTime());
        started.input.setSampleRate(48000);
        started.module.process(noise(48000, 2), 2000, QDateTime());
        QCOMPARE(started.collector.results.size(), 1);

        VanishingRateInput input(48000);
        CalibrationProcessingModule module;
        module.setInput(&input);
        ResultCollector collector(&module);
        module.start();
        input.vanishAfterReads(1);
        input.deliver(noise(48000, 3));
        QVERIFY(drain(&module));
        input.vanishAfterReads(-1);
        input.deliver(noise(48000, 4));
        QVERIFY(collector.waitFor(2, 5000));
        QVERIFY(drain(&module));
        QCOMPARE(collector.results.size(), 2);
        module.stop();
    }

    void unsupportedRateLeavesLAeqUnweighted()
    {
        Started started(22050, 90.0);
        started.module.process(noise(22050), 1000, QDateTime());
        QCOMPARE(started.collector.results.size(), 1);
        QCOMPARE(started.collector.results[0].lAeq, started.collector.results[0].leq);
    }

    void digitalSilenceIsMinusInfinity()
    {
        Started started(48000, 90.0);
        started.module.process(QVector<double>(48000, 0.0), 1000, QDateTime());
        QCOMPARE(started.collector.results.size(), 1);
        const ProcessingResults r = started.collector.results[0];
        QCOMPARE(r.dBFS, minusInfinity);
        QCOMPARE(r.leq, minusInfinity);
        QCOMPARE(r.lAeq, minusInfinity);
    }
};

VELMIRA_TEST_MAIN(TestCalibrationModule)
#include "tst_calibrationmodule.moc"
