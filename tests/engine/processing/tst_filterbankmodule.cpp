// The filter-bank module's numbers. The test calls process itself, as the worker thread would, so
// that every result arrives at once and in order.
#include "ModuleTestSupport.h"
#include "TestEnvironment.h"
#include "dsp/SignalProcessingToolbox.h"
#include "processing/FilterBankProcessingModule.h"

#include <limits>

namespace {

const double minusInfinity = -std::numeric_limits<double>::infinity();

// A microphone's response: (frequency in Hz, deviation in dB).
using Response = QVector<QPair<double, double>>;

// Index of the 1 kHz band in the spectra (bands -5..4).
constexpr int kiloHertzBand = 5;

// A module reset for its input, with its results collected.
struct Configured
{
    explicit Configured(int p_rate, double p_offset = 0.0, double p_blockSeconds = 1.0)
        : input(p_rate, p_offset)
    {
        module.setInput(&input);
        module.setBlockSeconds(p_blockSeconds);
    }

    void process(const QVector<double>& p_samples, qint64 p_positionMs = 0,
                 const QDateTime& p_timestamp = QDateTime())
    {
        module.process(p_samples, p_positionMs, p_timestamp);
    }

    TestInput input;
    FilterBankProcessingModule module;
    ResultCollector collector{&module};
};

// One second after another of a continuous sine.
void feedSeconds(Configured& p_configured, double p_frequency, double p_amplitude, int p_rate, int p_seconds)
{
    for (int s = 0; s < p_seconds; ++s)
        p_configured.process(sine(p_frequency, p_amplitude, p_rate, p_rate, s * p_rate), 1000 * (s + 1));
}

} // namespace

class TestFilterBankModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerProcessingMetaTypes(); }

    void levelsOfASine_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<double>("offset");
        QTest::addColumn<int>("band");
        QTest::addColumn<double>("aWeight");
        QTest::addColumn<double>("cWeight");
        QTest::newRow("1 kHz full scale, 48000 Hz")
            << 48000 << 1000.0 << 1.0 << 94.0 << kiloHertzBand << 0.0 << 0.0;
        QTest::newRow("1 kHz at 44100 Hz") << 44100 << 1000.0 << 0.5 << 100.0 << kiloHertzBand << 0.0 << 0.0;
        QTest::newRow("1 kHz at 96000 Hz") << 96000 << 1000.0 << 0.1 << 120.0 << kiloHertzBand << 0.0 << 0.0;
        // Standard A and C weights at 100 Hz and 4 kHz.
        QTest::newRow("100 Hz") << 48000 << 100.0 << 1.0 << 94.0 << 2 << -19.1 << -0.3;
        QTest::newRow("4 kHz") << 48000 << 4000.0 << 1.0 << 94.0 << 7 << 0.96 << -0.83;
    }

    // Filters built on a tone already playing: their first second holds their start-up transient
    // (the A-weighted 125 Hz band of a 63 Hz tone far above every later second). With one settling
    // block it gives no result, and the first result reads as every later one.
    void settlingBlockLeavesTheTransientOut_data()
    {
        QTest::addColumn<int>("settlingBlocks");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
    }

    void settlingBlockLeavesTheTransientOut()
    {
        QFETCH(int, settlingBlocks);
        const int rate = 48000;
        Configured configured(rate, 100.0);
        configured.module.setSettlingBlocks(settlingBlocks);
        configured.module.reset();
        // The tone starts mid-cycle, as a block of one already playing does.
        for (int s = 0; s < 4; ++s)
            configured.process(sine(63.0, 0.3, rate, rate, s * rate + 123), 1000 * (s + 1));
        const QList<ProcessingResults>& results = configured.collector.results;
        QCOMPARE(results.size(), 4 - settlingBlocks);
        QCOMPARE(results.first().positionMs, 1000 * (1 + settlingBlocks));
        const double settled = results.last().spectrumA.at(2);
        const double first = results.first().spectrumA.at(2);
        if (settlingBlocks == 0)
            QVERIFY2(first > settled + 10.0, qPrintable(QStringLiteral("%1 %2").arg(first).arg(settled)));
        else
            QVERIFY2(qAbs(first - settled) < 0.5,
                     qPrintable(QStringLiteral("%1 %2").arg(first).arg(settled)));
    }

    // Once the filters have settled (the third second).
    void levelsOfASine()
    {
        QFETCH(int, rate);
        QFETCH(double, frequency);
        QFETCH(double, amplitude);
        QFETCH(double, offset);
        QFETCH(int, band);
        QFETCH(double, aWeight);
        QFETCH(double, cWeight);
        Configured configured(rate, offset);
        feedSeconds(configured, frequency, amplitude, rate, 3);
        QCOMPARE(configured.collector.results.size(), 3);
        const ProcessingResults r = configured.collector.results.last();
        const double dBFS = 20.0 * std::log10(amplitude) + SignalProcessingToolbox::halfPowerDb;
        QVERIFY(qAbs(r.dBFS - dBFS) < 1e-6);
        QCOMPARE(r.leq, offset + r.dBFS);
        QVERIFY(qAbs(r.lAeq - (r.leq + aWeight)) < 0.1);
        QVERIFY(qAbs(r.lCeq - (r.leq + cWeight)) < 0.1);
        QVERIFY(qAbs(r.spectrum[band] - r.leq) < 0.05);
        QVERIFY(qAbs(r.spectrumA[band] - r.lAeq) < 0.05);
        QVERIFY(qAbs(r.spectrumC[band] - r.lCeq) < 0.05);
        // A tone at a band's centre leaves the other bands far below.
        if (frequency == 1000.0) {
            for (int i = 0; i < r.spectrum.size(); ++i) {
                if (i != band)
                    QVERIFY2(r.spectrum[i] < r.spectrum[band] - 60.0, qPrintable(QString::number(i)));
            }
        }
    }

    void bandsOfTheSpectra()
    {
        Configured configured(48000);
        configured.process(noise(48000));
        QCOMPARE(configured.collector.results.size(), 1);
        const ProcessingResults r = configured.collector.results.first();
        const QVector<FrequencyBand> octaves = SignalProcessingToolbox::octaveBands(1, -5, 4);
        QCOMPARE(configured.module.bandList(), octaves);
        QCOMPARE(r.bands, octaves);
        QCOMPARE(r.spectrum.size(), 10);
        QCOMPARE(r.spectrumA.size(), 10);
        QCOMPARE(r.spectrumC.size(), 10);
    }

    // The offset is read for every block, without a reset.
    void offsetReadForEveryBlock()
    {
        Configured configured(48000, 90.0);
        const QVector<double> second = noise(48000);
        configured.process(second);
        configured.input.setOffset(100.0);
        configured.process(second);
        const QList<ProcessingResults>& results = configured.collector.results;
        QCOMPARE(results.size(), 2);
        QCOMPARE(results[0].dBFS, results[1].dBFS);
        QCOMPARE(results[0].leq, 90.0 + results[0].dBFS);
        QCOMPARE(results[1].leq, 100.0 + results[1].dBFS);
    }

    void blockLength_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("length");
        QTest::newRow("one second") << 48000 << 1.0 << 48000;
        QTest::newRow("half a second at 44100 Hz") << 44100 << 0.5 << 22050;
        // 22050.5: an exact half rounds up.
        QTest::newRow("half a second at 44101 Hz") << 44101 << 0.5 << 22051;
        QTest::newRow("a tenth at 96000 Hz") << 96000 << 0.1 << 9600;
    }

    // One sample short of a block gives nothing; the next sample completes it.
    void blockLength()
    {
        QFETCH(int, rate);
        QFETCH(double, seconds);
        QFETCH(int, length);
        Configured configured(rate, 0.0, seconds);
        configured.process(noise(length - 1));
        QCOMPARE(configured.collector.results.size(), 0);
        configured.process(noise(1));
        QCOMPARE(configured.collector.results.size(), 1);
        configured.process(noise(length - 1));
        QCOMPARE(configured.collector.results.size(), 1);
    }

    // A block shorter than one sample discards every sample.
    void noBlockShorterThanOneSample()
    {
        Configured configured(48000, 0.0, 0.00001);
        configured.process(noise(48000));
        configured.process(noise(48000));
        QCOMPARE(configured.collector.results.size(), 0);
    }

    // Nothing is configured until the first reset: samples are discarded.
    void nothingBeforeTheFirstReset()
    {
        TestInput input(48000);
        FilterBankProcessingModule module;
        module.setInput(&input);
        ResultCollector collector(&module);
        module.start();
        module.process(noise(96000), 2000, QDateTime());
        QCOMPARE(collector.results.size(), 0);
        module.reset();
        module.process(noise(48000), 3000, QDateTime());
        QCOMPARE(collector.results.size(), 1);
        module.stop();
    }

    // Input blocks a little longer than a result block: one result each, until the remainders
    // add up to a whole block and one input block completes two, both with its time stamp and
    // position.
    void blocksOfOneSampleMore()
    {
        Configured configured(48000);
        for (int i = 1; i <= 3; ++i)
            configured.process(noise(48001, i), 1000 * i);
        QCOMPARE(configured.collector.results.size(), 3);

        // The same with 48-sample result blocks (1 ms) and input blocks of 49: after 48 blocks
        // the remainder is a whole block.
        Configured shortBlocks(48000, 0.0, 0.001);
        const QDateTime start(QDate(2024, 5, 1), QTime(21, 0));
        for (int i = 1; i <= 47; ++i)
            shortBlocks.process(noise(49, i), i, start.addMSecs(i));
        QCOMPARE(shortBlocks.collector.results.size(), 47);
        shortBlocks.process(noise(49, 48), 48, start.addMSecs(48));
        const QList<ProcessingResults>& results = shortBlocks.collector.results;
        QCOMPARE(results.size(), 49);
        QCOMPARE(results[47].positionMs, qint64(48));
        QCOMPARE(results[48].positionMs, qint64(48));
        QCOMPARE(results[47].timestamp, start.addMSecs(48));
        QCOMPARE(results[48].timestamp, start.addMSecs(48));
    }

    void resetDiscardsBufferedSamples()
    {
        Configured configured(48000);
        configured.process(noise(36000));
        configured.module.reset();
        configured.process(noise(36000));
        QCOMPARE(configured.collector.results.size(), 0);
        configured.process(noise(12000));
        QCOMPARE(configured.collector.results.size(), 1);
    }

    // The microphone's response corrects the band levels, never the broadband levels.
    void frequencyResponseCorrectsBandsOnly()
    {
        Configured plain(48000, 94.0);
        Configured corrected(48000, 94.0);
        corrected.input.setResponse({{1000.0, 1.0}});
        corrected.module.reset();
        for (int i = 1; i <= 2; ++i) {
            const QVector<double> second = noise(48000, i);
            plain.process(second);
            corrected.process(second);
        }
        QCOMPARE(corrected.collector.results.size(), 2);
        for (int k = 0; k < 2; ++k) {
            const ProcessingResults& p = plain.collector.results[k];
            const ProcessingResults& c = corrected.collector.results[k];
            QCOMPARE(c.dBFS, p.dBFS);
            QCOMPARE(c.leq, p.leq);
            QCOMPARE(c.lAeq, p.lAeq);
            QCOMPARE(c.lCeq, p.lCeq);
            for (int i = 0; i < 10; ++i) {
                QVERIFY(qAbs(c.spectrum[i] - (p.spectrum[i] - 1.0)) < 1e-9);
                QVERIFY(qAbs(c.spectrumA[i] - (p.spectrumA[i] - 1.0)) < 1e-9);
                QVERIFY(qAbs(c.spectrumC[i] - (p.spectrumC[i] - 1.0)) < 1e-9);
            }
        }
    }

    // Between measured points the response is interpolated at each band's centre; outside them
    // it takes the nearest end value. The points may come in any order (that of the microphone's
    // calibration text); of two points at one frequency the first counts.
    void frequencyResponseAtBandCentres_data()
    {
        QTest::addColumn<Response>("response");
        const QVector<FrequencyBand> bands = SignalProcessingToolbox::octaveBands(1, -5, 4);
        const double c500 = bands[4].centre;
        const double c2000 = bands[6].centre;
        // From 0 dB at the 500 Hz centre to +3 dB at the 2 kHz centre.
        QTest::newRow("ascending") << Response{{c500, 0.0}, {c2000, 3.0}};
        QTest::newRow("descending") << Response{{c2000, 3.0}, {c500, 0.0}};
        QTest::newRow("repeated frequency")
            << Response{{c2000, 3.0}, {c500, 0.0}, {c2000, -7.0}, {c500, 9.0}};
    }

    void frequencyResponseAtBandCentres()
    {
        QFETCH(Response, response);
        const QVector<FrequencyBand> bands = SignalProcessingToolbox::octaveBands(1, -5, 4);
        Configured plain(48000);
        Configured corrected(48000);
        corrected.input.setResponse(response);
        corrected.module.reset();
        const QVector<double> second = noise(48000);
        plain.process(second);
        corrected.process(second);
        const QVector<double> shift{
            0,  0,  0,  0, 0, -(1000.0 - bands[4].centre) / (bands[6].centre - bands[4].centre) * 3.0,
            -3, -3, -3, -3};
        for (int i = 0; i < 10; ++i) {
            const double seen =
                corrected.collector.results[0].spectrum[i] - plain.collector.results[0].spectrum[i];
            QVERIFY2(qAbs(seen - shift[i]) < 1e-9, qPrintable(QString::number(i)));
        }
    }

    // No weighting table at this rate: the weighted levels and spectra are the unweighted ones.
    void unsupportedRatePassesUnweighted()
    {
        Configured configured(44101, 80.0);
        configured.process(noise(44101));
        QCOMPARE(configured.collector.results.size(), 1);
        const ProcessingResults r = configured.collector.results.first();
        QCOMPARE(r.lAeq, r.leq);
        QCOMPARE(r.lCeq, r.leq);
        QCOMPARE(r.spectrumA, r.spectrum);
        QCOMPARE(r.spectrumC, r.spectrum);
    }

    // A reset met while the input has no sample rate stays pending: the filters are built with the
    // first block that has one, instead of for 0 Hz, which would leave the module without results
    // until the next reset.
    void resetWaitsForASampleRate()
    {
        Configured configured(48000);
        configured.input.setSampleRate(0);
        configured.process(noise(48000, 1), 1000);
        QCOMPARE(configured.collector.results.size(), 0);
        configured.input.setSampleRate(48000);
        configured.process(noise(48000, 2), 2000);
        configured.process(noise(48000, 3), 3000);
        QCOMPARE(configured.collector.results.size(), 2);
        QCOMPARE(configured.collector.results[0].spectrum.size(), 10);
    }

    // The device changes between the check of a block's sample rate and its use: the block is
    // processed at the rate it was checked with, and the following blocks give results too.
    void blockUsesTheRateItWasCheckedWith()
    {
        VanishingRateInput input(48000);
        FilterBankProcessingModule module;
        module.setInput(&input);
        ResultCollector collector(&module);
        module.setBlockSeconds(1.0);
        module.start();
        input.vanishAfterReads(1);
        input.deliver(sine(1000.0, 0.5, 48000, 48000));
        QVERIFY(drain(&module));
        input.vanishAfterReads(-1);
        input.deliver(sine(1000.0, 0.5, 48000, 48000, 48000));
        input.deliver(sine(1000.0, 0.5, 48000, 48000, 96000));
        QVERIFY(collector.waitFor(3, 5000));
        QVERIFY(drain(&module));
        QCOMPARE(collector.results.size(), 3);
        // Filters built for 48000 Hz: the 1 kHz band holds the tone.
        const ProcessingResults& settled = collector.results.last();
        QVERIFY2(qAbs(settled.spectrum[kiloHertzBand] - settled.leq) < 0.05,
                 qPrintable(QString::number(settled.spectrum[kiloHertzBand])));
        module.stop();
    }

    void digitalSilenceIsMinusInfinity()
    {
        Configured configured(48000, 94.0);
        configured.process(QVector<double>(48000, 0.0));
        QCOMPARE(configured.collector.results.size(), 1);
        const ProcessingResults r = configured.collector.results.first();
        QCOMPARE(r.dBFS, minusInfinity);
        QCOMPARE(r.leq, minusInfinity);
        QCOMPARE(r.lAeq, minusInfinity);
        QCOMPARE(r.lCeq, minusInfinity);
    }
};

VELMIRA_TEST_MAIN(TestFilterBankModule)
#include "tst_filterbankmodule.moc"
