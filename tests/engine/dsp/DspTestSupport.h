#pragma once

// Signals, bit-exact comparison and path selection shared by the tests of the fast filter paths.

#include "TestSignals.h"
#include "dsp/InterleavedBandFilters.h"

#include <QString>
#include <QVector>
#include <QtTest>
#include <cstring>

namespace DspTestSupport {

using Path = SignalProcessingToolbox::InterleavedBandFilters::Path;
using TestSignals::noise;

// Same bits, not merely equal: -0 differs from +0 and a NaN equals the same NaN.
inline bool sameBits(double p_a, double p_b)
{
    return std::memcmp(&p_a, &p_b, sizeof(double)) == 0;
}

// Empty when both hold the same bits, else where they first differ.
inline QString bitDifference(const double* p_a, const double* p_b, int p_count)
{
    for (int i = 0; i < p_count; ++i) {
        if (!sameBits(p_a[i], p_b[i]))
            return QStringLiteral("sample %1: %2 vs %3")
                .arg(i)
                .arg(p_a[i], 0, 'g', 17)
                .arg(p_b[i], 0, 'g', 17);
    }
    return {};
}

inline QString bitDifference(const QVector<double>& p_a, const QVector<double>& p_b)
{
    if (p_a.size() != p_b.size())
        return QStringLiteral("sizes %1 vs %2").arg(p_a.size()).arg(p_b.size());
    return bitDifference(p_a.constData(), p_b.constData(), p_a.size());
}

// Every path; rows for paths this processor lacks are skipped (DSP_USE_PATH).
const Path allPaths[] = {Path::Plain, Path::Sse2, Path::Avx2, Path::Avx512};

inline QString pathName(Path p_path)
{
    return QString::fromLatin1(SignalProcessingToolbox::InterleavedBandFilters::pathName(p_path));
}

// Chooses a path for the lifetime of the object and restores the fastest one afterwards.
class PathChoice
{
public:
    explicit PathChoice(int p_path)
        : m_supported(SignalProcessingToolbox::InterleavedBandFilters::setPath(Path(p_path)))
    {
    }
    ~PathChoice()
    {
        SignalProcessingToolbox::InterleavedBandFilters::setPath(
            SignalProcessingToolbox::InterleavedBandFilters::fastestPath());
    }
    bool supported() const { return m_supported; }

private:
    bool m_supported;
};

} // namespace DspTestSupport

// Skips the current row when the processor lacks the row's path.
#define DSP_USE_PATH(path)                                                                                   \
    DspTestSupport::PathChoice pathChoice(path);                                                             \
    if (!pathChoice.supported())                                                                             \
        QSKIP("this processor or build lacks the path");
