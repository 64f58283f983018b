#include "ButterworthBandPass.h"

#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

namespace SignalProcessingToolbox {

namespace {

using Complex = std::complex<double>;

constexpr double pi = 3.141592653589793;

// An analogue zero at infinity; its conjugate has imaginary part -0.
const Complex infinity(std::numeric_limits<double>::infinity(), 0.0);

bool isInfinity(const Complex& p_value)
{
    return p_value.real() == std::numeric_limits<double>::infinity() && p_value.imag() == 0.0;
}

// Maps a value of the analogue low-pass prototype (cut-off 1 rad/s) to the two digital values of
// the band-pass between the digital edges w1 and w2 (radians per sample): the bilinear transform
// followed by the low-pass to band-pass substitution.
class BandPassTransform
{
public:
    BandPassTransform(double p_w1, double p_w2)
    {
        const double a = std::cos((p_w1 + p_w2) / 2.0) / std::cos((p_w2 - p_w1) / 2.0);
        m_b = 1.0 / std::tan((p_w2 - p_w1) / 2.0);
        m_a2 = a * a;
        m_b2 = m_b * m_b;
        m_ab2 = 2.0 * a * m_b;
    }

    std::pair<Complex, Complex> operator()(const Complex& p_c) const
    {
        if (isInfinity(p_c))
            return {Complex(-1.0, 0.0), Complex(1.0, 0.0)};
        const Complex c = (1.0 + p_c) / (1.0 - p_c);
        const double k = m_b2 * (m_a2 - 1.0);
        const Complex v = std::sqrt(4.0 * (k + 1.0) * (c * c) + 8.0 * (k - 1.0) * c + 4.0 * (k + 1.0));
        const Complex u = -v + m_ab2 * c + m_ab2;
        const Complex w = v + m_ab2 * c + m_ab2;
        const Complex d = 2.0 * (m_b - 1.0) * c + 2.0 * (1.0 + m_b);
        return {u / d, w / d};
    }

private:
    double m_b;
    double m_a2;
    double m_b2;
    double m_ab2;
};

// Denominator (or numerator) coefficients 1, c1, c2 of the quadratic with the roots r1 and r2.
std::pair<double, double> quadratic(const Complex& p_r1, const Complex& p_r2)
{
    if (p_r1.imag() != 0.0)
        return {-2.0 * p_r1.real(), p_r1.real() * p_r1.real() + p_r1.imag() * p_r1.imag()};
    return {-(p_r1.real() + p_r2.real()), p_r1.real() * p_r2.real()};
}

} // namespace

poleZeroLayout::poleZeroLayout(int p_capacity) : m_capacity(p_capacity < maxPoles ? p_capacity : maxPoles) {}

void poleZeroLayout::clear()
{
    m_poleCount = 0;
}

bool poleZeroLayout::add(const PoleZeroPair& p_pair, int p_poles)
{
    if (m_poleCount + p_poles > m_capacity)
        return false;
    m_pairs[pairCount()] = p_pair;
    m_poleCount += p_poles;
    return true;
}

void poleZeroLayout::setNormal(double p_frequency, double p_gain)
{
    m_normalFrequency = p_frequency;
    m_normalGain = p_gain;
}

butterworthBandPass::butterworthBandPass() = default;

bool butterworthBandPass::design(int p_order, double p_sampleRate, double p_centreFrequency, double p_width)
{
    if (p_order < 1 || p_order > maxOrder)
        return false;
    designPrototype(p_order);
    transformToBandPass(p_sampleRate, p_centreFrequency, p_width);
    layOutStages();
    normaliseGain();
    return true;
}

// Normalised Butterworth low-pass of order N: poles on the left half of the unit circle, all
// zeros at infinity. Kept while the order stays the same.
void butterworthBandPass::designPrototype(int p_order)
{
    if (p_order == m_prototypeOrder)
        return;
    m_prototypeOrder = p_order;
    m_prototypeLayout.clear();
    for (int k = 0; k < p_order / 2; ++k) {
        const double theta = pi / 2.0 + (2 * k + 1) * pi / (2.0 * p_order);
        const Complex pole(std::cos(theta), std::sin(theta));
        m_prototypeLayout.add({pole, Complex(pole.real(), -pole.imag()), infinity, std::conj(infinity)}, 2);
    }
    if (p_order % 2 != 0)
        m_prototypeLayout.add({Complex(-1.0, 0.0), Complex(0.0, 0.0), infinity, Complex(0.0, 0.0)}, 1);
    m_prototypeLayout.setNormal(0.0, 1.0);
}

void butterworthBandPass::transformToBandPass(double p_sampleRate, double p_centreFrequency, double p_width)
{
    const double centre = p_centreFrequency / p_sampleRate;
    const double width = p_width / p_sampleRate;

    m_digitalLayout.clear();
    const double ww = 2.0 * pi * width;
    double w1 = 2.0 * pi * centre - ww / 2.0;
    double w2 = w1 + ww;
    // Edges outside (0, pi) have no image on the unit circle: pull them just inside.
    if (w1 < 1e-8)
        w1 = 1e-8;
    if (w2 > pi - 1e-8)
        w2 = pi - 1e-8;

    const BandPassTransform transform(w1, w2);
    const int pairs = m_prototypeLayout.poleCount() / 2;
    for (int i = 0; i < pairs; ++i) {
        const PoleZeroPair& analogue = m_prototypeLayout.pair(i);
        const std::pair<Complex, Complex> p = transform(analogue.pole1);
        const std::pair<Complex, Complex> z = transform(analogue.zero1);
        m_digitalLayout.add({p.first, std::conj(p.first), z.first, std::conj(z.first)}, 2);
        m_digitalLayout.add({p.second, std::conj(p.second), z.second, std::conj(z.second)}, 2);
    }
    if (m_prototypeLayout.poleCount() % 2 != 0) {
        const PoleZeroPair& analogue = m_prototypeLayout.pair(pairs);
        const std::pair<Complex, Complex> p = transform(analogue.pole1);
        const std::pair<Complex, Complex> z = transform(analogue.zero1);
        m_digitalLayout.add({p.first, p.second, z.first, z.second}, 2);
    }

    const double wp = m_prototypeLayout.normalFrequency();
    const double normal = 2.0 * std::atan(std::sqrt(std::tan((wp + w2) / 2.0) * std::tan((wp + w1) / 2.0)));
    m_digitalLayout.setNormal(normal, m_prototypeLayout.normalGain());
}

// One stage per pair of the digital layout, in layout order. For the band-pass the zeros come
// out as (-1, -1) and (+1, +1), so the numerators alternate (1, 2, 1) and (1, -2, 1).
void butterworthBandPass::layOutStages()
{
    m_stageCount = (m_digitalLayout.poleCount() + 1) / 2;
    for (int i = 0; i < stageCapacity; ++i) {
        BiquadStage& stage = m_stages[i];
        stage = BiquadStage();
        if (i >= m_stageCount)
            continue;
        const PoleZeroPair& pair = m_digitalLayout.pair(i);
        if (pair.isSinglePole()) {
            stage.a1 = -pair.pole1.real();
            stage.a2 = 0.0;
            stage.b0 = -pair.zero1.real();
            stage.b1 = 1.0;
            stage.b2 = 0.0;
        } else {
            std::tie(stage.a1, stage.a2) = quadratic(pair.pole1, pair.pole2);
            stage.b0 = 1.0;
            std::tie(stage.b1, stage.b2) = quadratic(pair.zero1, pair.zero2);
        }
    }
}

// Scales the first stage's numerator so that the cascade's gain at the normal frequency is the
// normal gain.
void butterworthBandPass::normaliseGain()
{
    const double w = m_digitalLayout.normalFrequency();
    const Complex e1 = std::polar(1.0, -w);
    const Complex e2 = std::polar(1.0, -2.0 * w);
    Complex numerator(1.0, 0.0);
    Complex denominator(1.0, 0.0);
    for (int i = 0; i < m_stageCount; ++i) {
        const BiquadStage& s = m_stages[i];
        numerator *= s.b0 / s.a0 + (s.b1 / s.a0) * e1 + (s.b2 / s.a0) * e2;
        denominator *= 1.0 + (s.a1 / s.a0) * e1 + (s.a2 / s.a0) * e2;
    }
    const double scale = m_digitalLayout.normalGain() / std::abs(numerator / denominator);
    BiquadStage& first = m_stages[0];
    first.b0 *= scale;
    first.b1 *= scale;
    first.b2 *= scale;
}

void butterworthBandPass::process(int p_count, double* p_samples)
{
    if (m_stageCount == 0)
        return;
    const BiquadStage* stages = m_stages.data();
    StageState* states = m_states.data();
    double guard = m_denormalGuard;
    for (int i = 0; i < p_count; ++i) {
        guard = -guard;
        const BiquadStage& s0 = stages[0];
        StageState& m0 = states[0];
        const double w0 = p_samples[i] - s0.a1 * m0.m1 - s0.a2 * m0.m2 + guard;
        double y = s0.b0 * w0 + s0.b1 * m0.m1 + s0.b2 * m0.m2;
        m0.m2 = m0.m1;
        m0.m1 = w0;
        for (int k = 1; k < m_stageCount; ++k) {
            const BiquadStage& s = stages[k];
            StageState& m = states[k];
            const double w = y - s.a1 * m.m1 - s.a2 * m.m2;
            y = s.b0 * w + s.b1 * m.m1 + s.b2 * m.m2;
            m.m2 = m.m1;
            m.m1 = w;
        }
        p_samples[i] = y;
    }
    m_denormalGuard = guard;
}

} // namespace SignalProcessingToolbox
