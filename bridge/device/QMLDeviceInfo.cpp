/*
 * Exposes a copy of one capture device to QML, forwarding most queries to AdvancedAudioDeviceInfo.
 * Calibration is loaded from a file, or downloaded at the address and within the time limit of the
 * application settings. The two load methods emit nothing, so QML calls calibrationLoaded
 * afterwards to make every calibration property be read again. setSensitivity and
 * setSerialNumberImp emit their signals themselves.
 */
#include "device/QMLDeviceInfo.h"

#include "device/CalibrationServiceSettings.h"
#include "device/CalibrationText.h"
#include "settings/ApplicationSettings.h"

#include <QSettings>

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
    // False marks a typed value; the calibrator's path in the interface passes true.
    AdvancedAudioDeviceInfo::setSensitivity(p_value, false);
    // calibratedChanged, emitted here, is what the interface listens to in order to report a
    // calibration that the store could not save.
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
    // No value when the file cannot be read, and parseCalibration is then never called.
    const std::optional<QString> text = CalibrationText::readFile(p_filePath);
    // A text that is not taken leaves the device as it was: the page must not report a loaded
    // calibration (nor store the serial number typed for it).
    return text && parseCalibration(*text);
}

bool QMLDeviceInfo::loadCalibrationNetworkImp()
{
    // Both settings are read again at every download.
    const QSettings& settings = *ApplicationSettings::instance()->settings();
    return parseCalibration(downloadCalibration(CalibrationServiceSettings::address(settings),
                                                CalibrationServiceSettings::timeLimitMs(settings)));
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
