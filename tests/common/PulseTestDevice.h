#pragma once

#include "device/AdvancedAudioDeviceInfo.h"

#include <cmath>
#include <optional>

// The virtual microphone "testmic" of the test daemon as the engine sees it.
namespace PulseTestDevice {

// A source of the daemon as Qt Multimedia lists it, when it does.
inline std::optional<AdvancedAudioDeviceInfo> named(const QString& p_name)
{
    for (const AdvancedAudioDeviceInfo& device : AdvancedAudioDeviceInfo::availableInputDevices()) {
        if (device.name() == p_name)
            return device;
    }
    return std::nullopt;
}

inline std::optional<AdvancedAudioDeviceInfo> testmic()
{
    return named(QStringLiteral("testmic"));
}

// Stores the sensitivity that gives a generic microphone at an endpoint level of 0 dB the offset
// p_offset: offset = -sensitivity - 20 log10(20 uPa) - 10 log10(0.5) - level.
inline void storeOffset(AdvancedAudioDeviceInfo& p_device, double p_offset)
{
    p_device.setSensitivity(-p_offset - 20.0 * std::log10(2e-5) - 10.0 * std::log10(0.5), true);
}

} // namespace PulseTestDevice
