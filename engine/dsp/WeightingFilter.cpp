#include "WeightingFilter.h"

#include <cstring>

namespace SignalProcessingToolbox {

namespace {

struct SectionCoefficients
{
    double b0, b1, b2, a1, a2; // a0 is 1
};

struct WeightingTable
{
    int sampleRate;
    int weighting;
    int sectionCount;
    SectionCoefficients sections[3];
};

// Every stored level depends on these values: they are used exactly as written, including the
// six-digit 48000 Hz C-weighting table beside the full-precision A-weighting one. Each (1, -2, 1)
// section puts a double zero at DC.
const WeightingTable weightingTables[] = {
    {44100,
     weightingFilter::AWeighting,
     3,
     {{0.2557411, 0.5114823, 0.2557411, -0.1405361, 0.0049376},
      {1, -2, 1, -1.8849012, 0.8864215},
      {1, -2, 1, -1.9941389, 0.9941475}}},
    {48000,
     weightingFilter::AWeighting,
     3,
     {{0.2343017922995135, 0.468603584599027, 0.2343017922995135, -0.2245584580597792, 0.0126066252715464},
      {1, -2, 1, -1.89387049472307, 0.8951597690946614},
      {1, -2, 1, -1.994614455993022, 0.9946217070140845}}},
    {96000,
     weightingFilter::AWeighting,
     3,
     {{0.099519, 0.199038, 0.099519, -0.859073, 0.184502},
      {1, -2, 1, -1.945825, 0.946156},
      {1, -2, 1, -1.997305, 0.997307}}},
    {44100,
     weightingFilter::CWeighting,
     2,
     {{0.2170086, 0.4340171, 0.2170086, -0.1405361, 0.0049376}, {1, -2, 1, -1.9941389, 0.9941475}}},
    {48000,
     weightingFilter::CWeighting,
     2,
     {{0.197887, 0.395774, 0.197887, -0.224558, 0.012607}, {1, -2, 1, -1.994614, 0.994622}}},
    {96000,
     weightingFilter::CWeighting,
     2,
     {{0.081829, 0.163657, 0.081829, -0.859073, 0.184502}, {1, -2, 1, -1.997305, 0.997307}}},
};

// A cascade copied into fixed storage for the pair run; the state lives here during the run.
struct LocalCascade
{
    static constexpr int capacity = 4;
    int count = 0;
    BiquadSection sections[capacity];
};

bool load(const QList<BiquadSection>& p_sections, LocalCascade& p_local)
{
    if (p_sections.size() > LocalCascade::capacity)
        return false;
    p_local.count = p_sections.size();
    for (int i = 0; i < p_local.count; ++i)
        p_local.sections[i] = p_sections[i];
    return true;
}

void store(const LocalCascade& p_local, QList<BiquadSection>& p_sections)
{
    for (int i = 0; i < p_local.count; ++i)
        p_sections[i] = p_local.sections[i];
}

// One sample through a cascade: the same operations, in the same order, as process.
inline double filterSample(LocalCascade& p_cascade, double p_x)
{
    double x = p_x;
    for (int i = 0; i < p_cascade.count; ++i) {
        BiquadSection& s = p_cascade.sections[i];
        const double y = s.a0 * (s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2) - s.a1 * s.y1 - s.a2 * s.y2;
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        x = y;
    }
    return x;
}

} // namespace

void weightingFilter::clear()
{
    m_sections.clear();
}

void weightingFilter::addSection(double p_b0, double p_b1, double p_b2, double p_a0, double p_a1, double p_a2)
{
    BiquadSection section;
    section.a0 = p_a0;
    section.a1 = p_a1;
    section.a2 = p_a2;
    section.b0 = p_b0;
    section.b1 = p_b1;
    section.b2 = p_b2;
    m_sections.append(section);
}

void weightingFilter::setup(int p_sampleRate, int p_weighting)
{
    clear();
    for (const WeightingTable& table : weightingTables) {
        if (table.sampleRate != p_sampleRate || table.weighting != p_weighting)
            continue;
        for (int i = 0; i < table.sectionCount; ++i) {
            const SectionCoefficients& c = table.sections[i];
            addSection(c.b0, c.b1, c.b2, 1.0, c.a1, c.a2);
        }
        return;
    }
}

QVector<double> weightingFilter::process(QVector<double> p_samples, int p_count)
{
    const int n = (p_count < 2 || p_count > p_samples.size()) ? p_samples.size() : p_count;
    p_samples.resize(n);
    if (m_sections.isEmpty() || n == 0)
        return p_samples;

    runSections(p_samples.data(), n);
    return p_samples;
}

void weightingFilter::runSections(double* p_samples, int p_count)
{
    // Section by section over the block: each section's recurrence sees the same inputs in the
    // same order as when every sample is passed through the whole cascade before the next one, so
    // the bits are the same, and the state stays in registers.
    double* samples = p_samples;
    const int n = p_count;
    for (BiquadSection& s : m_sections) {
        double x1 = s.x1;
        double x2 = s.x2;
        double y1 = s.y1;
        double y2 = s.y2;
        for (int i = 0; i < n; ++i) {
            const double x = samples[i];
            const double y = s.a0 * (s.b0 * x + s.b1 * x1 + s.b2 * x2) - s.a1 * y1 - s.a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            samples[i] = y;
        }
        s.x1 = x1;
        s.x2 = x2;
        s.y1 = y1;
        s.y2 = y2;
    }
}

void weightingFilter::processPair(weightingFilter& p_first, weightingFilter& p_second, const double* p_input,
                                  int p_count, double* p_firstOutput, double* p_secondOutput)
{
    if (p_count <= 0)
        return;
    LocalCascade first;
    LocalCascade second;
    if (!load(p_first.m_sections, first) || !load(p_second.m_sections, second)) {
        // Longer cascades than any table: one after the other.
        std::memcpy(p_firstOutput, p_input, sizeof(double) * size_t(p_count));
        p_first.runSections(p_firstOutput, p_count);
        std::memcpy(p_secondOutput, p_input, sizeof(double) * size_t(p_count));
        p_second.runSections(p_secondOutput, p_count);
        return;
    }
    for (int n = 0; n < p_count; ++n) {
        const double x = p_input[n];
        p_firstOutput[n] = filterSample(first, x);
        p_secondOutput[n] = filterSample(second, x);
    }
    store(first, p_first.m_sections);
    store(second, p_second.m_sections);
}

} // namespace SignalProcessingToolbox
