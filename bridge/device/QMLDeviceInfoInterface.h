#pragma once

#include "device/AdvancedAudioDeviceInfo.h"
#include "processing/CalibrationReading.h"
#include "processing/ProcessingResults.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class AudioInputWatch;
class CalibrationProcessingModule;
class DeviceAudioInput;
class QMLDeviceInfo;
class UnsavedCalibration;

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
// Every listing runs on a thread of Qt's pool, the start's too: an audio server that does not
// answer keeps it waiting for seconds, never the window (searchingMicrophone meanwhile).
//
// Where the endpoint layer lists the capture devices (PulseAudio on Linux), each refresh sees the
// audio server as it is now. While none is found (the program started before its audio server,
// at log-on), the facade asks the endpoint layer every few seconds, off the GUI thread, whether one
// is there now (one short connection: nothing worth measuring); once one is, the list is made again
// and the user told. A calibration, or a measurement (through refreshWhenNoDevice), that starts
// while none is known lists them again first, as the user's search does.
//
// The microphone chosen last (InputDeviceId in the settings) stays chosen across starts: when it is
// not there at start (a USB microphone not yet plugged in, its source unloaded), no other device
// takes its place and nothing is written over its identifier. The facade says it waits for it
// (absentMicrophone, and a message), measuring and calibrating are refused meanwhile, and the
// facade asks the endpoint layer every few seconds, off the GUI thread, whether it is listed;
// once it is, it becomes the current device and the user is told. Choosing another microphone
// is the user's act: the search takes the first device listed, as on a first start.
//
// A listing that the audio server did not answer (none runs, or it hangs) lists nothing, but
// says nothing of the microphones: the facade says that the server does not answer
// (serverUnanswered, and a message), not that the chosen microphone is absent, and waits as for
// an absent one. Once the server answers the look, the list is made again: the chosen microphone
// is taken, or found absent and said so.
//
// The calibration's input is watched as the measurement's is (AudioInputWatch): a microphone that
// stops delivering is reported after a while; one that is lost stops the calibration at once, and
// its last result can no longer be applied: the calibration has to be started again.
//
// Only a calibrator's reading is applied (CalibrationReading): while the calibration runs, its
// last seconds steady, not clipped, proposing a sensitivity a microphone has, and a 1 kHz tone
// (nearly all their energy in the 1 kHz octave band, which the module measures). Otherwise the
// page shows why not (calibrationRefusal) and applyCalibration refuses with that reason. A
// calibration whose input stops delivering (a suspended source) has no reading after
// readingTimeoutMs (firstReadingTimeoutMs after a start).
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
    Q_PROPERTY(bool calibrationApplicable READ calibrationApplicable NOTIFY calibrationReadingChanged)
    Q_PROPERTY(QString calibrationRefusal READ calibrationRefusal NOTIFY calibrationReadingChanged)
    Q_PROPERTY(QString absentMicrophone READ absentMicrophone NOTIFY absentMicrophoneChanged)
    Q_PROPERTY(bool listingDevices READ listingDevices NOTIFY listingDevicesChanged)
    Q_PROPERTY(bool searchingMicrophone READ searchingMicrophone NOTIFY searchingMicrophoneChanged)
    Q_PROPERTY(bool serverUnanswered READ serverUnanswered NOTIFY serverUnansweredChanged)
    Q_PROPERTY(bool calibrationUnsaved READ calibrationUnsaved NOTIFY calibrationUnsavedChanged)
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
    // The calibration runs and its reading is a calibrator's: applyCalibration stores it.
    bool calibrationApplicable() const;
    // While a calibration runs and its reading cannot be applied: why, for the user (translated);
    // empty otherwise.
    QString calibrationRefusal() const;
    CalibrationReading::Verdict calibrationVerdict() const { return m_reading.verdict(); }

    // A second later than this after the last result, the calibration's input no longer delivers.
    static constexpr int readingTimeoutMs = 3000;
    // The same for the first result of a start: the input drops its first two seconds, and an
    // audio server may take some more to deliver the first sound.
    static constexpr int firstReadingTimeoutMs = 8000;
    // The name of the chosen microphone while the facade waits for it; empty otherwise.
    QString absentMicrophone() const { return m_absentName; }
    // The message that says the facade waits for the chosen microphone, or for the audio server
    // that did not answer the last listing; empty when it does not wait.
    QString absenceMessage() const;
    // The audio server did not answer the last listing: no microphone could be listed.
    bool serverUnanswered() const { return m_serverUnanswered; }
    // Why nothing can be measured while no microphone is known and one may come: the chosen one
    // is absent (absenceMessage), or the audio server is being asked (searchingMicrophone). Empty
    // otherwise.
    QString noDeviceMessage() const;

    // Asked before the user's search replaces the current device: a message that refuses it (a
    // concert waits for its start with this microphone), or an empty text that allows it.
    using ChangeRefusal = std::function<QString()>;
    void setChangeRefusal(ChangeRefusal p_refusal) { m_changeRefusal = std::move(p_refusal); }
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

    // Lists the devices again, off the GUI thread, when no capture device is known: the chosen
    // microphone when it is there now (or still waits for it), else the first device, as on a
    // first start; nothing otherwise (a known device stays the current one). The caller finds the
    // device there only once the listing is back (searchingMicrophone until then), and the user is
    // told when one is found.
    void refreshWhenNoDevice();

    // Starts the calibration on the current device in its preferred format; false, after error(),
    // when there is no device or the device does not offer that format.
    Q_INVOKABLE bool startCalibration();
    Q_INVOKABLE void stopCalibration();
    // Stores the proposed sensitivity as the current device's, from a 94 dB calibration (which
    // drops a loaded frequency response). Refused with error() while no result of a calibration
    // of the current device exists, while its reading is not applicable (calibrationRefusal), or
    // when the input clipped during the calibration.
    Q_INVOKABLE void applyCalibration();
    // Asked before the window quits: empty when every calibration taken is saved (after a last
    // try), else the question that tells the user it is lost if the program quits now.
    Q_INVOKABLE QString unsavedCalibrationWarning();
    // A calibration taken waits unsaved (the device store's disk is full): lost if the program
    // stops before it is saved.
    bool calibrationUnsaved() const;
    // The user's search: lists the devices again and makes the first one current (the user
    // chooses it). A running calibration is stopped first: its input still reads the device it
    // was started on. Refused, with error(), when the change refusal says so.
    Q_INVOKABLE void refreshDeviceList();
    // The user's search: refreshDeviceList with the listing off the GUI thread (a server that does
    // not answer keeps it waiting for seconds); the new current device comes once the listing is
    // back. A search asked while one is under way lists again after it.
    Q_INVOKABLE void searchDevices();
    // A search is under way: the audio server is being asked for its microphones.
    bool listingDevices() const { return m_listingDevices; }
    // A search is under way while no microphone is known (the start's first listing, a server
    // that does not answer): nothing can be measured until it is back.
    bool searchingMicrophone() const { return m_searchingMicrophone; }

signals:
    void currentDeviceChanged();
    void calibrationStartedChanged();
    void correctionResultsChanged();
    // Declared for QML bindings; nothing emits it.
    void volumeChanged();
    void calibrationResultAvailableChanged();
    void calibrationReadingChanged();
    void absentMicrophoneChanged();
    void listingDevicesChanged();
    void searchingMicrophoneChanged();
    void serverUnansweredChanged();
    void calibrationUnsavedChanged();
    // calibrationClipping or calibrationClipped changed.
    void calibrationClippingChanged();
    // A refused request, or a current device whose calibration is lost, in a text for the user
    // (translated).
    void error(QString p_error);

private slots:
    void onProcessingResultsReady(ProcessingResults p_result);

private:
    QMLDeviceInfoInterface();
    // Which device a listing makes current: the chosen one (kept while absent), or the first.
    enum class Selection
    {
        Chosen,
        First
    };
    // The devices of one listing; answered is false when the audio server did not answer.
    struct Listing
    {
        QList<AdvancedAudioDeviceInfo> devices;
        bool answered = true;
    };
    static Listing listDevices();
    // What the look found: the server did not answer, or it did and the device looked for (the
    // chosen one, or any) is listed or not.
    enum class Look
    {
        Unanswered,
        NotListed,
        Listed
    };
    // Makes the device of p_listing that p_selection says current.
    void selectDevice(Selection p_selection, Listing p_listing);
    void setServerUnanswered(bool p_unanswered);
    // True, after telling the user why, when the current device may not be changed now.
    bool refuseChange();
    void setAbsentId(const QString& p_id);
    void setCalibrationResultAvailable(bool p_available);
    // The reading starts afresh: at every start and stop, and when the input stops delivering.
    void clearReading();
    void setClipped(bool p_clipped);
    // Logs and tells the user when the current device's stored calibration has lost its
    // sensitivity: it reads as not calibrated, and measuring it is refused.
    void reportLostCalibration();
    // A calibration just taken that the device store could not save: the user is told it is in
    // force but unsaved, and it is saved at the minute once there is room.
    void reportUnsavedCalibration();
    void onMicrophoneLost(const QString& p_microphone);
    // Looks for devices while none is known, and only then.
    void updateDeviceLook();
    void lookForDevices();
    void onDevicesLooked();
    // Lists the devices off the GUI thread, then makes current the one p_selection says. One
    // listing at a time: a user's search asked meanwhile lists again afterwards.
    void requestListing(Selection p_selection);
    void startListing(Selection p_selection);
    void onDevicesListed();
    void setListingDevices(bool p_listing);
    void updateSearching();

    QList<AdvancedAudioDeviceInfo> m_devices;
    QMLDeviceInfo* m_currentDevice = nullptr;
    DeviceAudioInput* m_audioInput = nullptr;
    AudioInputWatch* m_inputWatch = nullptr;
    std::unique_ptr<CalibrationProcessingModule> m_calibrationModule;
    // Saves at the promised minute what the store could not save, and tells what is lost at quit.
    UnsavedCalibration* m_unsaved = nullptr;
    ProcessingResults m_lastResult;
    double m_newSensitivity = 0.0;
    bool m_resultAvailable = false;
    CalibrationReading m_reading;
    // Runs from the start and from each result; its time-out means that the input no longer
    // delivers (m_readingLost, until the next result or start).
    QTimer m_readingTimer;
    bool m_readingLost = false;
    bool m_clipped = false;
    QTimer m_deviceLookTimer;
    // The look for a capture endpoint, on a thread of Qt's pool: whether one (or the absent chosen
    // one) is listed.
    QFutureWatcher<Look> m_deviceLook;
    QString m_absentId;
    QString m_absentName;
    ChangeRefusal m_changeRefusal;
    // Every listing (the start's, the user's search, the one a start without a microphone or the
    // look asks for), on a thread of Qt's pool: the devices listed.
    QFutureWatcher<Listing> m_listing;
    Selection m_listingSelection = Selection::Chosen;
    bool m_listingDevices = false;
    bool m_listAgain = false;
    // The start's listing is under way (or waits for the one under way).
    bool m_startListing = false;
    bool m_searchingMicrophone = false;
    bool m_serverUnanswered = false;
};
