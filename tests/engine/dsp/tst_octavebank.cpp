#include "TestEnvironment.h"
#include "TestSignals.h"
#include "dsp/OctaveFilterBank.h"
#include "dsp/SignalProcessingToolbox.h"

#include <QtTest>
#include <cmath>

using namespace SignalProcessingToolbox;
using TestSignals::noise;
using TestSignals::sine;
using Signals = QVector<QVector<double>>;

namespace {

constexpr double pi = 3.141592653589793;

// The ten octave bands from 31.5 Hz to 16 kHz.
void setupOctaves(octaveFilterBank& p_bank, int p_sampleRate)
{
    p_bank.setup(p_sampleRate, 1, -5, 4);
}

} // namespace

class TestOctaveBank : public QObject
{
    Q_OBJECT

private slots:
    void setupBuildsOneFilterPerBand()
    {
        octaveFilterBank bank;
        QCOMPARE(bank.bandFilterCount(), 0);
        QVERIFY(bank.bands().isEmpty());

        setupOctaves(bank, 48000);
        const QVector<FrequencyBand> expected = octaveBands(1, -5, 4);
        QCOMPARE(bank.sampleRate(), 48000);
        QCOMPARE(bank.bands(), expected);
        QCOMPARE(bank.bandFilterCount(), 10);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(bank.bandFilter(i).band(), expected[i]);
            QCOMPARE(bank.bandFilter(i).sampleRate(), 48000);
            QCOMPARE(bank.bandFilter(i).filter().stageCount(), 16);
        }

        bank.setup(44100, 3, 0, 1);
        QCOMPARE(bank.sampleRate(), 44100);
        QCOMPARE(bank.bands(), octaveBands(3, 0, 1));
        QCOMPARE(bank.bandFilterCount(), 2);
    }

    // A full-scale 1 kHz sine settles in the 1 kHz band at a mean square of 0.5 and is rejected
    // by more than 100 dB in the neighbouring bands. Two seconds settle the filters, the third is
    // measured (a whole number of periods).
    void sineInItsBand_data()
    {
        QTest::addColumn<int>("rate");
        QTest::newRow("44100") << 44100;
        QTest::newRow("48000") << 48000;
        QTest::newRow("96000") << 96000;
    }

    void sineInItsBand()
    {
        QFETCH(int, rate);
        octaveFilterBank bank;
        setupOctaves(bank, rate);
        const QVector<double> input = sine(1000, 1.0, rate, 3 * rate);
        Signals output;
        bank.process(input, output);
        QCOMPARE(output.size(), 10);
        for (const QVector<double>& band : qAsConst(output))
            QCOMPARE(band.size(), input.size());
        auto levelDb = [&](int p_index) {
            return 10.0 * std::log10(meanSquare(output[p_index + 5], 2 * rate, -1)) - halfPowerDb;
        };
        QVERIFY2(std::abs(levelDb(0)) < 0.01, qPrintable(QString::number(levelDb(0))));
        QVERIFY2(levelDb(-1) < -100.0, qPrintable(QString::number(levelDb(-1))));
        QVERIFY2(levelDb(1) < -100.0, qPrintable(QString::number(levelDb(1))));
    }

    // Two calls with consecutive parts of a signal give, joined, the very same bits as one call.
    void blockSplitting()
    {
        const QVector<double> input = noise(2 * 2401, 424242);
        octaveFilterBank whole;
        setupOctaves(whole, 48000);
        Signals expected;
        whole.process(input, expected);

        octaveFilterBank split;
        setupOctaves(split, 48000);
        Signals first;
        Signals second;
        split.process(input.mid(0, 2401), first);
        split.process(input.mid(2401), second);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(first[i] + second[i], expected[i]);
    }

    // An empty block gives ten empty signals and leaves the filters as they were.
    void emptyInput()
    {
        const QVector<double> input = noise(1001, 424242);
        octaveFilterBank reference;
        setupOctaves(reference, 48000);
        Signals expected;
        reference.process(input, expected);
        reference.process(input, expected);

        octaveFilterBank bank;
        setupOctaves(bank, 48000);
        Signals output;
        bank.process(input, output);
        bank.process({}, output);
        QCOMPARE(output.size(), 10);
        for (const QVector<double>& band : qAsConst(output))
            QVERIFY(band.isEmpty());
        bank.process(input, output);
        QCOMPARE(output, expected);
    }

    // The output holds exactly one signal per band, whatever it held before.
    void outputResized_data()
    {
        QTest::addColumn<int>("entries");
        QTest::newRow("none") << 0;
        QTest::newRow("fewer") << 3;
        QTest::newRow("more") << 12;
    }

    void outputResized()
    {
        QFETCH(int, entries);
        const QVector<double> input = noise(300, 424242);
        octaveFilterBank reference;
        setupOctaves(reference, 48000);
        Signals expected;
        reference.process(input, expected);

        octaveFilterBank bank;
        setupOctaves(bank, 48000);
        Signals output(entries, QVector<double>(500, 7.0));
        bank.process(input, output);
        QCOMPARE(output, expected);
    }

    // Signals kept from an earlier block stay as they were: the next block does not write into
    // buffers that are shared with them.
    void earlierOutputKept()
    {
        const QVector<double> input = noise(600, 424242);
        octaveFilterBank reference;
        setupOctaves(reference, 48000);
        Signals expected;
        reference.process(input.mid(0, 300), expected);

        octaveFilterBank bank;
        setupOctaves(bank, 48000);
        Signals output;
        bank.process(input.mid(0, 300), output);
        const Signals kept = output;
        bank.process(input.mid(300), output);
        QVERIFY(output != kept);
        QCOMPARE(kept, expected);
    }

    void secondSetupRestartsFromZeroState()
    {
        const QVector<double> input = noise(1000, 424242);
        octaveFilterBank bank;
        setupOctaves(bank, 48000);
        Signals fresh;
        bank.process(input, fresh);
        Signals output;
        bank.process(input, output);
        QVERIFY(output != fresh); // the state carried over
        setupOctaves(bank, 48000);
        bank.process(input, output);
        QCOMPARE(output, fresh);
    }
};

VELMIRA_TEST_MAIN(TestOctaveBank)
#include "tst_octavebank.moc"
