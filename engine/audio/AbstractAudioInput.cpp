#include "AbstractAudioInput.h"

#include "processing/ThreadHandOver.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Reads n little-endian bytes as an unsigned value.
quint32 unsignedValue(const uchar* p_bytes, int p_count)
{
    quint32 value = 0;
    for (int i = p_count - 1; i >= 0; --i)
        value = (value << 8) | p_bytes[i];
    return value;
}

// Every whole sample of p_bytesPerSample bytes, each turned into a double by p_convert.
template <typename Convert>
QVector<double> convertEach(const QByteArray& p_bytes, int p_bytesPerSample, Convert p_convert)
{
    const int count = p_bytes.size() / p_bytesPerSample;
    QVector<double> samples(count);
    const uchar* bytes = reinterpret_cast<const uchar*>(p_bytes.constData());
    for (int i = 0; i < count; ++i)
        samples[i] = p_convert(bytes + i * p_bytesPerSample);
    return samples;
}

QVector<double> signedSamples(const QByteArray& p_bytes, int p_bytesPerSample)
{
    const int bits = 8 * p_bytesPerSample;
    const double scale = std::ldexp(1.0, bits - 1);
    return convertEach(p_bytes, p_bytesPerSample, [&](const uchar* p_sample) {
        const quint32 raw = unsignedValue(p_sample, p_bytesPerSample);
        // Sign extension: move the sample's sign bit to bit 31, then shift back arithmetically.
        const qint32 value = qint32(raw << (32 - bits)) >> (32 - bits);
        return double(value) / scale;
    });
}

QVector<double> unsignedSamples(const QByteArray& p_bytes, int p_bytesPerSample)
{
    const double scale = std::ldexp(1.0, 8 * p_bytesPerSample - 1);
    return convertEach(p_bytes, p_bytesPerSample, [&](const uchar* p_sample) {
        return (double(unsignedValue(p_sample, p_bytesPerSample)) - scale) / scale;
    });
}

QVector<double> floatSamples(const QByteArray& p_bytes)
{
    return convertEach(p_bytes, 4, [](const uchar* p_sample) {
        const quint32 raw = qFromLittleEndian<quint32>(p_sample);
        float value;
        std::memcpy(&value, &raw, sizeof value);
        return double(value);
    });
}

QVector<double> toSamples(const QByteArray& p_bytes, int p_sampleSize, QAudioFormat::SampleType p_sampleType)
{
    const bool knownSize =
        p_sampleSize == 8 || p_sampleSize == 16 || p_sampleSize == 24 || p_sampleSize == 32;
    if (!knownSize)
        return {};
    switch (p_sampleType) {
    case QAudioFormat::SignedInt:
        return signedSamples(p_bytes, p_sampleSize / 8);
    case QAudioFormat::UnSignedInt:
        return unsignedSamples(p_bytes, p_sampleSize / 8);
    case QAudioFormat::Float:
        return floatSamples(p_bytes);
    case QAudioFormat::Unknown:
        break;
    }
    return {};
}

} // namespace

AbstractAudioInput::AbstractAudioInput(QObject* p_parent) : QObject(p_parent) {}

AbstractAudioInput::~AbstractAudioInput() = default;

bool AbstractAudioInput::hasFrequencyResponse() const
{
    return false;
}

QVector<QPair<double, double>> AbstractAudioInput::frequencyResponse() const
{
    return {};
}

double AbstractAudioInput::fullScaleThreshold(int p_sampleSize)
{
    // One code of the converter: 2^-15 for 16 bits and more (and floats), 2^-7 for 8 bits.
    const double code = std::ldexp(1.0, 1 - std::clamp(p_sampleSize, 8, 16));
    return 1.0 - 2.0 * code;
}

bool AbstractAudioInput::isClipping(int p_fullScale, int p_samples)
{
    return p_samples > 0 && p_fullScale > 0 && double(p_fullScale) >= clippingShare * p_samples;
}

void AbstractAudioInput::convertSamples(const QByteArray& p_bytes, double p_gain, qint64 p_capturedMs)
{
    const QAudioFormat audioFormat = format();
    QVector<double> block = toSamples(p_bytes, audioFormat.sampleSize(), audioFormat.sampleType());
    const int sampleSize = audioFormat.sampleType() == QAudioFormat::Float ? 32 : audioFormat.sampleSize();
    const double threshold = fullScaleThreshold(sampleSize);
    int fullScale = 0;
    for (double sample : block) {
        // Not a number is no sample at full scale.
        if (std::abs(sample) >= threshold)
            ++fullScale;
    }
    if (p_gain != 1.0) {
        for (double& sample : block)
            sample *= p_gain;
    }
    double peak = 0.0;
    for (double sample : block)
        peak = std::max(peak, std::abs(sample));
    // Float samples may lie beyond full scale (or be infinite): they count as full scale, so that
    // the index stays within 0..100 and comes down again as it does for the integer formats.
    peak = std::min(peak, 1.0);
    m_smoothedPeak = (peak + m_smoothedPeak) * 0.5;
    emit saturationIndex(int(std::ceil(100.0 * m_smoothedPeak)));
    emit fullScaleSamples(fullScale, block.size());
    // The block goes to the processing modules' threads.
    ThreadHandOver::handOver();
    emit dataReady(block, p_capturedMs);
}
