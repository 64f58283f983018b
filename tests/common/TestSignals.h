#pragma once

#include <QVector>
#include <cmath>

// Reproducible test signals, shared by the tests and the benchmarks.
namespace TestSignals {

// Uniform noise in [-p_amplitude, p_amplitude), the same samples for the same seed.
inline QVector<double> noise(int p_count, quint32 p_seed = 2024, double p_amplitude = 0.5)
{
    QVector<double> samples(p_count);
    quint32 state = p_seed;
    for (double& sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample = (double(state) / 4294967296.0 - 0.5) * 2.0 * p_amplitude;
    }
    return samples;
}

// p_amplitude * sin(2 pi f n / rate) for n = p_firstSample ... p_firstSample + p_count - 1, so that
// consecutive calls continue one sine.
inline QVector<double> sine(double p_frequency, double p_amplitude, int p_sampleRate, int p_count,
                            int p_firstSample = 0)
{
    constexpr double pi = 3.141592653589793;
    QVector<double> samples(p_count);
    for (int i = 0; i < p_count; ++i)
        samples[i] = p_amplitude * std::sin(2.0 * pi * p_frequency * (p_firstSample + i) / p_sampleRate);
    return samples;
}

} // namespace TestSignals
