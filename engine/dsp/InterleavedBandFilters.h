#pragma once

#include "ButterworthBandPass.h"

#include <memory>
#include <vector>

namespace SignalProcessingToolbox {

// Runs several band-pass filters side by side over up to three input signals, one filter per lane
// of a SIMD vector. Each stage of a band depends on its own result of the previous sample, so a
// single band runs at the latency of its feedback loop; with bands in lanes and several vectors
// running each stage together, the processor works on independent bands while each one waits.
// The block goes through the cascade in chunks of samples, stage after stage, so that a stage's
// state stays in registers over the chunk.
//
// Every lane performs exactly the operations of butterworthBandPass::process, in the same order
// (multiply-adds are never fused in this build), so the results are the same bits, also across
// calls and whichever path runs. Two identities are used, both exact in IEEE arithmetic: stages
// after the first have numerators (1, +-2, 1), and 1 * v is v.
//
// The filters stay owned by the caller. Their state is read at the start of every run and written
// back at its end, so a filter can go on with butterworthBandPass::process in between. Allocates
// only while its buffers grow; used on one thread at a time.
class InterleavedBandFilters
{
public:
    // The code that runs the lanes: the plain per-band loop (butterworthBandPass::process), or
    // vectors of two lanes (SSE2, every x86-64 processor), four (AVX2) or eight (AVX-512F; four,
    // with the AVX2 code, for runs of 24 bands or fewer, which it would run slower). The
    // fastest one the processor supports is chosen at run time; the AVX2 and AVX-512 code is
    // compiled for those instruction sets alone (function target attributes), so the program still
    // runs on any x86-64 processor. Builds for other processors, or with other compilers, have the
    // plain path only.
    enum class Path
    {
        Plain,
        Sse2,
        Avx2,
        Avx512
    };

    static constexpr int maxSources = 3;

    static bool isSupported(Path p_path);
    // The fastest supported path: the one in use unless setPath chose another.
    static Path fastestPath();
    // Chooses the path for every runner of the process from now on (for tests and benchmarks).
    // Refused (false, nothing changed) when this build or processor does not support it.
    static bool setPath(Path p_path);
    static Path path();
    static const char* pathName(Path p_path);

    InterleavedBandFilters();
    ~InterleavedBandFilters();
    InterleavedBandFilters(const InterleavedBandFilters&) = delete;
    InterleavedBandFilters& operator=(const InterleavedBandFilters&) = delete;

    // Removes every filter (keeps the buffers).
    void clear();
    // Adds a filter that runs over input signal p_source (0 to maxSources - 1); refused (false)
    // for a null filter or a source out of range.
    bool add(butterworthBandPass* p_filter, int p_source);
    int filterCount() const { return int(m_filters.size()); }

    // Runs every filter over samples 0 to p_count - 1 of its source, continuing from its state.
    // p_outputs is null or holds one pointer per filter, in the order of add: where not null, the
    // filtered signal (p_count samples; must not overlap a source). p_sumsOfSquares is null or holds
    // one value per filter: the sum of the squares of the filtered samples, added in sample order
    // as sumOfSquares does.
    void run(const double* const p_sources[], int p_count, double* const p_outputs[],
             double p_sumsOfSquares[]);

private:
    struct Entry
    {
        butterworthBandPass* filter;
        int source;
    };

    bool canInterleave();
    void runPlain(const double* const p_sources[], int p_count, double* const p_outputs[],
                  double p_sumsOfSquares[]);
    void runInterleaved(Path p_path, const double* const p_sources[], int p_count, double* const p_outputs[],
                        double p_sumsOfSquares[]);

    std::vector<Entry> m_filters;
    std::vector<double> m_scratch;             // a band signal of the plain path when only its sum is wanted
    std::vector<signed char> m_numeratorSigns; // per stage, of the interleaved run
    struct Workspace;
    std::unique_ptr<Workspace> m_workspace; // lanes of the interleaved paths, laid out at every run
};

} // namespace SignalProcessingToolbox
