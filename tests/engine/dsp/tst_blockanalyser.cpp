#include "DspTestSupport.h"
#include "TestEnvironment.h"
#include "dsp/BlockAnalyser.h"
#include "dsp/SubnormalFlush.h"

#include <QtTest>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>

using namespace SignalProcessingToolbox;
using namespace DspTestSupport;

// Allocation counting: this executable interposes the C allocator's entry points (everything,
// operator new and Qt's containers included, allocates through them) and counts the calls made
// while a counter is alive. Not with sanitizers, which interpose the allocator themselves.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VELMIRA_COUNTS_ALLOCATIONS 1
namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
void countAllocation()
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t p_size)
{
    countAllocation();
    return __libc_malloc(p_size);
}
void* calloc(size_t p_count, size_t p_size)
{
    countAllocation();
    return __libc_calloc(p_count, p_size);
}
void* realloc(void* p_pointer, size_t p_size)
{
    countAllocation();
    return __libc_realloc(p_pointer, p_size);
}
void* aligned_alloc(size_t p_alignment, size_t p_size)
{
    countAllocation();
    return __libc_memalign(p_alignment, p_size);
}
}
#endif

namespace {

// The module's five filters, set up for a rate.
struct Filters
{
    weightingFilter aWeighting;
    weightingFilter cWeighting;
    octaveFilterBank bankZ;
    octaveFilterBank bankA;
    octaveFilterBank bankC;

    explicit Filters(int p_rate) { setup(p_rate); }

    void setup(int p_rate)
    {
        aWeighting.setup(p_rate, weightingFilter::AWeighting);
        cWeighting.setup(p_rate, weightingFilter::CWeighting);
        for (octaveFilterBank* bank : {&bankZ, &bankA, &bankC})
            bank->setup(p_rate, 1, -5, 4);
    }
};

void analyse(BlockAnalyser& p_analyser, Filters& p_filters, const QVector<double>& p_block,
             BlockMeanSquares& p_result)
{
    p_analyser.analyse(p_block.constData(), p_block.size(), p_filters.aWeighting, p_filters.cWeighting,
                       p_filters.bankZ, p_filters.bankA, p_filters.bankC, p_result);
}

void analysePlainly(Filters& p_filters, const QVector<double>& p_block, BlockMeanSquares& p_result)
{
    BlockAnalyser::analysePlainly(p_block, p_block.size(), p_filters.aWeighting, p_filters.cWeighting,
                                  p_filters.bankZ, p_filters.bankA, p_filters.bankC, p_result);
}

// The 33 values in a fixed order: the three broadband ones, then the bands of Z, A and C.
QVector<double> values(const BlockMeanSquares& p_result)
{
    return QVector<double>{p_result.unweighted, p_result.aWeighted, p_result.cWeighted} + p_result.bandsZ +
           p_result.bandsA + p_result.bandsC;
}

// Cuts the signal into blocks of the given lengths, in turn.
QVector<QVector<double>> blocks(const QVector<double>& p_signal, const QVector<int>& p_lengths)
{
    QVector<QVector<double>> result;
    for (int at = 0, b = 0; at < p_signal.size(); ++b) {
        result.append(p_signal.mid(at, p_lengths[b % p_lengths.size()]));
        at += result.last().size();
    }
    return result;
}

} // namespace

class TestBlockAnalyser : public QObject
{
    Q_OBJECT

private slots:
    // The 33 mean squares equal, bit for bit, those of the plain computation run with subnormals
    // flushed as well, block after block: odd and even lengths down to a single sample, sound,
    // digital silence and sound again, the filters set up again half-way, and a rate without
    // weighting tables (the weightings pass the block through). Eight seconds of silence take the
    // weighting filters into the range where flushing acts.
    void matchesPlainComputation_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("silenceSeconds");
        for (Path path : allPaths) {
            const QString name = pathName(path);
            for (int rate : {44100, 48000, 96000, 32000})
                QTest::newRow(qPrintable(name + QLatin1Char(' ') + QString::number(rate)))
                    << int(path) << rate << 0.5;
            QTest::newRow(qPrintable(name + QStringLiteral(" 48000 long silence")))
                << int(path) << 48000 << 8.0;
        }
    }

    void matchesPlainComputation()
    {
        QFETCH(int, path);
        QFETCH(int, rate);
        QFETCH(double, silenceSeconds);
        DSP_USE_PATH(path);
        QVector<double> signal = noise(rate, 11);
        signal += QVector<double>(int(rate * silenceSeconds), 0.0);
        signal += noise(rate / 3, 12, 0.001);
        const QVector<QVector<double>> cut = blocks(signal, {rate + 1, 1, 2, 4799, 3, rate / 3});

        BlockAnalyser analyser;
        Filters filters(rate);
        Filters reference(rate);
        BlockMeanSquares result;
        BlockMeanSquares expected;
        for (int round = 0; round < 2; ++round) {
            if (round == 1) {
                filters.setup(rate);
                reference.setup(rate);
            }
            for (int b = 0; b < cut.size(); ++b) {
                analyse(analyser, filters, cut[b], result);
                {
                    const ScopedSubnormalFlush flush;
                    analysePlainly(reference, cut[b], expected);
                }
                QCOMPARE(result.bandsZ.size(), 10);
                QCOMPARE(result.bandsA.size(), 10);
                QCOMPARE(result.bandsC.size(), 10);
                const QString difference = bitDifference(values(result), values(expected));
                QVERIFY2(
                    difference.isEmpty(),
                    qPrintable(
                        QStringLiteral("round %1, block %2: value %3").arg(round).arg(b).arg(difference)));
            }
        }
    }

    // Seconds of digital silence after sound drive the weighting filters into the subnormal range,
    // where the flushed and the exact computations part. Still, every mean square that is a normal
    // number in either computation is the same bits in both, in the silence and when sound returns:
    // flushing changes no level of a real signal. Only mean squares that are themselves below the
    // normal range (levels under about -3076 dB re full scale) may differ.
    void flushingChangesNoLevelOfARealSignal()
    {
        if (!ScopedSubnormalFlush::isAvailable())
            QSKIP("no subnormal flushing on this processor");
        const int rate = 48000;
        QVector<QVector<double>> seconds;
        for (int s = 0; s < 2; ++s)
            seconds.append(noise(rate, 20 + s));
        for (int s = 0; s < 12; ++s)
            seconds.append(QVector<double>(rate, 0.0));
        for (int s = 0; s < 2; ++s)
            seconds.append(noise(rate, 30 + s, 0.01));

        BlockAnalyser analyser;
        Filters filters(rate);
        Filters exact(rate);
        weightingFilter aWeighting; // shows that the exact run reaches the subnormal range
        aWeighting.setup(rate, weightingFilter::AWeighting);
        BlockMeanSquares result;
        BlockMeanSquares expected;
        bool reachedSubnormals = false;
        for (int s = 0; s < seconds.size(); ++s) {
            analyse(analyser, filters, seconds[s], result);
            analysePlainly(exact, seconds[s], expected);
            for (double sample : aWeighting.process(seconds[s], -1))
                reachedSubnormals = reachedSubnormals || std::fpclassify(sample) == FP_SUBNORMAL;
            const QVector<double> flushedValues = values(result);
            const QVector<double> exactValues = values(expected);
            for (int i = 0; i < flushedValues.size(); ++i) {
                if (std::abs(flushedValues[i]) < DBL_MIN && std::abs(exactValues[i]) < DBL_MIN)
                    continue;
                QVERIFY2(sameBits(flushedValues[i], exactValues[i]),
                         qPrintable(QStringLiteral("second %1, value %2: %3 vs %4")
                                        .arg(s)
                                        .arg(i)
                                        .arg(flushedValues[i], 0, 'g', 17)
                                        .arg(exactValues[i], 0, 'g', 17)));
            }
        }
        QVERIFY(reachedSubnormals);
        // The sound after the silence was measured, not lost in the tail.
        QVERIFY(10.0 * std::log10(result.aWeighted) > -60.0);
    }

    // The subnormal mode is the caller's again after analyse.
    void flushIsScoped()
    {
        const double tiny = DBL_MIN / 4.0; // subnormal
        volatile double operand = tiny;
        const double before = operand * 1.0;
        BlockAnalyser analyser;
        Filters filters(48000);
        BlockMeanSquares result;
        analyse(analyser, filters, noise(100, 1), result);
        QVERIFY(sameBits(operand * 1.0, before));
        QCOMPARE(std::fpclassify(before), FP_SUBNORMAL);
        if (ScopedSubnormalFlush::isAvailable()) {
            const ScopedSubnormalFlush flush;
            QCOMPARE(operand * 1.0, 0.0);
        }
    }

    // Once the buffers have grown to the block length, analysing a block, or running an octave
    // bank into the signals it returned last time, allocates nothing.
    void nothingAllocatedOnceWarm()
    {
#ifdef VELMIRA_COUNTS_ALLOCATIONS
        auto countAllocations = [](auto&& p_work) {
            g_allocations = 0;
            g_counting = true;
            p_work();
            g_counting = false;
            return g_allocations.load();
        };
        QVERIFY(countAllocations([] { QVector<double> probe(100, 1.0); }) >
                0); // the counter sees allocations

        const QVector<double> block = noise(48000, 3);
        BlockAnalyser analyser;
        Filters filters(48000);
        BlockMeanSquares result;
        analyse(analyser, filters, block, result);
        QCOMPARE(countAllocations([&] {
                     for (int s = 0; s < 3; ++s)
                         analyse(analyser, filters, block, result);
                 }),
                 0L);

        QVector<QVector<double>> bands;
        filters.bankZ.process(block, bands);
        QCOMPARE(countAllocations([&] { filters.bankZ.process(block, bands); }), 0L);
#else
        QSKIP("allocations are counted in glibc builds without sanitizers only");
#endif
    }
};

VELMIRA_TEST_MAIN(TestBlockAnalyser)
#include "tst_blockanalyser.moc"
