// The per-second computation of the filter-bank processing module: A and C weighting, three banks
// of ten octave bands (31.5 Hz to 16 kHz, over the unweighted, A- and C-weighted signals) and 33
// mean squares. One iteration is one second of audio, so the CPU time per iteration, in ms, is the
// CPU cost of one second of audio on one core.
//
// blockAnalyser/<rate>/<path>: BlockAnalyser on noise, for each path of the band filters
//     (0 plain, 1 SSE2, 2 AVX2, 3 AVX-512; paths the processor lacks are skipped).
// blockAnalyserSilenceAfterSound/<rate>/<path>: two seconds of noise, then ten seconds of digital
//     silence before the timing starts, so that the weighting filters have decayed into the
//     subnormal range; then four minutes of silence, timed.
// plainLoop/<rate>, plainLoopSilenceAfterSound/<rate>: the same computation written plainly,
//     band after band (butterworthBandPass::process), without subnormal flushing: the reference.
#include "TestSignals.h"
#include "dsp/BlockAnalyser.h"
#include "dsp/InterleavedBandFilters.h"
#include "dsp/OctaveFilterBank.h"
#include "dsp/SignalProcessingToolbox.h"
#include "dsp/WeightingFilter.h"

#include <QVector>
#include <benchmark/benchmark.h>

using namespace SignalProcessingToolbox;
using Path = InterleavedBandFilters::Path;

using TestSignals::noise;

namespace {

// The module's five filters, set up for a rate.
struct Filters
{
    weightingFilter aWeighting;
    weightingFilter cWeighting;
    octaveFilterBank bankZ;
    octaveFilterBank bankA;
    octaveFilterBank bankC;

    explicit Filters(int p_rate)
    {
        aWeighting.setup(p_rate, weightingFilter::AWeighting);
        cWeighting.setup(p_rate, weightingFilter::CWeighting);
        for (octaveFilterBank* bank : {&bankZ, &bankA, &bankC})
            bank->setup(p_rate, 1, -5, 4);
    }
};

// The computation as written band after band.
class PlainLoop
{
public:
    explicit PlainLoop(int p_rate) : m_filters(p_rate) {}

    void analyse(const QVector<double>& p_block, BlockMeanSquares& p_result)
    {
        BlockAnalyser::analysePlainly(p_block, p_block.size(), m_filters.aWeighting, m_filters.cWeighting,
                                      m_filters.bankZ, m_filters.bankA, m_filters.bankC, p_result);
    }

private:
    Filters m_filters;
};

bool choosePath(benchmark::State& p_state, int p_path)
{
    const Path path = Path(p_path);
    if (!InterleavedBandFilters::setPath(path)) {
        p_state.SkipWithError("path not supported on this processor");
        return false;
    }
    p_state.SetLabel(InterleavedBandFilters::pathName(path));
    return true;
}

void blockAnalyser(benchmark::State& p_state)
{
    const int rate = int(p_state.range(0));
    if (!choosePath(p_state, int(p_state.range(1))))
        return;
    const QVector<double> second = noise(rate);
    Filters filters(rate);
    BlockAnalyser analyser;
    BlockMeanSquares result;
    for (auto _ : p_state) {
        analyser.analyse(second.constData(), rate, filters.aWeighting, filters.cWeighting, filters.bankZ,
                         filters.bankA, filters.bankC, result);
        benchmark::DoNotOptimize(result.bandsC.constData());
        benchmark::ClobberMemory();
    }
    InterleavedBandFilters::setPath(InterleavedBandFilters::fastestPath());
}

void blockAnalyserSilenceAfterSound(benchmark::State& p_state)
{
    const int rate = int(p_state.range(0));
    if (!choosePath(p_state, int(p_state.range(1))))
        return;
    const QVector<double> sound = noise(rate);
    const QVector<double> silence(rate, 0.0);
    Filters filters(rate);
    BlockAnalyser analyser;
    BlockMeanSquares result;
    auto analyse = [&](const QVector<double>& p_block) {
        analyser.analyse(p_block.constData(), rate, filters.aWeighting, filters.cWeighting, filters.bankZ,
                         filters.bankA, filters.bankC, result);
    };
    for (int s = 0; s < 12; ++s)
        analyse(s < 2 ? sound : silence);
    for (auto _ : p_state) {
        analyse(silence);
        benchmark::DoNotOptimize(result.bandsC.constData());
        benchmark::ClobberMemory();
    }
    InterleavedBandFilters::setPath(InterleavedBandFilters::fastestPath());
}

void plainLoop(benchmark::State& p_state)
{
    const int rate = int(p_state.range(0));
    const QVector<double> second = noise(rate);
    PlainLoop loop(rate);
    BlockMeanSquares result;
    for (auto _ : p_state) {
        loop.analyse(second, result);
        benchmark::DoNotOptimize(result.bandsC.constData());
        benchmark::ClobberMemory();
    }
}

void plainLoopSilenceAfterSound(benchmark::State& p_state)
{
    const int rate = int(p_state.range(0));
    const QVector<double> sound = noise(rate);
    const QVector<double> silence(rate, 0.0);
    PlainLoop loop(rate);
    BlockMeanSquares result;
    for (int s = 0; s < 12; ++s)
        loop.analyse(s < 2 ? sound : silence, result);
    for (auto _ : p_state) {
        loop.analyse(silence, result);
        benchmark::DoNotOptimize(result.bandsC.constData());
        benchmark::ClobberMemory();
    }
}

void paths(benchmark::internal::Benchmark* p_benchmark)
{
    for (int rate : {48000, 96000}) {
        for (Path path : {Path::Avx512, Path::Avx2, Path::Sse2, Path::Plain})
            p_benchmark->Args({rate, int(path)});
    }
}

} // namespace

BENCHMARK(blockAnalyser)->Apply(paths)->Unit(benchmark::kMillisecond);
// 240 iterations: four minutes of silence.
BENCHMARK(blockAnalyserSilenceAfterSound)->Apply(paths)->Iterations(240)->Unit(benchmark::kMillisecond);
BENCHMARK(plainLoop)->Arg(48000)->Arg(96000)->Unit(benchmark::kMillisecond);
BENCHMARK(plainLoopSilenceAfterSound)->Arg(48000)->Arg(96000)->Iterations(30)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
