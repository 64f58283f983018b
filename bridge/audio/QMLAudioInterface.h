#pragma once

#include "audio/ConcertWindow.h"
#include "processing/MusicLevelProcessingModule.h"
#include "processing/MusicLevelResults.h"
#include "processing/ProcessingResults.h"
#include "records/CorrectionResult.h"
#include "time/MonotonicClock.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QQmlListProperty>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>
#include <optional>

class AdvancedAudioDeviceInfo;
class AudioInputWatch;
class DeviceAudioInput;
class FilterBankProcessingModule;
class QMLCorrectionModel;
class QMLRealTimeModel;
class SingleShotTimer;

// The object through which the QML interface runs the measurement engine (context property
// "QMLAudio"). It owns the measurement chain (capture input, filter bank, level module), the two
// chart models and its timers; switches measuring and recording on and off; publishes the
// uncorrected, fast and slow levels with their colour levels; adds a point to the long-term chart
// once a minute while recording or rehearsing; starts and stops recording by itself in the
// automatic mode; and tells the interface where screenshots and calibration pictures go.
//
// The interface drives the engine through two properties: recordMode (the kind of use: none, a
// concert, rehearsals, the automatic mode) and recordState (the step of the calibration procedure
// or the measurement it asks for). After every request recordState is read back from the level
// module, so a refused request shows as an unchanged state.
//
// Time: local dates and times come from Clock, the trigger duration and the spacing of the chart
// points from MonotonicClock (both in engine/time) and the concert window's checks and the
// automatic mode's wait for missing results from TimerSource, so tests drive hours in no time. The
// concert window is held against the wall clock at every check, once a second, so that it follows
// a clock set while it waits or runs.
//
// While measuring, the input is watched (AudioInputWatch). A microphone that stops delivering is
// reported after a while. A microphone that is lost is reported at once and nothing of another one
// is ever measured: a measurement (rehearsals, a concert and its record, the automatic mode) pauses
// and goes on by itself when the microphone is back; a room or console step is cancelled, to be
// started again. While a measurement waits for its microphone, lostMicrophone names it for the
// interface's sign of the loss, and nothing of it is shown, not even a last second that was still
// in the filter bank when the loss was told.
// started again. An input that clips (samples at full scale) reads low: the interface shows it
// while it lasts (inputClipping), and a room or console step during which it clipped is refused.
//
// Everything runs on the GUI thread; the filter bank's results arrive from its worker thread
// through a queued connection.
class QMLAudioInterface : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool audioMeasuring READ audioMeasuring WRITE setAudioMeasuring NOTIFY audioMeasuringChanged)
    Q_PROPERTY(bool audioRecording READ audioRecording WRITE setAudioRecording NOTIFY audioRecordingChanged)
    Q_PROPERTY(QString eventName READ eventName WRITE setEventName NOTIFY eventNameChanged)
    Q_PROPERTY(QDate eventDate READ eventDate NOTIFY eventNameChanged)
    Q_PROPERTY(double origLAeq READ origLAeq NOTIFY origLAeqChanged)
    Q_PROPERTY(double origLCeq READ origLCeq NOTIFY origLCeqChanged)
    Q_PROPERTY(double fastLAeq READ fastLAeq NOTIFY fastLAeqChanged)
    Q_PROPERTY(double slowLAeq READ slowLAeq NOTIFY slowLAeqChanged)
    Q_PROPERTY(int slowLAeqThemeIndex READ slowLAeqThemeIndex NOTIFY slowLAeqThemeIndexChanged)
    Q_PROPERTY(int fastLAeqThemeIndex READ fastLAeqThemeIndex NOTIFY fastLAeqThemeIndexChanged)
    Q_PROPERTY(double fastLCeq READ fastLCeq NOTIFY fastLCeqChanged)
    Q_PROPERTY(double slowLCeq READ slowLCeq NOTIFY slowLCeqChanged)
    Q_PROPERTY(int slowLCeqThemeIndex READ slowLCeqThemeIndex NOTIFY slowLCeqThemeIndexChanged)
    Q_PROPERTY(int fastLCeqThemeIndex READ fastLCeqThemeIndex NOTIFY fastLCeqThemeIndexChanged)
    Q_PROPERTY(qlonglong elapsedTime READ elapsedTime NOTIFY elapsedTimeChanged)
    Q_PROPERTY(QString deviceId READ deviceId NOTIFY deviceChanged)
    Q_PROPERTY(QAbstractItemModel* correctionModel READ correctionModel NOTIFY correctionModelChanged)
    Q_PROPERTY(QAbstractItemModel* realTimeModel READ realTimeModel NOTIFY realTimeModelChanged)
    Q_PROPERTY(QQmlListProperty<CorrectionResult> corrections READ corrections NOTIFY correctionsChanged)
    Q_PROPERTY(QString screenshotDir READ screenshotDir CONSTANT)
    Q_PROPERTY(QString calDir READ calDir CONSTANT)
    Q_PROPERTY(RecordMode recordMode READ recordMode WRITE setRecordMode NOTIFY recordModeChanged)
    Q_PROPERTY(MusicLevelProcessingModule::State recordState READ recordState WRITE setRecordState NOTIFY
                   recordStateChanged)
    Q_PROPERTY(bool concertArmed READ concertArmed NOTIFY concertArmedChanged)
    Q_PROPERTY(QString lostMicrophone READ lostMicrophone NOTIFY lostMicrophoneChanged)
    Q_PROPERTY(bool inputClipping READ inputClipping NOTIFY inputClippingChanged)

public:
    enum RecordMode
    {
        Undefined = -1, // not recording; measuring follows the record state
        Concert,        // an event: measurement with recording, at once or inside the time window
        Rehearsals,     // measurement without recording; levels shown and charted
        Automatic       // continuous: recording started and stopped by the trigger level
    };
    Q_ENUM(RecordMode)

    using State = MusicLevelProcessingModule::State;
    // The capture device that measuring uses: the current device of the device facade. Returns
    // nullptr when there is none.
    using DeviceSource = std::function<const AdvancedAudioDeviceInfo*()>;
    // Lists the capture devices again, as the user's search does; the device may come only later
    // (the listing does not wait for the audio server).
    using DeviceSearch = std::function<void()>;
    // Why there is no capture device: the message that the chosen microphone is absent (the
    // device facade waits for it) or that the audio server is being asked for it, or an empty text.
    using DeviceAbsence = std::function<QString()>;

    // The one facade, built on first use and destroyed with the application object.
    static QMLAudioInterface* instance();
    // The program uses instance(); tests build facades of their own.
    explicit QMLAudioInterface(QObject* p_parent = nullptr);
    ~QMLAudioInterface() override;

    // Where the current device comes from. Without a source there is no device: measuring is
    // refused as for a device that is not valid.
    void setCurrentDeviceSource(DeviceSource p_source);
    // Asked when measuring starts while the source gives no capture device (an audio server that
    // came up since the last listing); without a search the start is refused at once.
    void setDeviceSearch(DeviceSearch p_search);
    // Asked when measuring cannot start for want of a capture device: its message is said rather
    // than the one for a device that is not valid.
    void setDeviceAbsence(DeviceAbsence p_absence);

    // Colour level of a shown value against a limit: 0 idle (no value: not a number, or no level
    // that sound gives, see SignalProcessingToolbox::isSoundLevel), 1 below the limit minus 3 dB, 2
    // from the limit minus 3 dB up to the limit, both included, 3 above the limit. The limit counts
    // in whole decibels, truncated toward zero.
    static int colourLevel(double p_value, double p_limit);

    // The measurement chain, for tests and diagnostics.
    DeviceAudioInput* audioInput() const { return m_audioInput; }
    FilterBankProcessingModule* filterBank() const { return m_filterBank; }
    MusicLevelProcessingModule* levelModule() const { return m_levelModule; }
    QMLCorrectionModel* correctionChart() const { return m_correctionModel; }
    QMLRealTimeModel* realTimeChart() const { return m_realTimeModel; }
    // Whether the concert window's start and end are armed.
    bool isConcertStartArmed() const;
    bool isConcertEndArmed() const;

    // The spacing of the long-term chart's points; a longer time without results is a gap in it.
    static constexpr qint64 chartPointMs = 60000;

    // How often an armed or running concert window is held against the wall clock.
    static constexpr qint64 concertCheckMs = 1000;

    // Results come every second: in the automatic mode, once none has come for this long on top of
    // the trigger time, the level counts as below the trigger (the record stops).
    static constexpr qint64 missingResultMs = 2000;

    // The watch over the measuring input. For tests.
    AudioInputWatch* inputWatch() const { return m_inputWatch; }
    // How long measuring may go without a block of sound from the input before the user is told
    // (10 s; a block comes every second). For tests.
    void setNoSoundLimitMs(int p_milliseconds);

    // Has no effect (the settings page calls it when the user confirms remote mode).
    Q_INVOKABLE void startBackup() {}

public slots:
    bool audioMeasuring() const { return m_audioMeasuring; }
    void setAudioMeasuring(bool p_measuring);
    bool audioRecording() const { return m_audioRecording; }
    void setAudioRecording(bool p_recording);
    QString eventName() const { return m_eventName; }
    void setEventName(const QString& p_eventName);
    QDate eventDate() const { return m_eventDate; }
    double origLAeq() const { return m_origLAeq; }
    double origLCeq() const { return m_origLCeq; }
    double fastLAeq() const { return m_fastLAeq; }
    double slowLAeq() const { return m_slowLAeq; }
    int slowLAeqThemeIndex() const { return m_slowLAeqThemeIndex; }
    int fastLAeqThemeIndex() const { return m_fastLAeqThemeIndex; }
    double fastLCeq() const { return m_fastLCeq; }
    double slowLCeq() const { return m_slowLCeq; }
    int slowLCeqThemeIndex() const { return m_slowLCeqThemeIndex; }
    int fastLCeqThemeIndex() const { return m_fastLCeqThemeIndex; }
    qlonglong elapsedTime() const;
    QString deviceId() const { return m_deviceId; }
    QAbstractItemModel* correctionModel() const;
    QAbstractItemModel* realTimeModel() const;
    QQmlListProperty<CorrectionResult> corrections();
    QString screenshotDir() const;
    QString calDir() const;
    RecordMode recordMode() const { return m_recordMode; }
    void setRecordMode(QMLAudioInterface::RecordMode p_mode);
    State recordState() const { return m_recordState; }
    void setRecordState(MusicLevelProcessingModule::State p_recordState);
    // A concert waits for its time window to start: the room and its calibration must stay as
    // they are until then.
    bool concertArmed() const { return m_concertArmed; }
    // The microphone whose loss pauses measuring, until it is back; empty otherwise.
    QString lostMicrophone() const { return m_lostMicrophone; }
    // Why the current device may not be replaced now (a concert waits for its start with it), in a
    // text for the user; empty when it may.
    QString deviceChangeRefusal() const;
    // The last block of the measuring input clipped: its levels read low. Records keep them.
    bool inputClipping() const;

signals:
    void audioMeasuringChanged();
    void audioRecordingChanged();
    void eventNameChanged();
    void origLAeqChanged();
    void origLCeqChanged();
    void fastLAeqChanged();
    void slowLAeqChanged();
    void slowLAeqThemeIndexChanged();
    void fastLAeqThemeIndexChanged();
    void fastLCeqChanged();
    void slowLCeqChanged();
    void slowLCeqThemeIndexChanged();
    void fastLCeqThemeIndexChanged();
    void elapsedTimeChanged();
    void deviceChanged();
    void correctionModelChanged();
    void realTimeModelChanged();
    void correctionsChanged();
    // A translated message for the user.
    void error(const QString& error);
    void recordModeChanged();
    void recordStateChanged();
    void concertArmedChanged();
    void lostMicrophoneChanged();
    void inputClippingChanged();

private slots:
    void onProcessingResultsReady(const ProcessingResults& p_results);
    void onMusicLevelResultsReady(const MusicLevelResults& p_results);
    void onCorrectionMeasureAdded(const QVector<double>& p_LAeqs, const QVector<double>& p_LCeqs);

private:
    // A shown level with its colour level and their change signals.
    struct ShownLevel
    {
        double QMLAudioInterface::*value;
        int QMLAudioInterface::*themeIndex;
        void (QMLAudioInterface::*valueChanged)();
        void (QMLAudioInterface::*themeIndexChanged)();
    };

    const AdvancedAudioDeviceInfo* currentDevice() const;
    // Opens the current device and starts the chain; false (after the error) when it cannot.
    bool startMeasuring();
    // The record manager's limits and integration times from the settings, read now.
    void passLimitsToRecords();
    // The record manager's limits alone, whenever a limit or the adult/child choice changes: the
    // overruns are counted against the limits shown.
    void passLimits();
    void stopMeasuring();
    void resetShownValues();
    void setShownLevel(const ShownLevel& p_level, double p_value, double p_limit);
    void clearShownLevel(const ShownLevel& p_level);
    void updateTrigger(double p_fastLAeq);
    void onTriggerResultsMissing();
    // The mode chosen needs a measurement that could not start (the error is out): left, so that
    // nothing runs or records in it.
    bool leaveModeWithoutMeasurement();
    void addChartPoint(const MusicLevelResults& p_results);
    // The refusal of a measurement whose calibration was made in another venue or room, and of one
    // without a calibration.
    QString otherPlaceRefusal() const;
    QString noCalibrationRefusal() const;
    // What already refuses a concert chosen for later, in a text for the user; empty when nothing
    // does.
    QString concertRefusal() const;
    // The message for a validation of the console step that the level module refused or could not
    // write.
    QString calibrationFailure(const CalibrationCheck& p_check) const;
    // Loads the newest calibration of the room; its room measures replace the correction chart.
    bool loadCalibration(const QString& p_room);
    void readStateBack();
    void onLevelStateChanged();
    void onRoomChanged();
    // The concert window: armed when the concert mode is chosen with the window enabled.
    void armConcertWindow(const ConcertWindow& p_window);
    void disarmConcertWindow();
    void updateConcertArmed();
    // Starts or ends the concert when the wall clock has reached the window's start or end, and
    // checks again within a second.
    void checkConcertWindow();
    void onConcertStart();
    void onConcertEnd();
    // The microphone of the measurement is gone: nothing is measured until it is back.
    void onMicrophoneLost(const QString& p_microphone);
    void onMicrophoneBack(const QString& p_microphone, const QDateTime& p_lostAt);
    void setLostMicrophone(const QString& p_microphone);
    // Whether the input measured is lost: nothing that comes from it now is shown.
    bool inputLost() const;
    // The message that refuses measuring for want of a usable device (none, the chosen one absent,
    // one not calibrated); empty when p_device can be measured.
    QString deviceRefusal(const AdvancedAudioDeviceInfo* p_device) const;

    DeviceAudioInput* m_audioInput = nullptr;
    FilterBankProcessingModule* m_filterBank = nullptr;
    MusicLevelProcessingModule* m_levelModule = nullptr;
    bool m_audioMeasuring = false;
    bool m_audioRecording = false;
    QString m_eventName;
    QDate m_eventDate;
    double m_origLAeq = 0.0;
    double m_origLCeq = 0.0;
    double m_fastLAeq = 0.0;
    double m_slowLAeq = 0.0;
    int m_slowLAeqThemeIndex = 0;
    int m_fastLAeqThemeIndex = 0;
    double m_fastLCeq = 0.0;
    double m_slowLCeq = 0.0;
    int m_slowLCeqThemeIndex = 0;
    int m_fastLCeqThemeIndex = 0;
    QString m_deviceId;
    QMLCorrectionModel* m_correctionModel = nullptr;
    QMLRealTimeModel* m_realTimeModel = nullptr;
    std::optional<qint64> m_lastChartPointMs;     // monotonic time of the last chart point
    std::optional<qint64> m_lastChartedResultsMs; // and of the last results charted
    bool m_chartGapPending = false;               // the next point follows a minute not measured
    QTimer m_elapsedTimeTimer;
    AudioInputWatch* m_inputWatch = nullptr;
    SingleShotTimer* m_concertCheckTimer = nullptr;
    ConcertWindow m_concertWindow;
    bool m_concertStartPending = false; // the window's start is still to come
    bool m_concertEndPending = false;   // and its end
    bool m_concertArmed = false;
    QString m_concertRoom; // the room the armed concert was chosen in
    SingleShotTimer* m_triggerResultsTimer = nullptr;
    ElapsedClock m_aboveTriggerClock;
    ElapsedClock m_belowTriggerClock;
    RecordMode m_recordMode = Undefined;
    State m_recordState = MusicLevelProcessingModule::Undefined;
    DeviceSource m_deviceSource;
    DeviceSearch m_deviceSearch;
    DeviceAbsence m_deviceAbsence;
    QString m_lostMicrophone;
    bool m_replaceCorrectionChart = false;
};
