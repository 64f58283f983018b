/*
 * Describes, in Qt Multimedia's terms, the formats a capture device offers when it is read through
 * its endpoint's own stream. It converts the endpoint's reported format, tests a format against
 * the offered rates, channels and sample kinds, and moves any format to the nearest one that
 * passes. isSupported and nearest share isConvertedSample, and nearest sets the codec, byte order,
 * channels, rate and sample kind, so its result always passes isSupported.
 */
#include "EndpointFormats.h"

#include <algorithm>
#include <cstdlib>

namespace EndpointFormats {

namespace {

const QString pcmCodec = QStringLiteral("audio/pcm");

// Only an 8-bit sample may be unsigned, and only a 32-bit sample may be float; Unknown matches no
// size.
bool isConvertedSample(int p_bits, QAudioFormat::SampleType p_type)
{
    switch (p_type) {
    case QAudioFormat::UnSignedInt:
        return p_bits == 8;
    case QAudioFormat::SignedInt:
        return p_bits == 16 || p_bits == 24 || p_bits == 32;
    case QAudioFormat::Float:
        return p_bits == 32;
    case QAudioFormat::Unknown:
        break;
    }
    return false;
}

// SignedInt, and any value outside the listed cases, maps to Qt's SignedInt.
QAudioFormat::SampleType qtSampleType(CaptureFormat::SampleType p_type)
{
    switch (p_type) {
    case CaptureFormat::SampleType::UnsignedInt:
        return QAudioFormat::UnSignedInt;
    case CaptureFormat::SampleType::Float:
        return QAudioFormat::Float;
    case CaptureFormat::SampleType::SignedInt:
        break;
    }
    return QAudioFormat::SignedInt;
}

} // namespace

QList<int> sampleRates()
{
    return {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
}

QList<int> sampleSizes()
{
    return {8, 16, 24, 32};
}

QAudioFormat ownFormat(const CaptureFormat& p_format)
{
    // A rate, size or channel count of zero or less means the system did not report it, so the
    // result is Qt's default format.
    if (p_format.sampleRate <= 0 || p_format.sampleBits <= 0 || p_format.channels <= 0)
        return QAudioFormat();
    QAudioFormat format;
    format.setSampleRate(p_format.sampleRate);
    format.setSampleSize(p_format.sampleBits);
    format.setChannelCount(p_format.channels);
    format.setSampleType(qtSampleType(p_format.sampleType));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec(pcmCodec);
    return format;
}

bool isSupported(const QAudioFormat& p_format)
{
    return p_format.codec() == pcmCodec && p_format.byteOrder() == QAudioFormat::LittleEndian &&
           p_format.channelCount() >= 1 && p_format.channelCount() <= maximumChannels &&
           sampleRates().contains(p_format.sampleRate()) &&
           isConvertedSample(p_format.sampleSize(), p_format.sampleType());
}

QAudioFormat nearest(const QAudioFormat& p_format)
{
    QAudioFormat format = p_format;
    format.setCodec(pcmCodec);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setChannelCount(std::clamp(p_format.channelCount(), 1, maximumChannels));

    // Starts at the lowest rate and takes each candidate that is at least as near, so a tie goes
    // to the later, higher rate. For example, 46050 Hz is 1950 from both 44100 and 48000 and
    // becomes 48000, and an unset rate of -1 becomes 8000.
    const QList<int> rates = sampleRates();
    int rate = rates.first();
    for (int candidate : rates) {
        if (std::abs(candidate - p_format.sampleRate()) <= std::abs(rate - p_format.sampleRate()))
            rate = candidate;
    }
    format.setSampleRate(rate);

    // Only a size and type the input cannot convert are changed. A non-32-bit float becomes 32-bit
    // float, other types take the first of 16, 24 or 32 not below them (signed), so 20 bits become
    // 24 and 64 become 32.
    if (!isConvertedSample(p_format.sampleSize(), p_format.sampleType())) {
        if (p_format.sampleType() == QAudioFormat::Float) {
            format.setSampleSize(32);
        } else if (p_format.sampleSize() <= 8) {
            format.setSampleSize(8);
            format.setSampleType(QAudioFormat::UnSignedInt);
        } else {
            const QList<int> sizes = {16, 24, 32};
            const auto size = std::find_if(sizes.cbegin(), sizes.cend(),
                                           [&](int p_size) { return p_size >= p_format.sampleSize(); });
            format.setSampleSize(size == sizes.cend() ? 32 : *size);
            format.setSampleType(QAudioFormat::SignedInt);
        }
    }
    return format;
}

} // namespace EndpointFormats
