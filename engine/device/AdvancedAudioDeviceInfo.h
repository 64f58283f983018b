#pragma once

#include "device/CalibrationService.h"
#include "endpoint/CaptureEndpoints.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

#include <optional>

// Kind of measurement microphone, recognised by the device name.
enum class MicrophoneType : int
{
    Invalid = -1, // no capture device
    Generic = 0,
    Umik = 1,  // name contains "UMIK" or "U18", in any case
    Shure = 2, // name contains "Shure", in any case
    Mm6 = 3,   // name contains "MM-6" or "MM6", in any case
};

// One point of a microphone's frequency response: frequency in Hz, deviation in dB.
using FrequencyResponsePoint = QPair<double, double>;

// One audio capture device as the measurement engine needs it: the kind of microphone, how a level
// in dB full scale becomes dB SPL (dBOffset), the formats to offer, the system's capture endpoint
// behind it (its master level) and the calibration data kept for it in the device store.
//
// The capture device is one that Qt Multimedia lists, or, where the system's endpoint layer lists
// the capture devices itself (CaptureEndpoints::listsCaptureDevices: PulseAudio on Linux), the
// endpoint itself, read through the endpoint's own capture stream. Either way the device is named
// and identified as Qt Multimedia names it, so that its calibration stays in the same store group.
//
// A plain copyable value without virtual operations. Copies share nothing in memory; they meet in
// the device store, through the endpoint id. The queries are const but refresh the copy's cached
// values: store-backed queries copy the stored value into the field, and the volume getters read
// the endpoint again when their value is more than 10 seconds old. One copy is therefore not to be
// used from two threads at once; the store itself may be (DeviceStore).
class AdvancedAudioDeviceInfo
{
public:
    // A device without capture device: type Invalid, no endpoint, no store.
    AdvancedAudioDeviceInfo();
    // Opens the device store, matches the system's capture endpoint (which may switch its system
    // effects off), takes the type from the name and reads the endpoint volume.
    explicit AdvancedAudioDeviceInfo(const QAudioDeviceInfo& p_device);
    // The same for a capture device that is the endpoint itself (as listed by the endpoint layer):
    // the endpoint is the one matched, without asking the system again.
    explicit AdvancedAudioDeviceInfo(const CaptureEndpoints::Endpoint& p_endpoint);

    // Every capture device that supports more than one sample rate, each fully constructed, in the
    // order listed: the endpoints of the endpoint layer where it lists the capture devices (asked
    // afresh at every call), else every audio input of Qt Multimedia.
    static QList<AdvancedAudioDeviceInfo> availableInputDevices();
    // The same, nullopt when the endpoint layer lists the devices and its audio service did not
    // answer (CaptureEndpoints::answeredEndpoints): no device listed because none could be asked.
    static std::optional<QList<AdvancedAudioDeviceInfo>> answeredInputDevices();

    // Qt Multimedia's device; null for a device without capture device and for an endpoint device.
    const QAudioDeviceInfo& deviceInfo() const { return m_device; }
    // The capture device is the system's endpoint, read through its own capture stream
    // (CaptureEndpoints::openCapture) and not through Qt Multimedia.
    bool isEndpointDevice() const { return m_endpoint.has_value(); }
    // There is a capture device behind this one: false for the default device and for the empty
    // device that stands for none found.
    bool hasCaptureDevice() const { return isEndpointDevice() || !m_device.isNull(); }
    QString name() const;
    // The text for people that the system gives the device, where it gives one (the server's
    // description of a PulseAudio source); else the name.
    QString description() const;
    QString id() const { return m_id; }
    MicrophoneType type() const { return static_cast<MicrophoneType>(m_type); }

    bool isFormatSupported(const QAudioFormat& p_format) const;
    // 48000 Hz, mono, little-endian signed PCM, 24 bits for a Umik and 16 otherwise; the device's
    // nearest format when it does not support that one.
    QAudioFormat preferredFormat() const;
    QList<int> supportedSampleRates() const;
    QList<int> supportedSampleSizes() const;

    bool hasSerialNumber() const;
    QString serialNumber() const;
    // A stored text that is no number, or a number outside MicrophoneRanges, leaves the value this
    // copy read last (logged once).
    double sensitivity() const;
    // While held (a running measurement), the sensitivity read last stays in force against a
    // stored value changed by another program or by hand (logged once); a calibration this
    // program stores is taken at once.
    void holdSensitivity(bool p_hold);
    bool isCustomSensitivity() const;
    // What is wrong with the stored calibration data, whatever the stored flag says.
    enum class CalibrationLoss
    {
        None,
        // No sensitivity that is a number: missing, in a store cut short, or a text such as "abc".
        SensitivityMissing,
        // A number no microphone has (MicrophoneRanges), such as 1e308.
        SensitivityOutOfRange,
        // A point of the stored frequency response outside MicrophoneRanges.
        ResponseOutOfRange
    };
    // The stored flag, when the stored calibration data are a microphone's (calibrationLoss is
    // None): a calibration whose sensitivity or response is lost is none.
    bool calibrated() const;
    // The store says calibrated but its data are not a microphone's (calibrationLoss): the device
    // is not calibrated until calibrated again.
    bool calibrationLost() const;
    CalibrationLoss calibrationLoss() const;
    // Invalid without endpoint id or stored date.
    QDateTime calibrationDateTime() const;
    double analogGain() const;
    QVector<FrequencyResponsePoint> frequencyResponse() const;

    // The decibels to add to 10*log10 of a mean square in full-scale units to obtain dB SPL.
    double dBOffset() const;
    // [lowest, highest] measurable level in dB SPL for a sample size and a sensitivity.
    QVector<double> getRange(int p_sampleSize, double p_sensitivity) const;

    // A value that is not finite, or outside MicrophoneRanges, changes nothing (it is logged) and
    // gives false.
    bool setSensitivity(double p_value, bool p_custom);
    void setCustomSensitivity(bool p_custom);
    // An empty serial number removes the stored one.
    void setSerialNumber(const QString& p_serialNumber);
    // Empties the response in memory and removes the stored one.
    void removeFrequencyResponse();

    // Microphone calibration text: a sensitivity line and frequency/dB lines (CalibrationText).
    // True when the text was taken; a text without sensitivity, or with more response points than
    // CalibrationText::maxPoints, or with a sensitivity or a response point outside
    // MicrophoneRanges (logged), changes nothing.
    bool parseCalibration(const QString& p_text);
    // False when the file cannot be opened for reading or is larger than a calibration text can
    // be (CalibrationText::maxBytes); true otherwise, also when its text was not taken.
    bool loadCalibrationFile(const QString& p_filePath);
    // Downloads the calibration text of this Umik's serial number from the calibration service
    // and parses it. False when there is no serial number, the device is no Umik, the download
    // fails or takes longer than p_timeoutMs, or the service does not know the serial number.
    // Runs a local event loop while it waits.
    bool loadCalibrationNetwork(const QUrl& p_serviceUrl = CalibrationService::defaultServiceUrl(),
                                int p_timeoutMs = CalibrationService::defaultTimeoutMs);
    // The download of loadCalibrationNetwork without the parsing: the decoded text, or an empty
    // text whenever loadCalibrationNetwork would return false.
    QString downloadCalibration(const QUrl& p_serviceUrl = CalibrationService::defaultServiceUrl(),
                                int p_timeoutMs = CalibrationService::defaultTimeoutMs) const;
    void saveFrequencyResponse();

    // The system's capture endpoint (through CaptureEndpoints::instance).
    // Sets m_id from the active endpoint that carries the device's name (the last of several) and
    // has the companion tool switch its system effects off where that is needed.
    void checkAudioEnhancements();
    // Reads the endpoint's master level and scalar; a failure keeps the values.
    void refreshVolume() const;
    // The endpoint's scalar (0..1, -1 until read) and level in dB (-1 until read), read again first
    // when the last read by these getters is more than 10 seconds old.
    double volumeScalar() const;
    double volumeDb() const;
    // Sets the endpoint's master level to the step nearest to p_levelDb within its range, then
    // reads level and scalar back.
    void setVolumeDb(double p_levelDb);
    // While held, the volume getters answer p_levelDb and p_scalar without asking the system: the
    // endpoint's volume is kept there by whoever holds it (a capture stream that sets it back when
    // it moves), and a read in the moment it is away would apply the moved volume for seconds.
    void holdVolume(double p_levelDb, double p_scalar);
    // The getters ask the system again, at once.
    void releaseVolume();

private:
    // Reads a key of the device's group: the stored value when there is an endpoint id and the
    // group holds the key, else an invalid QVariant.
    QVariant storedValue(const QString& p_key) const;
    // While held: whether a stored sensitivity that is a number is to be left aside.
    bool keepsHeldSensitivity(double p_stored) const;
    void store(const QString& p_key, const QVariant& p_value) const;
    void refreshVolumeWhenStale() const;
    void takeTypeFromName();
    // The rest of a construction from a capture device, once the endpoint is matched.
    void completeConstruction();
    // The matched endpoint becomes the device's; switches its system effects off where needed.
    void takeEndpoint(const QString& p_id);
    // The capture device's own offers: Qt Multimedia's, or those of the endpoint's stream.
    QAudioFormat ownPreferredFormat() const;
    QAudioFormat nearestFormat(const QAudioFormat& p_format) const;
    QList<int> ownSampleRates() const;
    QList<int> ownSampleSizes() const;

    QAudioDeviceInfo m_device;
    // The endpoint, for a capture device that is the endpoint itself.
    std::optional<CaptureEndpoints::Endpoint> m_endpoint;
    int m_type = static_cast<int>(MicrophoneType::Invalid);
    QString m_id;
    mutable QString m_serialNumber;
    mutable double m_volumeScalar = -1.0;
    mutable double m_volumeDb = -1.0;
    mutable QDateTime m_volumeTime;
    bool m_volumeHeld = false;
    mutable double m_sensitivity = 0.0;
    // The stored sensitivity was found to be no number, and logged.
    mutable bool m_storedSensitivityUnreadable = false;
    bool m_sensitivityHeld = false;
    // A stored sensitivity changed elsewhere while held, and logged.
    mutable bool m_storedSensitivityIgnored = false;
    mutable bool m_customSensitivity = false;
    mutable double m_analogGain = 0.0;
    mutable bool m_calibrated = false;
    double m_presetGain = 0.0;
    mutable QVector<FrequencyResponsePoint> m_frequencyResponse;
    QVector<double> m_gainTable;
};
