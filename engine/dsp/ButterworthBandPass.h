#pragma once

#include <array>
#include <complex>

namespace SignalProcessingToolbox {

// Two poles and two zeros of a layout. A pair whose pole2 and zero2 are both exactly 0 holds a
// single real pole with its zero.
struct PoleZeroPair
{
    std::complex<double> pole1;
    std::complex<double> pole2;
    std::complex<double> zero1;
    std::complex<double> zero2;

    bool isSinglePole() const { return pole2 == 0.0 && zero2 == 0.0; }
};

// Poles and zeros of a filter, kept in pairs in a fixed array, with the frequency (radians per
// sample) at which the filter's gain is fixed and that gain.
class poleZeroLayout
{
public:
    static constexpr int maxPoles = 32;

    explicit poleZeroLayout(int p_capacity);

    // Removes every pair.
    void clear();
    // Appends a pair holding p_poles poles (2, or 1 for a single pole); refused (false) when the
    // layout would exceed its capacity.
    bool add(const PoleZeroPair& p_pair, int p_poles);
    void setNormal(double p_frequency, double p_gain);

    int poleCount() const { return m_poleCount; }
    int capacity() const { return m_capacity; }
    // Pairs in use: the pole count / 2, rounded up.
    int pairCount() const { return (m_poleCount + 1) / 2; }
    const PoleZeroPair& pair(int p_index) const { return m_pairs[p_index]; }
    double normalFrequency() const { return m_normalFrequency; }
    double normalGain() const { return m_normalGain; }

private:
    int m_poleCount = 0;
    int m_capacity;
    std::array<PoleZeroPair, maxPoles / 2> m_pairs{};
    double m_normalFrequency = 0.0;
    double m_normalGain = 1.0;
};

// One second-order stage: (b0 + b1*z^-1 + b2*z^-2) / (a0 + a1*z^-1 + a2*z^-2), a0 being 1.
struct BiquadStage
{
    double a0 = 1.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double b0 = 1.0;
};

// Digital Butterworth band-pass filter, designed at run time from the analogue prototype through
// the bilinear band-pass transform and run as a cascade of second-order stages in Direct Form II.
// The state runs on from call to call, so successive blocks are filtered as one continuous signal.
// Coefficients and state live in fixed arrays: running the filter allocates nothing.
// Used on one worker thread only.
class butterworthBandPass
{
public:
    static constexpr int maxOrder = 16;
    static constexpr int stageCapacity = maxOrder;

    // Direct Form II memory of one stage.
    struct StageState
    {
        double m1 = 0.0;
        double m2 = 0.0;
    };

    butterworthBandPass();

    // Designs the filter of the given order (1 to 16) for the band centre +- width / 2 (Hz) at
    // the sample rate (Hz); the band edges are its -3.01 dB points, and the gain is 1 at the
    // geometric centre of the warped edges. An edge outside (0, Nyquist) is pulled just inside it,
    // which turns the band-pass into a high- or low-pass. Returns false and changes nothing for an
    // order outside 1 to 16. The running state is kept.
    bool design(int p_order, double p_sampleRate, double p_centreFrequency, double p_width);
    // Filters p_count samples in place. Does nothing before a design. This is the plain
    // sample-by-sample run; InterleavedBandFilters runs several filters side by side with the
    // very same arithmetic.
    void process(int p_count, double* p_samples);

    int stageCount() const { return m_stageCount; }
    const BiquadStage& stage(int p_index) const { return m_stages[p_index]; }
    const poleZeroLayout& digitalLayout() const { return m_digitalLayout; }
    const poleZeroLayout& prototypeLayout() const { return m_prototypeLayout; }

    // The running state: each stage's memory and the guard value of the last sample. A runner that
    // filters several bands side by side takes it over for a block and hands it back, so that the
    // filter continues the same signal whichever way it is run.
    const StageState& stageState(int p_index) const { return m_states[p_index]; }
    void setStageState(int p_index, const StageState& p_state) { m_states[p_index] = p_state; }
    double denormalGuard() const { return m_denormalGuard; }
    void setDenormalGuard(double p_guard) { m_denormalGuard = p_guard; }

private:
    void designPrototype(int p_order);
    void transformToBandPass(double p_sampleRate, double p_centreFrequency, double p_width);
    void layOutStages();
    void normaliseGain();

    int m_stageCount = 0;
    std::array<BiquadStage, stageCapacity> m_stages{};
    poleZeroLayout m_digitalLayout{2 * maxOrder};
    poleZeroLayout m_prototypeLayout{maxOrder};
    int m_prototypeOrder = -1;
    // Added to the first stage with its sign flipped at every sample, so that its recursion never
    // decays into subnormal numbers (which are very slow) when the input falls silent. The first
    // stage's zeros at the Nyquist frequency take the term out of its output, so the later stages
    // can still decay into them (SubnormalFlush.h).
    double m_denormalGuard = 1e-8;
    std::array<StageState, stageCapacity> m_states{};
};

} // namespace SignalProcessingToolbox
