#pragma once

#include "device/AdvancedAudioDeviceInfo.h"
#include "processing/ProcessingResults.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class AudioInputWatch;
class CalibrationProcessingModule;
class DeviceAudioInput;
class QMLDeviceInfo;

// The capture devices and the 94 dB sensitivity calibration, for QML ("QMLAudioDevicesInfo").
//
// Builds the list of capture devices and chooses the current device: on Linux only the devices
// that are PulseAudio sources (the system's default source first), then the known measurement
// microphones moved to the front. The current device's identifier and preferred rate and size go
// into the application settings. The calibration runs on an audio input and a calibration module
// of its own: each result proposes the sensitivity that would have read the calibrator's 94 dB.
//
// There is always a current device object; when no capture device is found it is an empty one
// (no name, no identifier). It is replaced at every refresh, announced by currentDeviceChanged.
//
// Where the endpoint layer lists the capture devices (PulseAudio on Linux), each refresh sees the
// audio server as it is now. While none is found (the program started before its audio server,
// at log-on), the facade asks the endpoint layer every few seconds, off the GUI thread, whether one
// is there now (one short connection: nothing worth measuring); once one is, the list is made again
// and the user told. A calibration, or a measurement (through refreshWhenNoDevice), that starts
// while none is known lists them again first, as the user's search does.
//
// The calibration's input is watched as the measurement's is (AudioInputWatch): a microphone that
// stops delivering is reported after a while; one that is lost stops the calibration at once, and
// its last result can no longer be applied: the calibration has to be started again. An input
// that clips reads low: the interface shows it while it lasts (calibrationClipping), and a
// calibration during which it clipped cannot be applied (calibrationClipped).
class QMLDeviceInfoInterface : public QObject
{
    Q_OBJECT

    Q_PROPERTY(QMLDeviceInfo* currentDevice READ currentDevice NOTIFY currentDeviceChanged)
    Q_PROPERTY(bool calibrationStarted READ calibrationStarted NOTIFY calibrationStartedChanged)
    Q_PROPERTY(bool calibrationResultAvailable READ calibrationResultAvailable NOTIFY
                   calibrationResultAvailableChanged)
    Q_PROPERTY(double dbFS READ dbFS NOTIFY correctionResultsChanged)
    Q_PROPERTY(double leq READ leq NOTIFY correctionResultsChanged)
    Q_PROPERTY(double lAeq READ lAeq NOTIFY correctionResultsChanged)
    Q_PROPERTY(double lCeq READ lCeq NOTIFY correctionResultsChanged)
    Q_PROPERTY(double newSensitivity READ newSensitivity NOTIFY correctionResultsChanged)
    Q_PROPERTY(bool calibrationClipping READ calibrationClipping NOTIFY calibrationClippingChanged)
    Q_PROPERTY(bool calibrationClipped READ calibrationClipped NOTIFY calibrationClippingChanged)

public:
    // The facade, built on the first call (the application object must exist). It is destroyed
    // with the application object.
    static QMLDeviceInfoInterface* instance();
    // Destroys the facade; the next instance() builds a new one. Tests use it for a fresh facade.
    static void destroyInstance();

    ~QMLDeviceInfoInterface() override;

    QMLDeviceInfo* currentDevice() const;
    bool calibrationStarted() const;
    // True from the first result of a calibration started on the current device until the next
    // start or refresh of the device list.
    bool calibrationResultAvailable() const;
    double dbFS() const;
    double leq() const;
    double lAeq() const;
    double lCeq() const;
    double newSensitivity() const;
    // The last block of the calibration's input clipped.
    bool calibrationClipping() const;
    // The input clipped at least once since the calibration started: its proposal cannot be applied.
    bool calibrationClipped() const { return m_clipped; }

    // The devices of the last refresh, in their order; the current device is a copy of the first.
    QList<AdvancedAudioDeviceInfo> devices() const;
    // The watch over the calibration's input. For tests.
    AudioInputWatch* inputWatch() const { return m_inputWatch; }
    // How often the facade looks for a capture device while none is known (2 s). For tests.
    void setDeviceLookIntervalMs(int p_milliseconds) { m_deviceLookTimer.setInterval(p_milliseconds); }
    // Whether it is looking.
    bool isLookingForDevices() const { return m_deviceLookTimer.isActive(); }

    // Lists the devices again when no capture device is known, as the user's search does;
    // nothing otherwise (a known device stays the current one).
    void refreshWhenNoDevice();

    // Starts the calibration on the current device in its preferred format; false, after error(),
    // when there is no device or the device does not offer that format.
    Q_INVOKABLE bool startCalibration();
    Q_INVOKABLE void stopCalibration();
    // Stores the proposed sensitivity as the current device's, from a 94 dB calibration (which
    // drops a loaded frequency response). Refused with error() while no result of a calibration
    // of the current device exists, when the result measured nothing (silence), or when the input
    // clipped during the calibration.
    Q_INVOKABLE void applyCalibration();
    // Lists the devices again and makes a new current device. A running calibration is stopped
    // first: its input still reads the device it was started on.
    Q_INVOKABLE void refreshDeviceList();

signals:
    void currentDeviceChanged();
    void calibrationStartedChanged();
    void correctionResultsChanged();
    // Declared for QML bindings; nothing emits it.
    void volumeChanged();
    void calibrationResultAvailableChanged();
    // calibrationClipping or calibrationClipped changed.
    void calibrationClippingChanged();
    // A refused request, or a current device whose calibration is lost, in a text for the user
    // (translated).
    void error(QString p_error);

private slots:
    void onProcessingResultsReady(ProcessingResults p_result);

private:
    QMLDeviceInfoInterface();
    void setCalibrationResultAvailable(bool p_available);
    void setClipped(bool p_clipped);
    // Logs and tells the user when the current device's stored calibration has lost its
    // sensitivity: it reads as not calibrated, and measuring it is refused.
    void reportLostCalibration();
    void onMicrophoneLost(const QString& p_microphone);
    // Looks for devices while none is known, and only then.
    void updateDeviceLook();
    void lookForDevices();
    void onDevicesLooked();

    QList<AdvancedAudioDeviceInfo> m_devices;
    QMLDeviceInfo* m_currentDevice = nullptr;
    DeviceAudioInput* m_audioInput = nullptr;
    AudioInputWatch* m_inputWatch = nullptr;
    std::unique_ptr<CalibrationProcessingModule> m_calibrationModule;
    ProcessingResults m_lastResult;
    double m_newSensitivity = 0.0;
    bool m_resultAvailable = false;
    bool m_clipped = false;
    QTimer m_deviceLookTimer;
    // The look for a capture endpoint, on a thread of Qt's pool: whether one is listed.
    QFutureWatcher<bool> m_deviceLook;
};
