#include "CalibrationProcessingModule.h"

#include "dsp/SubnormalFlush.h"

#include "dsp/SignalProcessingToolbox.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace SignalProcessingToolbox;

namespace {

// The last step below full scale of a 16-bit converter: a calibrator's tone whose peaks reach it
// is cut at every period (a 24-bit or float input reaching it is within 0.0003 dB of full scale).
constexpr double fullScale = 1.0 - 1.0 / 32768.0;

// A calibrator's tone is 1 kHz: octave band 0. Made on first use: the band tables are another
// file's statics.
const FrequencyBand& toneBand()
{
    static const FrequencyBand band = octaveBands(1, 0, 0).first();
    return band;
}

bool reachesFullScale(const QVector<double>& p_samples, int p_count)
{
    return std::any_of(p_samples.cbegin(), p_samples.cbegin() + p_count,
                       [](double p_sample) { return !(std::abs(p_sample) < fullScale); });
}

} // namespace

CalibrationProcessingModule::CalibrationProcessingModule() = default;

CalibrationProcessingModule::~CalibrationProcessingModule()
{
    finishWorker();
}

double CalibrationProcessingModule::toneShare(const ProcessingResults& p_results)
{
    // Digital silence has no energy to share (its band keeps a trace of the filter's guard value).
    if (p_results.bands.size() != 1 || p_results.spectrum.size() != 1 ||
        p_results.bands.first() != toneBand() || !std::isfinite(p_results.leq))
        return std::numeric_limits<double>::quiet_NaN();
    // Both levels carry the same offset.
    return std::pow(10.0, (p_results.spectrum.first() - p_results.leq) / 10.0);
}

void CalibrationProcessingModule::start()
{
    reset();
    AbstractProcessingModule::start();
}

void CalibrationProcessingModule::reset()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_reconfigure = true;
}

void CalibrationProcessingModule::process(const QVector<double>& p_samples, qint64 p_positionMs,
                                          const QDateTime& p_timestamp)
{
    // The A-weighting has no guard term: in digital silence after sound its state would decay into
    // subnormal numbers and slow the filter down twenty-fold (SubnormalFlush.h says why no level
    // changes).
    const ScopedSubnormalFlush flush;
    ProcessingResults results;
    results.timestamp = p_timestamp;
    results.positionMs = p_positionMs;
    const int sampleRate = blockSampleRate();

    bool reconfigure = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Without a sample rate the block is dropped and the reconfiguration waits (a filter for
        // 0 Hz would give nothing until the next start).
        if (m_reconfigure && sampleRate <= 0)
            return;
        std::swap(reconfigure, m_reconfigure);
    }
    if (reconfigure) {
        m_samples.resize(0);
        m_aWeightedSamples.resize(0);
        m_aWeighting.setup(sampleRate, weightingFilter::AWeighting);
        m_toneBandSamples.resize(0);
        m_toneBand = std::make_unique<bandPassFilter>(toneBand(), sampleRate);
        m_blockLength = int(sampleRate * m_blockSeconds);
    }

    // Every sample passes the filters once, in arrival order.
    m_aWeightedSamples += m_aWeighting.process(p_samples, -1);
    m_samples += p_samples;
    if (m_blockLength <= 0) {
        m_samples.resize(0);
        m_aWeightedSamples.resize(0);
        return;
    }
    // Configured with the block length (before the first start there is no band filter).
    m_toneBand->process(p_samples, m_toneBandBlock);
    m_toneBandSamples += m_toneBandBlock;

    const int length = m_blockLength;
    results.bands = {toneBand()};
    while (m_samples.size() >= length) {
        const double offset = dBOffset();
        const double sum = sumOfSquares(m_samples, 0, length - 1);
        const double sumA = sumOfSquares(m_aWeightedSamples, 0, length - 1);
        const double sumTone = sumOfSquares(m_toneBandSamples, 0, length - 1);
        results.dBFS = 10.0 * std::log10(sum / length);
        results.leq = offset + results.dBFS;
        results.lAeq = offset + 10.0 * std::log10(sumA / length);
        results.spectrum = {offset + 10.0 * std::log10(sumTone / length)};
        results.clipped = reachesFullScale(m_samples, length);
        m_samples.remove(0, length);
        m_aWeightedSamples.remove(0, length);
        m_toneBandSamples.remove(0, length);
        emitResults(results);
    }
}
