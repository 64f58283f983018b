#include "DspTestSupport.h"
#include "TestEnvironment.h"
#include "dsp/InterleavedBandFilters.h"
#include "dsp/OctaveFilterBank.h"
#include "dsp/SignalProcessingToolbox.h"
#include "dsp/SubnormalFlush.h"

#include <QtTest>
#include <memory>
#include <optional>
#include <vector>

using namespace SignalProcessingToolbox;
using namespace DspTestSupport;

namespace {

// Block lengths that cycle through odd and even counts, a single sample and more than a second.
const int blockLengths[] = {4799, 1, 2, 3, 48001, 17, 1000, 7};

// Filters several bands side by side and compares every sample and sum with the plain per-band
// loop over identical designs. Each filter is described by its band, order and source.
struct FilterSpec
{
    FrequencyBand band;
    int order;
    int source;
};

std::unique_ptr<butterworthBandPass> design(const FilterSpec& p_spec, int p_rate)
{
    auto filter = std::make_unique<butterworthBandPass>();
    filter->design(p_spec.order, p_rate, (p_spec.band.low + p_spec.band.high) / 2.0,
                   p_spec.band.high - p_spec.band.low);
    return filter;
}

} // namespace

class TestInterleavedBands : public QObject
{
    Q_OBJECT

private slots:
    // The bank's output equals, bit for bit, each band's filter run plainly over the same blocks:
    // across calls of odd and even lengths, through a stretch of digital silence, with and without
    // subnormal flushing (both sides under the same mode), and after the bank is set up again.
    void bankMatchesPlainLoop_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("flush");
        for (Path path : allPaths) {
            const QString name = pathName(path);
            QTest::newRow(qPrintable(name + " 48000")) << int(path) << 48000 << false;
            QTest::newRow(qPrintable(name + " 44100 flushed")) << int(path) << 44100 << true;
            QTest::newRow(qPrintable(name + " 96000 flushed")) << int(path) << 96000 << true;
        }
    }

    void bankMatchesPlainLoop()
    {
        QFETCH(int, path);
        QFETCH(int, rate);
        QFETCH(bool, flush);
        DSP_USE_PATH(path);
        std::optional<ScopedSubnormalFlush> flushing;
        if (flush)
            flushing.emplace();

        QVector<double> signal = noise(2 * rate, 77);
        signal += QVector<double>(rate / 2, 0.0);
        signal += noise(rate / 2, 78, 0.01);

        octaveFilterBank bank;
        octaveFilterBank reference;
        QVector<QVector<double>> output;
        QVector<double> expected;
        for (int round = 0; round < 2; ++round) {
            // The second round sets both up again: the states start afresh.
            bank.setup(rate, 1, -5, 4);
            reference.setup(rate, 1, -5, 4);
            int at = 0;
            for (int b = 0; at < signal.size(); ++b) {
                const QVector<double> block = signal.mid(at, blockLengths[b % std::size(blockLengths)]);
                bank.process(block, output);
                QCOMPARE(output.size(), 10);
                for (int i = 0; i < 10; ++i) {
                    reference.bandFilter(i).process(block, expected);
                    const QString difference = bitDifference(output[i], expected);
                    QVERIFY2(difference.isEmpty(),
                             qPrintable(QStringLiteral("round %1, block at %2, band %3: %4")
                                            .arg(round)
                                            .arg(at)
                                            .arg(i)
                                            .arg(difference)));
                }
                at += block.size();
            }
        }
    }

    // A bank handed from path to path at every call continues the same signal: the state and the
    // guard's sign go back to the band filters after each call.
    void pathsHandOverTheState()
    {
        QList<Path> paths;
        for (Path path : allPaths) {
            if (InterleavedBandFilters::isSupported(path))
                paths.append(path);
        }
        if (paths.size() < 2)
            QSKIP("a single path on this processor");
        DSP_USE_PATH(int(Path::Plain));

        const QVector<double> signal = noise(20000, 5);
        octaveFilterBank bank;
        octaveFilterBank reference;
        bank.setup(48000, 1, -5, 4);
        reference.setup(48000, 1, -5, 4);
        QVector<QVector<double>> output;
        QVector<double> expected;
        int at = 0;
        for (int b = 0; at < signal.size(); ++b) {
            QVERIFY(InterleavedBandFilters::setPath(paths[b % paths.size()]));
            const QVector<double> block = signal.mid(at, 1 + 2 * b);
            bank.process(block, output);
            for (int i = 0; i < 10; ++i) {
                reference.bandFilter(i).process(block, expected);
                QVERIFY2(bitDifference(output[i], expected).isEmpty(),
                         qPrintable(bitDifference(output[i], expected)));
            }
            at += block.size();
        }
    }

    // Filters over three sources, added in mixed order, with groups of odd sizes (padding lanes),
    // more filters than one pass takes, some outputs not wanted: every output and every sum of
    // squares equals the plain run's. A filter whose stages differ from the band-pass layout (odd
    // order: a single-pole stage) makes the whole run take the plain path, with the same results.
    void runnerMatchesPlainLoop_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<bool>("withOddOrder");
        for (Path path : allPaths) {
            const QString name = pathName(path);
            QTest::newRow(qPrintable(name)) << int(path) << false;
            QTest::newRow(qPrintable(name + " odd order")) << int(path) << true;
        }
    }

    void runnerMatchesPlainLoop()
    {
        QFETCH(int, path);
        QFETCH(bool, withOddOrder);
        DSP_USE_PATH(path);
        const int rate = 48000;

        // Twice 30 third-octave bands and 10 octave bands, sources cycling 0, 2, 1, 0, 0: more lanes
        // than one pass of any path takes, groups of odd sizes.
        std::vector<FilterSpec> specs;
        const QVector<FrequencyBand> thirds = octaveBands(3, -16, 13);
        const QVector<FrequencyBand> octaves = octaveBands(1, -5, 4);
        const int sourcePattern[] = {0, 2, 1, 0, 0};
        for (int i = 0; i < 2 * thirds.size(); ++i)
            specs.push_back({thirds[i % thirds.size()], 16, sourcePattern[i % 5]});
        for (int i = 0; i < octaves.size(); ++i)
            specs.push_back({octaves[i], 16, sourcePattern[(i + 2) % 5]});
        specs.push_back({octaves[5], 16, 1});
        if (withOddOrder)
            specs.push_back({octaves[3], 15, 2});

        std::vector<std::unique_ptr<butterworthBandPass>> filters;
        std::vector<std::unique_ptr<butterworthBandPass>> references;
        InterleavedBandFilters runner;
        for (const FilterSpec& spec : specs) {
            filters.push_back(design(spec, rate));
            references.push_back(design(spec, rate));
            QVERIFY(runner.add(filters.back().get(), spec.source));
        }
        QCOMPARE(runner.filterCount(), int(specs.size()));

        const QVector<double> sources[] = {noise(3 * rate, 1), noise(3 * rate, 2, 0.1),
                                           noise(3 * rate, 3, 1e-6)};
        const int count = int(specs.size());
        std::vector<QVector<double>> outputs(specs.size());
        std::vector<double*> outputPointers(specs.size());
        std::vector<double> sums(specs.size());
        QVector<double> expected;
        int at = 0;
        for (int b = 0; at < sources[0].size(); ++b) {
            const int length = std::min(blockLengths[b % std::size(blockLengths)], sources[0].size() - at);
            const double* blockSources[] = {sources[0].constData() + at, sources[1].constData() + at,
                                            sources[2].constData() + at};
            for (int i = 0; i < count; ++i) {
                outputs[size_t(i)].resize(length);
                // Every third output is not wanted; its sum still is.
                outputPointers[size_t(i)] = i % 3 == 2 ? nullptr : outputs[size_t(i)].data();
            }
            runner.run(blockSources, length, outputPointers.data(), sums.data());

            for (int i = 0; i < count; ++i) {
                expected = sources[specs[size_t(i)].source].mid(at, length);
                references[size_t(i)]->process(length, expected.data());
                double sum = 0.0;
                for (double sample : qAsConst(expected))
                    sum += sample * sample;
                const QString where = QStringLiteral("block at %1, filter %2: ").arg(at).arg(i);
                QVERIFY2(sameBits(sums[size_t(i)], sum),
                         qPrintable(where + QStringLiteral("sum %1 vs %2")
                                                .arg(sums[size_t(i)], 0, 'g', 17)
                                                .arg(sum, 0, 'g', 17)));
                if (outputPointers[size_t(i)]) {
                    const QString difference = bitDifference(outputs[size_t(i)], expected);
                    QVERIFY2(difference.isEmpty(), qPrintable(where + difference));
                }
            }
            at += length;
        }
    }

    // Signals only, or sums only, or neither: each is optional. An empty run changes nothing.
    void outputsAndSumsAreOptional()
    {
        const FilterSpec spec{octaveBands(1, 0, 0).first(), 16, 0};
        auto filter = design(spec, 48000);
        auto reference = design(spec, 48000);
        InterleavedBandFilters runner;
        QVERIFY(runner.add(filter.get(), 0));
        QVERIFY(!runner.add(nullptr, 0));
        QVERIFY(!runner.add(filter.get(), InterleavedBandFilters::maxSources));
        QVERIFY(!runner.add(filter.get(), -1));
        QCOMPARE(runner.filterCount(), 1);

        const QVector<double> input = noise(301, 9);
        const double* sources[] = {input.constData()};
        QVector<double> output(input.size());
        double* outputs[] = {output.data()};
        double sum = -1.0;
        runner.run(sources, 0, outputs, &sum);
        QCOMPARE(sum, 0.0);
        runner.run(sources, 100, nullptr, nullptr);
        runner.run(sources, 100, nullptr, &sum);
        runner.run(sources, 101, outputs, nullptr);

        // The same three runs, plainly: each starts again from the beginning of the input.
        QVector<double> expected = input;
        reference->process(100, expected.data());
        expected = input;
        reference->process(100, expected.data());
        double expectedSum = 0.0;
        for (int i = 0; i < 100; ++i)
            expectedSum += expected[i] * expected[i];
        QVERIFY(sameBits(sum, expectedSum));
        expected = input;
        reference->process(101, expected.data());
        QVERIFY2(bitDifference(output.constData(), expected.constData(), 101).isEmpty(),
                 qPrintable(bitDifference(output.constData(), expected.constData(), 101)));
    }

    void pathSelection()
    {
        QVERIFY(InterleavedBandFilters::isSupported(Path::Plain));
        QVERIFY(InterleavedBandFilters::isSupported(InterleavedBandFilters::fastestPath()));
        QCOMPARE(InterleavedBandFilters::path(), InterleavedBandFilters::fastestPath());
        {
            DSP_USE_PATH(int(Path::Plain));
            QCOMPARE(InterleavedBandFilters::path(), Path::Plain);
        }
        QCOMPARE(InterleavedBandFilters::path(), InterleavedBandFilters::fastestPath());
#if defined(__x86_64__)
        QVERIFY(InterleavedBandFilters::isSupported(Path::Sse2));
        QCOMPARE(InterleavedBandFilters::isSupported(Path::Avx2), bool(__builtin_cpu_supports("avx2")));
        QCOMPARE(InterleavedBandFilters::isSupported(Path::Avx512), bool(__builtin_cpu_supports("avx512f")));
#else
        QCOMPARE(InterleavedBandFilters::fastestPath(), Path::Plain);
#endif
    }
};

VELMIRA_TEST_MAIN(TestInterleavedBands)
#include "tst_interleavedbands.moc"
