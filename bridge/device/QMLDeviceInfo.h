#pragma once

#include "device/AdvancedAudioDeviceInfo.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

// One capture device shown to QML: the device's queries as properties (each read from the device,
// and so from the device store, at every read), the calibration operations the Settings page
// calls, and change signals that the page raises through calibrationLoaded after a load.
//
// qt_metacast also answers for "AdvancedAudioDeviceInfo", giving the device.
class QMLDeviceInfo : public QObject, public AdvancedAudioDeviceInfo
{
    Q_OBJECT

    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QList<int> supportedSampleRates READ supportedSampleRates CONSTANT)
    Q_PROPERTY(int defaultSampleRate READ defaultSampleRate CONSTANT)
    Q_PROPERTY(QList<int> supportedSampleSizes READ supportedSampleSizes CONSTANT)
    Q_PROPERTY(int defaultSampleSize READ defaultSampleSize CONSTANT)
    Q_PROPERTY(bool hasSerialNumber READ hasSerialNumber CONSTANT)
    Q_PROPERTY(QString serialNumber READ serialNumber WRITE setSerialNumberImp NOTIFY serialNumberChanged)
    Q_PROPERTY(bool calibrated READ calibrated NOTIFY calibratedChanged)
    Q_PROPERTY(QDateTime calibrationDateTime READ calibrationDateTime NOTIFY calibrationDateTimeChanged)
    Q_PROPERTY(bool hasFrequencyResponse READ hasFrequencyResponse NOTIFY hasFrequencyResponseChanged)
    Q_PROPERTY(double sensitivity READ sensitivity WRITE setSensitivity NOTIFY sensitivityChanged)
    Q_PROPERTY(bool isCustomSensitivity READ isCustomSensitivity WRITE setCustomSensitivity NOTIFY
                   customSensitivityChanged)

public:
    // A copy of the device, without parent.
    explicit QMLDeviceInfo(const AdvancedAudioDeviceInfo& p_device);
    ~QMLDeviceInfo() override;

    int defaultSampleRate() const;
    int defaultSampleSize() const;
    bool hasFrequencyResponse() const;

    using AdvancedAudioDeviceInfo::setSensitivity;
    // A sensitivity typed by the user: not from a 94 dB calibration. Emits the six device signals.
    void setSensitivity(double p_value);

    // Emits the six device signals, so that QML reads every calibration property again.
    Q_INVOKABLE void calibrationLoaded();
    // Takes sensitivity and frequency response from a calibration text file. False, and nothing
    // changed, when the file cannot be read or is larger than a calibration text, or when its
    // text states no sensitivity or gives more response points than a maker's. Emits nothing.
    Q_INVOKABLE bool loadCalibrationFileImp(QString p_filePath);
    // The same from the maker's calibration service, for the serial number of a Umik, at the
    // address and within the time limit of the application settings. False, and nothing changed,
    // when nothing was downloaded or the text is not taken, as for a file. Emits nothing.
    Q_INVOKABLE bool loadCalibrationNetworkImp();
    // Stores the serial number (an empty one removes it), then emits serialNumberChanged.
    Q_INVOKABLE void setSerialNumberImp(QString p_serialNumber);
    // [lowest, highest] measurable level in dB SPL.
    Q_INVOKABLE QVector<double> getRange(int p_sampleSize, double p_sensitivity) const;

signals:
    void calibratedChanged();
    void calibrationDateTimeChanged();
    void hasFrequencyResponseChanged();
    void sensitivityChanged();
    void customSensitivityChanged();
    // Declared for QML bindings; nothing emits it.
    void rangeChanged();
    void serialNumberChanged();
};
