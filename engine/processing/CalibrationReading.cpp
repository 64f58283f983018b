/*
 * Keeps the last steadySeconds one-second readings and judges them in a fixed order, so the first
 * failed condition is the verdict.
 */
#include "CalibrationReading.h"

#include "device/MicrophoneRanges.h"

#include <algorithm>
#include <cmath>
#include <limits>

void CalibrationReading::add(double p_proposal, bool p_clipped, double p_toneShare)
{
    m_window.append({p_proposal, p_clipped, p_toneShare});
    // Appending first, then trimming beyond steadySeconds, keeps the window at that size once
    // full.
    if (m_window.size() > steadySeconds)
        m_window.removeFirst();
}

void CalibrationReading::clear()
{
    m_window.clear();
}

double CalibrationReading::spread() const
{
    if (m_window.isEmpty())
        return 0.0;
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    for (const Second& second : m_window) {
        // An infinite spread fails the steadySpreadDb test, so an earlier silent second yields
        // Unsteady until it leaves the window.
        if (!std::isfinite(second.proposal))
            return std::numeric_limits<double>::infinity();
        lowest = std::min(lowest, second.proposal);
        highest = std::max(highest, second.proposal);
    }
    return highest - lowest;
}

double CalibrationReading::toneShare() const
{
    double smallest = 1.0;
    for (const Second& second : m_window) {
        // The NaN propagates so that verdict's comparison fails and reports NotTone.
        if (std::isnan(second.toneShare))
            return second.toneShare;
        smallest = std::min(smallest, second.toneShare);
    }
    return smallest;
}

CalibrationReading::Verdict CalibrationReading::verdict() const
{
    if (m_window.isEmpty())
        return Verdict::NoReading;
    // Only the newest second decides Silence.
    if (!std::isfinite(m_window.last().proposal))
        return Verdict::Silence;
    if (std::any_of(m_window.cbegin(), m_window.cend(),
                    [](const Second& p_second) { return p_second.clipped; }))
        return Verdict::Clipped;
    // Clipping is reported before Settling, even in a window not yet full.
    if (m_window.size() < steadySeconds)
        return Verdict::Settling;
    if (!(spread() <= steadySpreadDb))
        return Verdict::Unsteady;
    if (!MicrophoneRanges::isSensitivity(m_window.last().proposal))
        return Verdict::OutOfRange;
    // Not a number fails the comparison as well.
    if (!(toneShare() >= smallestToneShare))
        return Verdict::NotTone;
    return Verdict::Steady;
}
