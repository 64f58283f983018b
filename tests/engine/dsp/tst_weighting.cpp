#include "TestEnvironment.h"
#include "TestSignals.h"
#include "dsp/WeightingFilter.h"

#include <QtTest>
#include <cmath>
#include <cstring>

using namespace SignalProcessingToolbox;
using TestSignals::noise;
using TestSignals::sine;

namespace {

constexpr double pi = 3.141592653589793;

double meanSquare(const QVector<double>& p_samples, int p_from)
{
    double sum = 0.0;
    for (int i = p_from; i < p_samples.size(); ++i)
        sum += p_samples[i] * p_samples[i];
    return sum / (p_samples.size() - p_from);
}

// One row per coefficient table: columns rate and weighting.
void addEveryTable()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("weighting");
    for (int rate : {44100, 48000, 96000}) {
        QTest::addRow("%d A", rate) << rate << int(weightingFilter::AWeighting);
        QTest::addRow("%d C", rate) << rate << int(weightingFilter::CWeighting);
    }
}

} // namespace

class TestWeighting : public QObject
{
    Q_OBJECT

private slots:
    // The gain measured on a settled sine: two seconds to settle, then two seconds (a whole number
    // of periods of each test frequency) measured.
    void gains_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("weighting");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("expectedDb");
        QTest::addColumn<double>("toleranceDb");
        const int A = weightingFilter::AWeighting;
        const int C = weightingFilter::CWeighting;
        // The values these tables are known for.
        QTest::newRow("48000 A 1 kHz") << 48000 << A << 1000.0 << 0.0 << 0.005;
        QTest::newRow("48000 A 125 Hz") << 48000 << A << 125.0 << -16.2 << 0.05;
        QTest::newRow("48000 A 31.5 Hz") << 48000 << A << 31.5 << -39.5 << 0.05;
        QTest::newRow("48000 C 1 kHz") << 48000 << C << 1000.0 << 0.0 << 0.005;
        QTest::newRow("48000 C 125 Hz") << 48000 << C << 125.0 << -0.15 << 0.005;
        QTest::newRow("48000 C 31.5 Hz") << 48000 << C << 31.5 << -2.9 << 0.05;
        // The other rates against the nominal weighting curves (A: 0, -16.1, -39.4 dB; C: 0, -0.2,
        // -3.0 dB), well inside the tolerances a measuring instrument is allowed.
        for (int rate : {44100, 96000}) {
            QTest::addRow("%d A 1 kHz", rate) << rate << A << 1000.0 << 0.0 << 0.01;
            QTest::addRow("%d A 125 Hz", rate) << rate << A << 125.0 << -16.1 << 0.2;
            QTest::addRow("%d A 31.5 Hz", rate) << rate << A << 31.5 << -39.4 << 0.2;
            QTest::addRow("%d C 1 kHz", rate) << rate << C << 1000.0 << 0.0 << 0.01;
            QTest::addRow("%d C 125 Hz", rate) << rate << C << 125.0 << -0.2 << 0.2;
            QTest::addRow("%d C 31.5 Hz", rate) << rate << C << 31.5 << -3.0 << 0.2;
        }
    }

    void gains()
    {
        QFETCH(int, rate);
        QFETCH(int, weighting);
        QFETCH(double, frequency);
        QFETCH(double, expectedDb);
        QFETCH(double, toleranceDb);
        weightingFilter filter;
        filter.setup(rate, weighting);
        QCOMPARE(filter.sectionCount(), weighting == weightingFilter::AWeighting ? 3 : 2);
        const QVector<double> input = sine(frequency, 1.0, rate, 4 * rate);
        const QVector<double> output = filter.process(input, -1);
        const double gainDb = 10.0 * std::log10(meanSquare(output, 2 * rate) / meanSquare(input, 2 * rate));
        QVERIFY2(std::abs(gainDb - expectedDb) <= toleranceDb, qPrintable(QString::number(gainDb, 'f', 4)));
    }

    void blocksDc_data() { addEveryTable(); }

    void blocksDc()
    {
        QFETCH(int, rate);
        QFETCH(int, weighting);
        weightingFilter filter;
        filter.setup(rate, weighting);
        const QVector<double> output = filter.process(QVector<double>(2 * rate, 1.0), -1);
        QVERIFY2(std::abs(output.last()) < 1e-12, qPrintable(QString::number(output.last())));
    }

    // Without a table for the rate or the weighting the filter is empty and passes samples through.
    void passThrough_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("weighting");
        QTest::newRow("22050 A") << 22050 << int(weightingFilter::AWeighting);
        QTest::newRow("32000 C") << 32000 << int(weightingFilter::CWeighting);
        QTest::newRow("48000 weighting 2") << 48000 << 2;
        QTest::newRow("48000 weighting -1") << 48000 << -1;
    }

    void passThrough()
    {
        QFETCH(int, rate);
        QFETCH(int, weighting);
        weightingFilter filter;
        filter.setup(48000, weightingFilter::AWeighting);
        filter.setup(rate, weighting); // replaces the sections set up before
        QCOMPARE(filter.sectionCount(), 0);
        const QVector<double> input = noise(100, 12345);
        QCOMPARE(filter.process(input, -1), input);
        QCOMPARE(filter.process(input, 40), input.mid(0, 40));
    }

    void count_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("filtered");
        QTest::newRow("-1") << -1 << 1000;
        QTest::newRow("0") << 0 << 1000;
        QTest::newRow("1") << 1 << 1000;
        QTest::newRow("2") << 2 << 2;
        QTest::newRow("999") << 999 << 999;
        QTest::newRow("1000") << 1000 << 1000;
        QTest::newRow("1001") << 1001 << 1000;
    }

    void count()
    {
        QFETCH(int, count);
        QFETCH(int, filtered);
        const QVector<double> input = noise(1000, 12345);
        weightingFilter reference;
        reference.setup(48000, weightingFilter::AWeighting);
        const QVector<double> whole = reference.process(input, -1);

        weightingFilter filter;
        filter.setup(48000, weightingFilter::AWeighting);
        QCOMPARE(filter.process(input, count), whole.mid(0, filtered));
    }

    // Filtering a block in two calls gives the very same bits as filtering it in one.
    void blockSplitting_data() { addEveryTable(); }

    void blockSplitting()
    {
        QFETCH(int, rate);
        QFETCH(int, weighting);
        const QVector<double> input = noise(2 * 4801, 12345);
        weightingFilter whole;
        whole.setup(rate, weighting);
        const QVector<double> expected = whole.process(input, -1);

        weightingFilter split;
        split.setup(rate, weighting);
        const QVector<double> first = split.process(input.mid(0, 4801), -1);
        const QVector<double> second = split.process(input.mid(4801), -1);
        QCOMPARE(first + second, expected);
    }

    void setupAgainStartsFromZeroState()
    {
        const QVector<double> input = noise(500, 12345);
        weightingFilter filter;
        filter.setup(48000, weightingFilter::CWeighting);
        const QVector<double> fresh = filter.process(input, -1);
        QVERIFY(filter.process(input, -1) != fresh); // the state carried over
        filter.setup(48000, weightingFilter::CWeighting);
        QCOMPARE(filter.process(input, -1), fresh);
    }

    // Running two filters in one pass gives each the very bits, and leaves each in the state, of
    // its own process calls: the A and C tables of each rate, no sections at all (an unknown rate),
    // and cascades longer than the pass holds side by side.
    void processPairMatchesProcess_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("extraSections");
        for (int rate : {44100, 48000, 96000, 32000})
            QTest::addRow("%d", rate) << rate << 0;
        QTest::addRow("48000 with five more sections") << 48000 << 5;
    }

    void processPairMatchesProcess()
    {
        QFETCH(int, rate);
        QFETCH(int, extraSections);
        weightingFilter filters[2];
        weightingFilter references[2];
        for (int w = 0; w < 2; ++w) {
            for (weightingFilter* filter : {&filters[w], &references[w]}) {
                filter->setup(rate, w);
                for (int i = 0; i < extraSections; ++i)
                    filter->addSection(0.5, 0.25 * w, 0.125, 1, -0.5, 0.0625 * i);
            }
        }
        const QVector<double> input = noise(3001, 12345);
        QVector<double> outputs[2] = {QVector<double>(input.size()), QVector<double>(input.size())};
        int at = 0;
        for (int length : {1000, 1, 2000}) {
            weightingFilter::processPair(filters[0], filters[1], input.constData() + at, length,
                                         outputs[0].data() + at, outputs[1].data() + at);
            at += length;
        }
        for (int w = 0; w < 2; ++w) {
            const QVector<double> expected = references[w].process(input, -1);
            QVERIFY(std::memcmp(outputs[w].constData(), expected.constData(),
                                sizeof(double) * size_t(input.size())) == 0);
        }
    }

    void customSections()
    {
        weightingFilter filter;
        // y = x + 0.5*y1, then the output scaled by a0 = 2 of the second section.
        filter.addSection(1, 0, 0, 1, -0.5, 0);
        filter.addSection(1, 0, 0, 2, 0, 0);
        QCOMPARE(filter.sectionCount(), 2);
        QCOMPARE(filter.process({1, 0, 0, 0}, -1), (QVector<double>{2, 1, 0.5, 0.25}));
        // A pure delay, fed by the state left by the previous call.
        filter.clear();
        filter.addSection(0, 1, 0, 1, 0, 0);
        QCOMPARE(filter.process({1, 2, 3}, -1), (QVector<double>{0, 1, 2}));
        QCOMPARE(filter.process({4, 5}, -1), (QVector<double>{3, 4}));
        filter.clear();
        QCOMPARE(filter.process({4, 5}, -1), (QVector<double>{4, 5}));
    }
};

VELMIRA_TEST_MAIN(TestWeighting)
#include "tst_weighting.moc"
