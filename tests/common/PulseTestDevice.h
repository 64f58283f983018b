#pragma once

#include "device/AdvancedAudioDeviceInfo.h"

#include <cmath>
#include <optional>

// The virtual microphone "testmic" of the test daemon as the engine sees it.
namespace PulseTestDevice {

inline std::optional<AdvancedAudioDeviceInfo> testmic()
{
    for (const AdvancedAudioDeviceInfo& device : AdvancedAudioDeviceInfo::availableInputDevices()) {
        if (device.name() == QLatin1String("testmic"))
            return device;
    }
    return std::nullopt;
}

// Stores the sensitivity that gives a generic microphone at an endpoint level of 0 dB the offset
// p_offset: offset = -sensitivity - 20 log10(20 uPa) - 10 log10(0.5) - level.
inline void storeOffset(AdvancedAudioDeviceInfo& p_device, double p_offset)
{
    p_device.setSensitivity(-p_offset - 20.0 * std::log10(2e-5) - 10.0 * std::log10(0.5), true);
}

} // namespace PulseTestDevice
