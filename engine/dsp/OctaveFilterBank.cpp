/*
 * Builds an order-16 band-pass for each band and runs them over blocks of one signal. setup
 * designs the filters and registers each with the interleaved runner, which keeps pointers to
 * them. process points the runner at each band's output buffer. bandPassFilter::process filters a
 * single band on its own.
 */
#include "OctaveFilterBank.h"

#include "SignalProcessingToolbox.h"

#include <algorithm>

namespace SignalProcessingToolbox {

bandPassFilter::bandPassFilter(const FrequencyBand& p_band, int p_sampleRate)
    : m_filter(new butterworthBandPass), m_band(p_band), m_sampleRate(p_sampleRate)
{
    // Centre and width put the design's edges exactly on the band's low and high edges.
    m_filter->design(order, p_sampleRate, (p_band.low + p_band.high) / 2.0, p_band.high - p_band.low);
}

bandPassFilter::~bandPassFilter() = default;

void bandPassFilter::process(const QVector<double>& p_input, QVector<double>& p_output)
{
    // When p_output is p_input, the samples are filtered in place with no copy. Otherwise p_output
    // first takes the input's length and contents, because the filter works in place on that
    // buffer.
    if (&p_output != &p_input) {
        p_output.resize(p_input.size());
        std::copy(p_input.cbegin(), p_input.cend(), p_output.begin());
    }
    m_filter->process(p_output.size(), p_output.data());
}

octaveFilterBank::octaveFilterBank() = default;

octaveFilterBank::~octaveFilterBank() = default;

void octaveFilterBank::setup(int p_sampleRate, int p_fraction, int p_first, int p_last)
{
    m_sampleRate = p_sampleRate;
    // The runner is emptied before the filters it points to are destroyed, so it never holds a
    // pointer to a freed filter.
    m_runner.clear();
    m_bandFilters.clear();
    m_bands = octaveBands(p_fraction, p_first, p_last);
    m_bandFilters.reserve(size_t(m_bands.size()));
    for (const FrequencyBand& band : qAsConst(m_bands))
        m_bandFilters.push_back(std::make_unique<bandPassFilter>(band, p_sampleRate));
    for (const std::unique_ptr<bandPassFilter>& filter : m_bandFilters)
        m_runner.add(&filter->filter(), 0);
}

void octaveFilterBank::process(QVector<double> p_input, QVector<QVector<double>>& p_output)
{
    p_output.resize(bandFilterCount());
    const int count = p_input.size();
    m_outputs.resize(size_t(bandFilterCount()));
    for (int i = 0; i < bandFilterCount(); ++i) {
        p_output[i].resize(count);
        m_outputs[size_t(i)] = p_output[i].data(); // detaches a signal shared with anyone else
    }
    const double* sources[] = {p_input.constData()};
    // Every filter reads source 0, which is the one input, and the sums of squares are not
    // requested.
    m_runner.run(sources, count, m_outputs.data(), nullptr);
}

} // namespace SignalProcessingToolbox
