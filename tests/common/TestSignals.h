#pragma once

#include <QVector>

#include <algorithm>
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

// Noise whose power falls by 3 dB per octave, as the background of a room or music does (white
// noise of noise(p_count, p_seed) through Paul Kellet's three-pole filter), scaled so that its
// root mean square is p_rms.
inline QVector<double> pinkNoise(int p_count, double p_rms, quint32 p_seed = 2024)
{
    QVector<double> samples = noise(p_count, p_seed, 1.0);
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    double sumOfSquares = 0.0;
    for (double& sample : samples) {
        const double white = sample;
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        sample = b0 + b1 + b2 + white * 0.1848;
        sumOfSquares += sample * sample;
    }
    const double scale = p_count > 0 && sumOfSquares > 0.0 ? p_rms / std::sqrt(sumOfSquares / p_count) : 0.0;
    for (double& sample : samples)
        sample *= scale;
    return samples;
}

// The samples as a 16-bit capture delivers them: rounded to steps of 2^-15, clipped to [-1, 1).
inline QVector<double> quantised16(QVector<double> p_samples)
{
    for (double& sample : p_samples)
        sample = std::max(-32768.0, std::min(32767.0, std::round(sample * 32768.0))) / 32768.0;
    return p_samples;
}

} // namespace TestSignals
