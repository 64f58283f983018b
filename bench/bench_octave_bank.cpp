// Three banks of ten octave bands (unweighted, A- and C-weighted signals, as the filter-bank
// processing module runs them) over one second of audio, each returning its ten band signals. The
// time per iteration is the cost of one second of audio. threeOctaveBanks/<rate>/<path>: 0 plain,
// 1 SSE2, 2 AVX2, 3 AVX-512 (paths the processor lacks are skipped).
#include "TestSignals.h"
#include "dsp/InterleavedBandFilters.h"
#include "dsp/OctaveFilterBank.h"

#include <QVector>
#include <benchmark/benchmark.h>

using namespace SignalProcessingToolbox;

using TestSignals::noise;

namespace {

using Path = InterleavedBandFilters::Path;

void threeOctaveBanks(benchmark::State& p_state)
{
    const int rate = int(p_state.range(0));
    const Path path = Path(p_state.range(1));
    if (!InterleavedBandFilters::setPath(path)) {
        p_state.SkipWithError("path not supported on this processor");
        return;
    }
    p_state.SetLabel(InterleavedBandFilters::pathName(path));
    const QVector<double> second = noise(rate);
    octaveFilterBank banks[3];
    QVector<QVector<double>> outputs[3];
    for (octaveFilterBank& bank : banks)
        bank.setup(rate, 1, -5, 4);
    for (auto _ : p_state) {
        for (int b = 0; b < 3; ++b) {
            banks[b].process(second, outputs[b]);
            benchmark::DoNotOptimize(outputs[b][9].constData());
        }
        benchmark::ClobberMemory();
    }
    p_state.SetItemsProcessed(p_state.iterations() * rate);
    InterleavedBandFilters::setPath(InterleavedBandFilters::fastestPath());
}

void paths(benchmark::internal::Benchmark* p_benchmark)
{
    for (int rate : {48000, 96000}) {
        for (Path path : {Path::Avx512, Path::Avx2, Path::Sse2, Path::Plain})
            p_benchmark->Args({rate, int(path)});
    }
}

} // namespace

BENCHMARK(threeOctaveBanks)->Apply(paths)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
