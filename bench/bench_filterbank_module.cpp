// FilterBankProcessingModule::process as the measurement chain runs it: one call per second of
// audio, on a capture device with a stored sensitivity, so that every result also pays for the
// decibel offsets read from the device store (33 per block). One iteration is one second of audio:
// the CPU time per iteration, in ms, is the CPU cost of one second of audio on one core.
//
// module/<rate>: noise.
// moduleSilenceAfterSound/<rate>: two seconds of noise and ten of digital silence before timing,
//     then four minutes of silence, timed (the weighting filters' state decays into subnormals).
//
// The device store and every other standard folder live in a temporary folder.
#include "FakeAudioDevices.h"
#include "FakeCaptureEndpoints.h"
#include "TestEnvironment.h"
#include "TestSignals.h"
#include "audio/DeviceAudioInput.h"
#include "device/AdvancedAudioDeviceInfo.h"
#include "processing/FilterBankProcessingModule.h"

#include <QCoreApplication>
#include <QDateTime>
#include <benchmark/benchmark.h>

using TestSignals::noise;

namespace {

// A measurement chain on a fake capture device whose sensitivity is kept in the device store.
struct Chain
{
    FakeCaptureEndpoints endpoints;
    DeviceAudioInput input{nullptr};
    FilterBankProcessingModule module;
    qint64 positionMs = 0;

    explicit Chain(int p_rate)
    {
        const QString name = QStringLiteral("Bench Mic");
        const QAudioDeviceInfo info = FakeAudioDevices::add({name, {44100, 48000, 96000}, {16, 24}});
        endpoints.addEndpoint({QStringLiteral("{bench}.{mic}"), name, std::nullopt, 0.0, 1.0});
        AdvancedAudioDeviceInfo device(info);
        device.setSensitivity(-38.5, true);
        QAudioFormat format = device.preferredFormat();
        format.setSampleRate(p_rate);
        format.setChannelCount(1);
        if (!input.setDevice(device, format))
            qFatal("the bench device refuses its format");
        module.setInput(&input);
        module.setBlockSeconds(1.0);
    }

    void process(const QVector<double>& p_block)
    {
        positionMs += 1000;
        module.process(p_block, positionMs, QDateTime::currentDateTime());
    }
};

void module(benchmark::State& p_state)
{
    const int rate = int(p_state.range(0));
    Chain chain(rate);
    const QVector<double> block = noise(rate);
    for (auto _ : p_state)
        chain.process(block);
}

void moduleSilenceAfterSound(benchmark::State& p_state)
{
    const int rate = int(p_state.range(0));
    Chain chain(rate);
    const QVector<double> sound = noise(rate);
    const QVector<double> silence(rate, 0.0);
    chain.process(sound);
    chain.process(sound);
    for (int second = 0; second < 10; ++second)
        chain.process(silence);
    for (auto _ : p_state)
        chain.process(silence);
}

} // namespace

BENCHMARK(module)->Arg(48000)->Arg(96000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(moduleSilenceAfterSound)
    ->Arg(48000)
    ->Arg(96000)
    ->Iterations(240)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

int main(int argc, char** argv)
{
    TestEnvironment environment;
    FakeAudioDevices::useOnlyFakeDevices();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
