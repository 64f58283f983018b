// Three banks of ten octave bands (unweighted, A- and C-weighted signals, as the filter-bank
// processing module runs them) over one second of audio. The time per iteration is the cost of one
// second of audio.
#include "dsp/OctaveFilterBank.h"

#include <QVector>
#include <benchmark/benchmark.h>

using namespace SignalProcessingToolbox;

namespace {

QVector<double> noise(int p_count)
{
    QVector<double> samples(p_count);
    quint32 state = 2024;
    for (double& sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample = double(state) / 4294967296.0 - 0.5;
    }
    return samples;
}

void threeOctaveBanks(benchmark::State& p_state)
{
    const int rate = int(p_state.range(0));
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
}

} // namespace

BENCHMARK(threeOctaveBanks)->Arg(48000)->Arg(96000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
