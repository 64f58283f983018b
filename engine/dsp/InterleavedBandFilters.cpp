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

// Lanes are grouped in vectors, and up to this many vectors run in one pass over the block.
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

// Samples run through one stage before the next stage takes them over; the stage's state stays
// in registers meanwhile. Short enough for the stretch of signal to stay in the first-level cache.
constexpr int chunkLength = 128;
// Vectors that run a stage together: enough independent recurrences to hide the latency of each,
// few enough to keep their state in registers. Both lengths were measured best on every path.
constexpr int groupSize = 4;

// One pass: NV vectors of W lanes, every lane one band filter. Arrays are lane-interleaved: the W
// values of one vector lie side by side.
struct Pass
{
    int vectors;
    int stages;
    const double* coefficients;        // [stage][vector][Coefficient][W]
    double* states;                    // [stage][vector][m1, m2][W]
    double* guards;                    // [vector][W]: the guard of the last sample
    double* sums;                      // [vector][W], or null
    double* chunk;                     // [chunkLength][vector][W]: the signal between stages
    const int* pairSources;            // [vector][W / 2]: source of each pair of lanes
    const signed char* numeratorSigns; // [stage]: sign of b1 in stages after the first (b1 = +-2)
    double* const* outputs;            // [vector * W + lane], null where nothing is written; or null
};

std::atomic<int> g_path{-1};

#ifdef VELMIRA_INTERLEAVED_PATHS

typedef double Vec2 __attribute__((vector_size(16), may_alias));
typedef double Vec4 __attribute__((vector_size(32), may_alias));
typedef double Vec8 __attribute__((vector_size(64), may_alias));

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

// Vectors First to First + Count - 1 of a pass run stage k over the samples of the chunk. The
// operations and their order are those of butterworthBandPass::process, lane by lane:
// - the first stage reads the sources, adds the guard (its sign flipped before every sample) and
//   has a general numerator;
// - the further stages have numerators (1, +-2, 1), the same in every lane, so that
//   b0 * w + b1 * m1 + b2 * m2 is (w + (m1 + m1)) + m2 or (w - (m1 + m1)) + m2, bit for bit:
//   1 * v is v, 2 * v is v + v, and adding -v is subtracting v.
template <typename V, int W, int NV, int First, int Count>
__attribute__((always_inline)) inline void runStage(const Pass& p_pass,
                                                    const double* const (&p_pairSources)[NV][W / 2], int p_k,
                                                    int p_start, int p_length)
{
    const V* c = reinterpret_cast<const V*>(p_pass.coefficients) + (p_k * NV + First) * CoefficientCount;
    V* state = reinterpret_cast<V*>(p_pass.states) + (p_k * NV + First) * 2;
    V* chunk = reinterpret_cast<V*>(p_pass.chunk) + First;
    V a1[Count], a2[Count], m1[Count], m2[Count];
    for (int j = 0; j < Count; ++j) {
        a1[j] = c[j * CoefficientCount + A1];
        a2[j] = c[j * CoefficientCount + A2];
        m1[j] = state[j * 2];
        m2[j] = state[j * 2 + 1];
    }
    if (p_k == 0) {
        V b0[Count], b1[Count], b2[Count], guard[Count];
        V* guards = reinterpret_cast<V*>(p_pass.guards) + First;
        for (int j = 0; j < Count; ++j) {
            b0[j] = c[j * CoefficientCount + B0];
            b1[j] = c[j * CoefficientCount + B1];
            b2[j] = c[j * CoefficientCount + B2];
            guard[j] = guards[j];
        }
        for (int t = 0; t < p_length; ++t) {
#pragma GCC unroll 8
            for (int j = 0; j < Count; ++j) {
                V x;
                loadInput<V, W>(x, p_pairSources[First + j], p_start + t);
                guard[j] = -guard[j];
                const V w = x - a1[j] * m1[j] - a2[j] * m2[j] + guard[j];
                chunk[t * NV + j] = b0[j] * w + b1[j] * m1[j] + b2[j] * m2[j];
                m2[j] = m1[j];
                m1[j] = w;
            }
        }
        for (int j = 0; j < Count; ++j)
            guards[j] = guard[j];
    } else if (p_pass.numeratorSigns[p_k] > 0) {
        for (int t = 0; t < p_length; ++t) {
#pragma GCC unroll 8
            for (int j = 0; j < Count; ++j) {
                const V w = chunk[t * NV + j] - a1[j] * m1[j] - a2[j] * m2[j];
                chunk[t * NV + j] = (w + (m1[j] + m1[j])) + m2[j];
                m2[j] = m1[j];
                m1[j] = w;
            }
        }
    } else {
        for (int t = 0; t < p_length; ++t) {
#pragma GCC unroll 8
            for (int j = 0; j < Count; ++j) {
                const V w = chunk[t * NV + j] - a1[j] * m1[j] - a2[j] * m2[j];
                chunk[t * NV + j] = (w - (m1[j] + m1[j])) + m2[j];
                m2[j] = m1[j];
                m1[j] = w;
            }
        }
    }
    for (int j = 0; j < Count; ++j) {
        state[j * 2] = m1[j];
        state[j * 2 + 1] = m2[j];
    }
}

// Stage k for every vector of the pass, in groups of up to VG vectors: enough independent
// recurrences to hide the latency of each, few enough to keep their state in registers.
template <typename V, int W, int NV, int VG, int First = 0>
__attribute__((always_inline)) inline void runStageForAll(const Pass& p_pass,
                                                          const double* const (&p_pairSources)[NV][W / 2],
                                                          int p_k, int p_start, int p_length)
{
    if constexpr (First < NV) {
        constexpr int count = NV - First < VG ? NV - First : VG;
        runStage<V, W, NV, First, count>(p_pass, p_pairSources, p_k, p_start, p_length);
        runStageForAll<V, W, NV, VG, First + count>(p_pass, p_pairSources, p_k, p_start, p_length);
    }
}

// One pass over the block, chunk by chunk and stage by stage. Every stage still sees its samples in
// order and every sample goes through the stages in order, so the arithmetic is that of the
// sample-by-sample run. Inlined into the entry points below, so that the vector type compiles to
// the instructions of their target.
template <typename V, int W, int NV, int VG>
__attribute__((always_inline)) inline void runPass(const Pass& p_pass, const double* const p_sources[],
                                                   int p_count)
{
    const double* pairSources[NV][W / 2];
    for (int v = 0; v < NV; ++v) {
        for (int pair = 0; pair < W / 2; ++pair)
            pairSources[v][pair] = p_sources[p_pass.pairSources[v * (W / 2) + pair]];
    }
    const V* chunk = reinterpret_cast<const V*>(p_pass.chunk);
    V* const sums = reinterpret_cast<V*>(p_pass.sums);
    for (int start = 0; start < p_count; start += chunkLength) {
        const int length = p_count - start < chunkLength ? p_count - start : chunkLength;
        for (int k = 0; k < p_pass.stages; ++k)
            runStageForAll<V, W, NV, VG>(p_pass, pairSources, k, start, length);

        if (sums) {
            for (int v = 0; v < NV; ++v) {
                V sum = sums[v];
                for (int t = 0; t < length; ++t)
                    sum += chunk[t * NV + v] * chunk[t * NV + v];
                sums[v] = sum;
            }
        }
        if (p_pass.outputs) {
            for (int v = 0; v < NV; ++v) {
                for (int lane = 0; lane < W; ++lane) {
                    if (double* output = p_pass.outputs[v * W + lane]) {
                        for (int t = 0; t < length; ++t)
                            output[start + t] = chunk[t * NV + v][lane];
                    }
                }
            }
        }
    }
}

template <typename V, int W, int VG>
__attribute__((always_inline)) inline void runPassOfAnySize(const Pass& p_pass,
                                                            const double* const p_sources[], int p_count)
{
    switch (p_pass.vectors) {
    case 1:
        return runPass<V, W, 1, VG>(p_pass, p_sources, p_count);
    case 2:
        return runPass<V, W, 2, VG>(p_pass, p_sources, p_count);
    case 3:
        return runPass<V, W, 3, VG>(p_pass, p_sources, p_count);
    case 4:
        return runPass<V, W, 4, VG>(p_pass, p_sources, p_count);
    case 5:
        return runPass<V, W, 5, VG>(p_pass, p_sources, p_count);
    case 6:
        return runPass<V, W, 6, VG>(p_pass, p_sources, p_count);
    case 7:
        return runPass<V, W, 7, VG>(p_pass, p_sources, p_count);
    case 8:
        return runPass<V, W, 8, VG>(p_pass, p_sources, p_count);
    default:
        return;
    }
}

static_assert(maxVectorsPerPass == 8, "runPassOfAnySize handles passes of 1 to 8 vectors");

// The entry points of the paths, each compiled for its instruction set. Only the one the processor
// supports is ever called.

void runPassSse2(const Pass& p_pass, const double* const p_sources[], int p_count)
{
    runPassOfAnySize<Vec2, 2, groupSize>(p_pass, p_sources, p_count);
}

__attribute__((target("avx2"))) void runPassAvx2(const Pass& p_pass, const double* const p_sources[],
                                                 int p_count)
{
    runPassOfAnySize<Vec4, 4, groupSize>(p_pass, p_sources, p_count);
}

__attribute__((target("avx512f"))) void runPassAvx512(const Pass& p_pass, const double* const p_sources[],
                                                      int p_count)
{
    runPassOfAnySize<Vec8, 8, groupSize>(p_pass, p_sources, p_count);
}

int laneCount(InterleavedBandFilters::Path p_path)
{
    switch (p_path) {
    case InterleavedBandFilters::Path::Avx512:
        return 8;
    case InterleavedBandFilters::Path::Avx2:
        return 4;
    default:
        return 2;
    }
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
    case Path::Avx512:
        return __builtin_cpu_supports("avx512f");
#else
    case Path::Sse2:
    case Path::Avx2:
    case Path::Avx512:
        return false;
#endif
    }
    return false;
}

InterleavedBandFilters::Path InterleavedBandFilters::fastestPath()
{
    for (Path candidate : {Path::Avx512, Path::Avx2, Path::Sse2}) {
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
    case Path::Avx512:
        return "avx512";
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

// The lanes run the same number of stages, and each stage after the first has the same numerator
// in every lane, (1, 2, 1) or (1, -2, 1), as the band-pass design lays out; anything else takes
// the plain path. Notes the sign of b1 of each stage.
bool InterleavedBandFilters::canInterleave()
{
    const butterworthBandPass& first = *m_filters.front().filter;
    const int stages = first.stageCount();
    if (stages < 1)
        return false;
    m_numeratorSigns.assign(size_t(stages), 0);
    for (int k = 1; k < stages; ++k) {
        const double b1 = first.stage(k).b1;
        if (b1 != 2.0 && b1 != -2.0)
            return false;
        m_numeratorSigns[size_t(k)] = b1 > 0.0 ? 1 : -1;
    }
    for (const Entry& entry : m_filters) {
        const butterworthBandPass& filter = *entry.filter;
        if (filter.stageCount() != stages)
            return false;
        for (int k = 1; k < stages; ++k) {
            const BiquadStage& stage = filter.stage(k);
            if (stage.b0 != 1.0 || stage.b1 != first.stage(k).b1 || stage.b2 != 1.0)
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
    // Too few bands to fill a group of eight-lane vectors leave the recurrences of AVX-512 waiting
    // on their latency: four lanes (the AVX2 code, which every such processor runs) are faster then.
    Path path = p_path;
    if (path == Path::Avx512 && int(ws.lanes.size()) <= laneCount(Path::Avx512) * (groupSize - 1))
        path = Path::Avx2;
    const int width = laneCount(path);
    while (ws.lanes.size() % size_t(width) != 0)
        ws.lanes.push_back({-1, ws.lanes.back().copyOf, ws.lanes.back().source});

    const int vectors = int(ws.lanes.size()) / width;
    const size_t perVector = size_t(width) * size_t(stages * (CoefficientCount + 2) + 2 + chunkLength);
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
        double* sums = guards + size_t(nv * width);
        double* chunk = sums + size_t(nv * width);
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
                    double* m = states + ((k * nv + v) * 2) * width + lane;
                    m[0] = filter.stageState(k).m1;
                    m[width] = filter.stageState(k).m2;
                }
                guards[at] = filter.denormalGuard();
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
        pass.chunk = chunk;
        pass.pairSources = ws.pairSources.data() + firstVector * (width / 2);
        pass.numeratorSigns = m_numeratorSigns.data();
        pass.outputs = p_outputs ? ws.laneOutputs.data() + firstVector * width : nullptr;
        if (path == Path::Avx512)
            runPassAvx512(pass, p_sources, p_count);
        else if (path == Path::Avx2)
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
                for (int k = 0; k < stages; ++k) {
                    const double* m = states + ((k * nv + v) * 2) * width + lane;
                    filter.setStageState(k, {m[0], m[width]});
                }
                filter.setDenormalGuard(guards[v * width + lane]);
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
