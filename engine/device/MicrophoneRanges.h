#pragma once

// What measurement microphones give, as their data sheets and calibration files state it. A
// number outside these ranges comes from a damaged or hand-edited file, or from a 94 dB
// calibration that did not hear a calibrator: taken as it stands it would move every level by
// tens of decibels, or make them infinite.
namespace MicrophoneRanges {

// The stored sensitivity is the level in dB re full scale (a full-scale sine being 0 dB) that a
// 1 kHz tone of 94 dB SPL (1 Pa) gives at an endpoint level of 0 dB; for a Umik it is the maker's
// "Sens Factor", the deviation from the microphone's nominal sensitivity. USB measurement
// microphones read 1 Pa at about -40 to -10 dBFS and state factors of a few dB; a measurement
// microphone (1 to 50 mV/Pa) behind an audio interface reads it between about -60 dBFS (lowest
// gain) and full scale. Below -60 dB the calibrator's tone would reach the converter no louder
// than a quiet room does (a calibration made without the calibrator lands there, 50 dB or more
// low); above +20 dB the input would clip at 74 dB SPL.
constexpr double lowestSensitivityDb = -60.0;
constexpr double highestSensitivityDb = 20.0;

// A maker's frequency response corrects a few decibels over the audio band and at most some tens
// at its very ends; its points lie from a few hertz to the Nyquist frequency of the highest rate
// captured (96 kHz).
constexpr double largestResponseDb = 30.0;
constexpr double lowestResponseHz = 1.0;
constexpr double highestResponseHz = 48000.0;

// Not a number fails every comparison, and so both tests.
inline bool isSensitivity(double p_db)
{
    return p_db >= lowestSensitivityDb && p_db <= highestSensitivityDb;
}

inline bool isResponsePoint(double p_hz, double p_db)
{
    return p_hz >= lowestResponseHz && p_hz <= highestResponseHz && p_db >= -largestResponseDb &&
           p_db <= largestResponseDb;
}

} // namespace MicrophoneRanges
