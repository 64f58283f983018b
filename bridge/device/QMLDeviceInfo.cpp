#include "device/QMLDeviceInfo.h"

#include "device/CalibrationServiceSettings.h"
#include "device/CalibrationText.h"
#include "settings/ApplicationSettings.h"

#include <QFile>
#include <QSettings>

#include <cmath>

QMLDeviceInfo::QMLDeviceInfo(const AdvancedAudioDeviceInfo& p_device)
    : QObject(nullptr), AdvancedAudioDeviceInfo(p_device)
{
}

QMLDeviceInfo::~QMLDeviceInfo() = default;

int QMLDeviceInfo::defaultSampleRate() const
{
    return preferredFormat().sampleRate();
}

int QMLDeviceInfo::defaultSampleSize() const
{
    return preferredFormat().sampleSize();
}

bool QMLDeviceInfo::hasFrequencyResponse() const
{
    return !frequencyResponse().isEmpty();
}

void QMLDeviceInfo::setSensitivity(double p_value)
{
    AdvancedAudioDeviceInfo::setSensitivity(p_value, false);
    calibrationLoaded();
}

void QMLDeviceInfo::calibrationLoaded()
{
    emit calibratedChanged();
    emit calibrationDateTimeChanged();
    emit hasFrequencyResponseChanged();
    emit sensitivityChanged();
    emit customSensitivityChanged();
    emit serialNumberChanged();
}

bool QMLDeviceInfo::loadCalibrationFileImp(QString p_filePath)
{
    QFile file(p_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return takeCalibrationText(CalibrationText::decode(file.readAll()));
}

bool QMLDeviceInfo::loadCalibrationNetworkImp()
{
    const QSettings& settings = *ApplicationSettings::instance()->settings();
    return takeCalibrationText(downloadCalibration(CalibrationServiceSettings::address(settings),
                                                   CalibrationServiceSettings::timeLimitMs(settings)));
}

bool QMLDeviceInfo::takeCalibrationText(const QString& p_text)
{
    // A text without sensitivity would leave the device as it was while the page reports a
    // loaded calibration (and stores the serial number typed for it).
    const std::optional<double> value = CalibrationText::sensitivity(p_text);
    if (!value || !std::isfinite(*value))
        return false;
    parseCalibration(p_text);
    return true;
}

void QMLDeviceInfo::setSerialNumberImp(QString p_serialNumber)
{
    setSerialNumber(p_serialNumber);
    emit serialNumberChanged();
}

QVector<double> QMLDeviceInfo::getRange(int p_sampleSize, double p_sensitivity) const
{
    return AdvancedAudioDeviceInfo::getRange(p_sampleSize, p_sensitivity);
}
