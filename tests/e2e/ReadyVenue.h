#pragma once

// A venue ready to measure, as an evening before left it, for the tests that start the whole
// program: the venue "Club" selected with its room "Main hall" and the room's calibration (no
// correction), the microphone calibrated, capturing at 48 kHz in 16 bits. Each test adds the
// settings of its own (the recording chosen, the limits, remote mode).

#include "LevelTestSupport.h"
#include "ProgramRun.h"

#include <QSettings>

namespace ReadyVenue {

// p_sensitivity: the microphone's level of a 94 dB calibrator, in dB re full scale.
inline void write(const ProgramRun::Home& p_home, const QString& p_microphone, double p_sensitivity)
{
    p_home.storeCalibratedMicrophone(p_microphone, p_sensitivity);
    const QVector<double> zeros(10, 0.0);
    LevelTest::writeFile(p_home.path("share/VELMIRA/musiccalibration_2024_02_01_18_30_00_Main hall.txt"),
                         LevelTest::completeCalibration("Club", "Main hall", p_microphone.toUtf8(),
                                                        {80.0, 81.0}, zeros, zeros, zeros),
                         QDateTime::currentDateTime().addDays(-1));
    QSettings settings(p_home.settingsFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("General/Establishment"), QStringLiteral("Club"));
    settings.setValue(QStringLiteral("General/Rooms"), QStringList{QStringLiteral("Main hall")});
    settings.setValue(QStringLiteral("General/RoomIndex"), 0);
    settings.setValue(QStringLiteral("General/InputDeviceSampleRate"), 48000);
    settings.setValue(QStringLiteral("General/InputDeviceSampleSize"), 16);
}

} // namespace ReadyVenue
