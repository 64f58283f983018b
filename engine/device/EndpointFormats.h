#pragma once

#include "endpoint/CaptureStream.h"

#include <QAudioFormat>
#include <QList>

// The formats of a capture device that is read through its endpoint's own capture stream
// (CaptureEndpoints::openCapture) rather than through Qt Multimedia. The system converts the
// endpoint's samples into whatever the stream asks for, so such a device offers every format whose
// samples the audio input converts: little-endian PCM, 8-bit unsigned, 16-, 24- and 32-bit signed
// or 32-bit float, at the usual sample rates, with 1 to 8 channels (the engine reads one).
namespace EndpointFormats {

// The rates offered, ascending: those of audio interfaces from 8000 to 192000 Hz.
QList<int> sampleRates();
// The sizes offered, ascending: 8 (unsigned only), 16, 24 and 32 bits.
QList<int> sampleSizes();
constexpr int maximumChannels = 8;

// The endpoint's own format as Qt Multimedia describes formats (little-endian PCM); a default,
// invalid format where the system did not tell it.
QAudioFormat ownFormat(const CaptureFormat& p_format);
bool isSupported(const QAudioFormat& p_format);
// The supported format nearest to p_format: the nearest offered rate (the higher of two as near),
// the channels brought into range, and a size and type the input converts (a float stays float,
// 8 bits or fewer become unsigned, more become signed in the next offered size up to 32).
QAudioFormat nearest(const QAudioFormat& p_format);

} // namespace EndpointFormats
