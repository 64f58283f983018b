#pragma once

#include <QAudioDeviceInfo>
#include <QList>
#include <QString>

// Capture devices for tests. An audio plugin linked into the test (realm "fake") makes Qt
// Multimedia list them like real devices, so the code under test gets true QAudioDeviceInfo
// objects with the names, rates and sizes the test chooses. Inputs only; they cannot be opened.
namespace FakeAudioDevices {

struct Device
{
    QString name;
    QList<int> sampleRates{44100, 48000};
    QList<int> sampleSizes{16, 24};
    QList<int> channelCounts{1, 2};
};

// Leaves the fake devices alone in Qt Multimedia's lists by removing the system's plugin folders
// from the library paths. Call before the first use of audio devices.
void useOnlyFakeDevices();

// Adds an input device, or replaces the one with the same name, and returns it as Qt Multimedia
// lists it.
QAudioDeviceInfo add(const Device& p_device);
// Removes every fake device.
void clear();

} // namespace FakeAudioDevices
