#include "InterleavedBandFilters.h"

#include <algorithm>
#include <atomic>
#include <cstring>

// The interleaved paths use GCC vector extensions and run-time target selection, available with
// GCC and Clang on x86-64. Every other build has the plain path only.
#if defined(__GNUC__) && defined(__x86_64__)
#define VELMIRA_INTERLEAVED_PATHS 1
#endif

namespace SignalProcessingToolbox {

namespace {

// Lanes are grouped in vectors, and up to this many vectors run in one pass over the block: enough
// independent work to hide the feedback latency of a stage, few enough to stay in registers.
constexpr int maxVectorsPerPass = 8;
// Coefficients of a stage in the lane layout, in this order.
enum Coefficient
{
    A1,
    A2,
    B0,
    B1,
    B2,
    CoefficientCount
};

struct alignas(64) AlignedBlock
{
    double values[8];
};

// One pass: NV vectors of W lanes, every lane one band filter. Arrays are lane-interleaved: the W
// values of one vector lie side by side.
struct Pass
{
    int vectors;
    int stages;
    const double* coefficients; // [stage][vector][Coefficient][W]
    double* states;             // [stage][vector][m1, m2][W]
    const double* guards;       // [sample index even, odd][vector][W]
    double* sums;               // [vector][W]
    const int* pairSources;     // [vector][W / 2]: source of each pair of lanes
    double* const* outputs;     // [vector * W + lane]: null where nothing is written
    bool writeOutputs;
};

std::atomic<int> g_path{-1};

#ifdef VELMIRA_INTERLEAVED_PATHS

typedef double Vec2 __attribute__((vector_size(16), may_alias));
typedef double Vec4 __attribute__((vector_size(32), may_alias));

// The input vector of sample n: each pair of lanes takes the sample of its own source.
template <typename V, int W>
__attribute__((always_inline)) inline void loadInput(V& p_x, const double* const* p_pairSources, int p_n)
{
    const double s0 = p_pairSources[0][p_n];
    if constexpr (W == 2) {
        p_x = V{s0, s0};
    } else if constexpr (W == 4) {
        const double s1 = p_pairSources[1][p_n];
        p_x = V{s0, s0, s1, s1};
    } else {
        static_assert(W == 8, "vectors of 2, 4 or 8 lanes");
        const double s1 = p_pairSources[1][p_n];
        const double s2 = p_pairSources[2][p_n];
        const double s3 = p_pairSources[3][p_n];
        p_x = V{s0, s0, s1, s1, s2, s2, s3, s3};
    }
}

// One pass over the block. Per sample, stage by stage, every vector: the operations and their
// order are those of butterworthBandPass::process, lane by lane. Inlined into the entry points
// below, so that the vector type compiles to the instructions of their target.
//
// A stage's memory (m1, m2) is kept as the stage's last two values of w in two slots used in turn:
// sample n finds w(n - 1) in slot 1 - n % 2 and w(n - 2) in slot n % 2, and overwrites the latter.
template <typename V, int W, int NV>
__attribute__((always_inline)) inline void runPass(const Pass& p_pass, const double* const p_sources[],
                                                   int p_count)
{
    const V* const coefficients = reinterpret_cast<const V*>(p_pass.coefficients);
    V* const states = reinterpret_cast<V*>(p_pass.states);
    V* const sums = reinterpret_cast<V*>(p_pass.sums);
    const int stages = p_pass.stages;
    const double* pairSources[NV][W / 2];
    for (int v = 0; v < NV; ++v) {
        for (int pair = 0; pair < W / 2; ++pair)
            pairSources[v][pair] = p_sources[p_pass.pairSources[v * (W / 2) + pair]];
    }

    for (int n = 0; n < p_count; ++n) {
        const int older = n & 1;
        const int newer = older ^ 1;
        V x[NV];
#pragma GCC unroll 8
        for (int v = 0; v < NV; ++v)
            loadInput<V, W>(x[v], pairSources[v], n);

        // First stage: general numerator and the alternating guard term.
        const V* guard = reinterpret_cast<const V*>(p_pass.guards) + older * NV;
#pragma GCC unroll 8
        for (int v = 0; v < NV; ++v) {
            const V* c = coefficients + v * CoefficientCount;
            V* m = states + v * 2;
            const V m1 = m[newer];
            const V m2 = m[older];
            const V w = x[v] - c[A1] * m1 - c[A2] * m2 + guard[v];
            x[v] = c[B0] * w + c[B1] * m1 + c[B2] * m2;
            m[older] = w;
        }
        // Further stages: numerators (1, b1, 1), so b0 * w + b1 * m1 + b2 * m2 is
        // (w + b1 * m1) + m2, bit for bit.
        for (int k = 1; k < stages; ++k) {
            const V* ck = coefficients + k * NV * CoefficientCount;
            V* mk = states + k * NV * 2;
#pragma GCC unroll 8
            for (int v = 0; v < NV; ++v) {
                const V* c = ck + v * CoefficientCount;
                V* m = mk + v * 2;
                const V m1 = m[newer];
                const V m2 = m[older];
                const V w = x[v] - c[A1] * m1 - c[A2] * m2;
                x[v] = (w + c[B1] * m1) + m2;
                m[older] = w;
            }
        }

        if (sums) {
#pragma GCC unroll 8
            for (int v = 0; v < NV; ++v)
                sums[v] += x[v] * x[v];
        }
        if (p_pass.writeOutputs) {
#pragma GCC unroll 8
            for (int v = 0; v < NV; ++v) {
                for (int lane = 0; lane < W; ++lane) {
                    if (double* output = p_pass.outputs[v * W + lane])
                        output[n] = x[v][lane];
                }
            }
        }
    }
}

template <typename V, int W>
__attribute__((always_inline)) inline void runPassOfAnySize(const Pass& p_pass,
                                                            const double* const p_sources[], int p_count)
{
    switch (p_pass.vectors) {
    case 1:
        return runPass<V, W, 1>(p_pass, p_sources, p_count);
    case 2:
        return runPass<V, W, 2>(p_pass, p_sources, p_count);
    case 3:
        return runPass<V, W, 3>(p_pass, p_sources, p_count);
    case 4:
        return runPass<V, W, 4>(p_pass, p_sources, p_count);
    case 5:
        return runPass<V, W, 5>(p_pass, p_sources, p_count);
    case 6:
        return runPass<V, W, 6>(p_pass, p_sources, p_count);
    case 7:
        return runPass<V, W, 7>(p_pass, p_sources, p_count);
    case 8:
        return runPass<V, W, 8>(p_pass, p_sources, p_count);
    default:
        return;
    }
}

static_assert(maxVectorsPerPass == 8, "runPassOfAnySize handles passes of 1 to 8 vectors");

void runPassSse2(const Pass& p_pass, const double* const p_sources[], int p_count)
{
    runPassOfAnySize<Vec2, 2>(p_pass, p_sources, p_count);
}

__attribute__((target("avx2"))) void runPassAvx2(const Pass& p_pass, const double* const p_sources[],
                                                 int p_count)
{
    runPassOfAnySize<Vec4, 4>(p_pass, p_sources, p_count);
}

int laneCount(InterleavedBandFilters::Path p_path)
{
    return p_path == InterleavedBandFilters::Path::Avx2 ? 4 : 2;
}

#endif // VELMIRA_INTERLEAVED_PATHS

} // namespace

struct InterleavedBandFilters::Workspace
{
    struct Lane
    {
        int entry;  // index of the filter, -1 for a padding lane
        int copyOf; // filter whose coefficients and state the lane runs (itself, or a neighbour for padding)
        int source;
    };

    std::vector<Lane> lanes;
    std::vector<AlignedBlock> storage;
    std::vector<double*> laneOutputs;
    std::vector<int> pairSources;
};

bool InterleavedBandFilters::isSupported(Path p_path)
{
    switch (p_path) {
    case Path::Plain:
        return true;
#ifdef VELMIRA_INTERLEAVED_PATHS
    case Path::Sse2:
        return true;
    case Path::Avx2:
        return __builtin_cpu_supports("avx2");
#else
    case Path::Sse2:
    case Path::Avx2:
        return false;
#endif
    }
    return false;
}

InterleavedBandFilters::Path InterleavedBandFilters::fastestPath()
{
    for (Path candidate : {Path::Avx2, Path::Sse2}) {
        if (isSupported(candidate))
            return candidate;
    }
    return Path::Plain;
}

bool InterleavedBandFilters::setPath(Path p_path)
{
    if (!isSupported(p_path))
        return false;
    g_path.store(int(p_path));
    return true;
}

InterleavedBandFilters::Path InterleavedBandFilters::path()
{
    int current = g_path.load();
    if (current < 0) {
        current = int(fastestPath());
        g_path.store(current);
    }
    return Path(current);
}

const char* InterleavedBandFilters::pathName(Path p_path)
{
    switch (p_path) {
    case Path::Plain:
        return "plain";
    case Path::Sse2:
        return "sse2";
    case Path::Avx2:
        return "avx2";
    }
    return "";
}

InterleavedBandFilters::InterleavedBandFilters() : m_workspace(std::make_unique<Workspace>()) {}

InterleavedBandFilters::~InterleavedBandFilters() = default;

void InterleavedBandFilters::clear()
{
    m_filters.clear();
}

bool InterleavedBandFilters::add(butterworthBandPass* p_filter, int p_source)
{
    if (!p_filter || p_source < 0 || p_source >= maxSources)
        return false;
    m_filters.push_back({p_filter, p_source});
    return true;
}

void InterleavedBandFilters::run(const double* const p_sources[], int p_count, double* const p_outputs[],
                                 double p_sumsOfSquares[])
{
    if (p_sumsOfSquares) {
        for (int i = 0; i < filterCount(); ++i)
            p_sumsOfSquares[i] = 0.0;
    }
    if (p_count <= 0 || m_filters.empty())
        return;
    const Path current = path();
    if (current == Path::Plain || !canInterleave())
        runPlain(p_sources, p_count, p_outputs, p_sumsOfSquares);
    else
        runInterleaved(current, p_sources, p_count, p_outputs, p_sumsOfSquares);
}

// The lanes run the same number of stages, and every stage after the first has the numerator
// (1, b1, 1) of the band-pass design; anything else takes the plain path.
bool InterleavedBandFilters::canInterleave() const
{
    const int stages = m_filters.front().filter->stageCount();
    if (stages < 1)
        return false;
    for (const Entry& entry : m_filters) {
        const butterworthBandPass& filter = *entry.filter;
        if (filter.stageCount() != stages)
            return false;
        for (int k = 1; k < stages; ++k) {
            if (filter.stage(k).b0 != 1.0 || filter.stage(k).b2 != 1.0)
                return false;
        }
    }
    return true;
}

void InterleavedBandFilters::runPlain(const double* const p_sources[], int p_count, double* const p_outputs[],
                                      double p_sumsOfSquares[])
{
    for (int i = 0; i < filterCount(); ++i) {
        const double* source = p_sources[m_filters[size_t(i)].source];
        double* signal = p_outputs ? p_outputs[i] : nullptr;
        if (!signal) {
            if (!p_sumsOfSquares)
                continue;
            m_scratch.resize(size_t(p_count));
            signal = m_scratch.data();
        }
        std::memmove(signal, source, sizeof(double) * size_t(p_count));
        m_filters[size_t(i)].filter->process(p_count, signal);
        if (p_sumsOfSquares) {
            double sum = 0.0;
            for (int n = 0; n < p_count; ++n)
                sum += signal[n] * signal[n];
            p_sumsOfSquares[i] = sum;
        }
    }
}

void InterleavedBandFilters::runInterleaved(Path p_path, const double* const p_sources[], int p_count,
                                            double* const p_outputs[], double p_sumsOfSquares[])
{
#ifdef VELMIRA_INTERLEAVED_PATHS
    using Lane = Workspace::Lane;
    Workspace& ws = *m_workspace;
    const int width = laneCount(p_path);
    const int stages = m_filters.front().filter->stageCount();

    // Lanes grouped by source, each group padded to whole pairs of lanes (a vector reads its input
    // by pairs), the whole padded to whole vectors. A padding lane runs a copy of its neighbour,
    // and its results are dropped.
    ws.lanes.clear();
    for (int source = 0; source < maxSources; ++source) {
        const size_t first = ws.lanes.size();
        for (int i = 0; i < filterCount(); ++i) {
            if (m_filters[size_t(i)].source == source)
                ws.lanes.push_back({i, i, source});
        }
        if ((ws.lanes.size() - first) % 2 != 0)
            ws.lanes.push_back({-1, ws.lanes.back().copyOf, source});
    }
    while (ws.lanes.size() % size_t(width) != 0)
        ws.lanes.push_back({-1, ws.lanes.back().copyOf, ws.lanes.back().source});

    const int vectors = int(ws.lanes.size()) / width;
    const size_t perVector = size_t(width) * size_t(stages * (CoefficientCount + 2) + 3);
    const size_t doubles = perVector * size_t(vectors);
    ws.storage.resize((doubles + 7) / 8);
    ws.laneOutputs.resize(ws.lanes.size());
    ws.pairSources.resize(ws.lanes.size() / 2);

    for (int firstVector = 0; firstVector < vectors; firstVector += maxVectorsPerPass) {
        const int nv = std::min(maxVectorsPerPass, vectors - firstVector);
        double* base = ws.storage.data()->values + perVector * size_t(firstVector);
        double* coefficients = base;
        double* states = coefficients + size_t(stages * nv * CoefficientCount * width);
        double* guards = states + size_t(stages * nv * 2 * width);
        double* sums = guards + size_t(2 * nv * width);
        const Lane* lanes = ws.lanes.data() + firstVector * width;

        // Gather coefficients and states into the lane layout.
        for (int v = 0; v < nv; ++v) {
            for (int lane = 0; lane < width; ++lane) {
                const Lane& l = lanes[v * width + lane];
                const butterworthBandPass& filter = *m_filters[size_t(l.copyOf)].filter;
                const int at = v * width + lane;
                for (int k = 0; k < stages; ++k) {
                    const BiquadStage& s = filter.stage(k);
                    double* c = coefficients + ((k * nv + v) * CoefficientCount) * width + lane;
                    c[A1 * width] = s.a1;
                    c[A2 * width] = s.a2;
                    c[B0 * width] = s.b0;
                    c[B1 * width] = s.b1;
                    c[B2 * width] = s.b2;
                    // Before sample 0: w(-1) = m1 in slot 1, w(-2) = m2 in slot 0.
                    double* m = states + ((k * nv + v) * 2) * width + lane;
                    m[width] = filter.stageState(k).m1;
                    m[0] = filter.stageState(k).m2;
                }
                // The guard flips before every sample: samples with an even index within this call
                // use the opposite of the stored value, odd ones the stored value.
                guards[at] = -filter.denormalGuard();
                guards[nv * width + at] = filter.denormalGuard();
                sums[at] = 0.0;
                ws.laneOutputs[size_t(firstVector * width + at)] =
                    (p_outputs && l.entry >= 0) ? p_outputs[l.entry] : nullptr;
            }
            int* pairs = ws.pairSources.data() + (firstVector + v) * (width / 2);
            for (int pair = 0; pair < width / 2; ++pair)
                pairs[pair] = lanes[v * width + 2 * pair].source;
        }

        Pass pass;
        pass.vectors = nv;
        pass.stages = stages;
        pass.coefficients = coefficients;
        pass.states = states;
        pass.guards = guards;
        pass.sums = p_sumsOfSquares ? sums : nullptr;
        pass.pairSources = ws.pairSources.data() + firstVector * (width / 2);
        pass.outputs = ws.laneOutputs.data() + firstVector * width;
        pass.writeOutputs = p_outputs != nullptr;
        if (p_path == Path::Avx2)
            runPassAvx2(pass, p_sources, p_count);
        else
            runPassSse2(pass, p_sources, p_count);

        // Hand the states back.
        for (int v = 0; v < nv; ++v) {
            for (int lane = 0; lane < width; ++lane) {
                const Lane& l = lanes[v * width + lane];
                if (l.entry < 0)
                    continue;
                butterworthBandPass& filter = *m_filters[size_t(l.entry)].filter;
                // The last sample wrote its w into slot (p_count - 1) % 2.
                const int last = (p_count - 1) % 2;
                for (int k = 0; k < stages; ++k) {
                    const double* m = states + ((k * nv + v) * 2) * width + lane;
                    filter.setStageState(k, {m[last * width], m[(1 - last) * width]});
                }
                // The guard of the last sample: the flipped value after an odd count.
                if (p_count % 2 != 0)
                    filter.setDenormalGuard(-filter.denormalGuard());
                if (p_sumsOfSquares)
                    p_sumsOfSquares[l.entry] = sums[v * width + lane];
            }
        }
    }
#else
    (void)p_path;
    runPlain(p_sources, p_count, p_outputs, p_sumsOfSquares);
#endif
}

} // namespace SignalProcessingToolbox
