#pragma once

#include "ButterworthBandPass.h"
#include "FrequencyBand.h"
#include "InterleavedBandFilters.h"

#include <QVector>
#include <memory>
#include <vector>

namespace SignalProcessingToolbox {

// One band of a filter bank: an order-16 Butterworth band-pass between the band's edges,
// designed for one sample rate, with its running state.
class bandPassFilter
{
public:
    static constexpr int order = 16;

    bandPassFilter(const FrequencyBand& p_band, int p_sampleRate);
    ~bandPassFilter();

    // p_output becomes a copy of p_input filtered by the band, continuing from the previous
    // call. The copy goes into p_output's own buffer when it has one, so a caller who keeps its
    // output vector from block to block causes no allocation. This is the plain per-band run.
    void process(const QVector<double>& p_input, QVector<double>& p_output);

    const butterworthBandPass& filter() const { return *m_filter; }
    butterworthBandPass& filter() { return *m_filter; }
    const FrequencyBand& band() const { return m_band; }
    int sampleRate() const { return m_sampleRate; }

private:
    Q_DISABLE_COPY(bandPassFilter)

    std::unique_ptr<butterworthBandPass> m_filter;
    FrequencyBand m_band;
    int m_sampleRate;
};

// Splits a signal into frequency bands, every band filtered at the input sample rate (no
// decimation). The filters keep their state between calls, so every call must pass the next
// stretch of the same signal; setup starts them afresh. The bands run side by side
// (InterleavedBandFilters), with the same bits as band after band. Used on one worker thread only.
class octaveFilterBank
{
public:
    octaveFilterBank();
    virtual ~octaveFilterBank();

    // Rebuilds one filter per band for the sample rate (Hz): bands of fraction p_fraction
    // (1 = octaves) with indexes p_first to p_last, all from zero state.
    void setup(int p_sampleRate, int p_fraction, int p_first, int p_last);
    // Makes p_output hold one signal per band, in band order, each the input filtered by that
    // band's filter. Signals kept in p_output from the previous call are reused: a caller who keeps
    // p_output from block to block of the same length causes no allocation.
    void process(QVector<double> p_input, QVector<QVector<double>>& p_output);

    QVector<FrequencyBand> bands() const { return m_bands; }
    int sampleRate() const { return m_sampleRate; }
    int bandFilterCount() const { return int(m_bandFilters.size()); }
    const bandPassFilter& bandFilter(int p_index) const { return *m_bandFilters[size_t(p_index)]; }
    bandPassFilter& bandFilter(int p_index) { return *m_bandFilters[size_t(p_index)]; }

private:
    Q_DISABLE_COPY(octaveFilterBank)

    std::vector<std::unique_ptr<bandPassFilter>> m_bandFilters; // in band order
    int m_sampleRate = 0;
    QVector<FrequencyBand> m_bands;
    InterleavedBandFilters m_runner; // every band filter, over the one input
    std::vector<double*> m_outputs;  // where the runner writes each band
};

} // namespace SignalProcessingToolbox
