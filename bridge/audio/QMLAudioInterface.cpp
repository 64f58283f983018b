#include "audio/QMLAudioInterface.h"

#include "audio/AudioInputWatch.h"
#include "audio/ConcertWindow.h"
#include "audio/DeviceAudioInput.h"
#include "audio/TimerSource.h"
#include "device/AdvancedAudioDeviceInfo.h"
#include "device/QMLDeviceInfo.h"
#include "device/QMLDeviceInfoInterface.h"
#include "dsp/SignalProcessingToolbox.h"
#include "files/CalibrationFile.h"
#include "models/QMLCorrectionModel.h"
#include "models/QMLRealTimeModel.h"
#include "processing/FilterBankProcessingModule.h"
#include "processing/ThreadHandOver.h"
#include "records/DataMusicRecordMgr.h"
#include "settings/ApplicationSettings.h"
#include "time/Clock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMetaEnum>
#include <QPointer>
#include <QStandardPaths>

#include <cmath>

namespace {

using M = MusicLevelProcessingModule;

QMLAudioInterface* s_instance = nullptr;

void destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

bool isMeasuringState(M::State p_state)
{
    return p_state == M::RoomCalibration || p_state == M::ConsoleCalibration || p_state == M::Measurement;
}

// An absolute folder that exists (created with its parents when missing) and can be written.
bool isUsableFolder(const QString& p_path)
{
    if (p_path.isEmpty() || !QFileInfo(p_path).isAbsolute() || !QDir().mkpath(p_path))
        return false;
    const QFileInfo folder(p_path);
    return folder.isDir() && folder.isWritable();
}

int correctionCount(QQmlListProperty<CorrectionResult>*)
{
    return DataMusicRecordMgr::instance()->correctionCount();
}

CorrectionResult* correctionAt(QQmlListProperty<CorrectionResult>*, int p_index)
{
    return DataMusicRecordMgr::instance()->correction(p_index);
}

} // namespace

QMLAudioInterface* QMLAudioInterface::instance()
{
    if (!s_instance) {
        s_instance = new QMLAudioInterface;
        // The device facade is asked only when measuring starts, so it is still created after
        // this facade; its current device is read afresh each time, as a refresh replaces it.
        s_instance->setCurrentDeviceSource([]() -> const AdvancedAudioDeviceInfo* {
            return QMLDeviceInfoInterface::instance()->currentDevice();
        });
        s_instance->setDeviceSearch([] { QMLDeviceInfoInterface::instance()->refreshWhenNoDevice(); });
        s_instance->setDeviceAbsence([] { return QMLDeviceInfoInterface::instance()->noDeviceMessage(); });
        // Gone with the application object, before the record manager, which was created first.
        qAddPostRoutine(&destroyInstance);
    }
    return s_instance;
}

QMLAudioInterface::QMLAudioInterface(QObject* p_parent) : QObject(p_parent)
{
    registerProcessingMetaTypes();

    m_elapsedTimeTimer.setInterval(500);
    connect(&m_elapsedTimeTimer, &QTimer::timeout, this, &QMLAudioInterface::elapsedTimeChanged);
    m_concertCheckTimer = TimerSource::create(this);
    connect(m_concertCheckTimer, &SingleShotTimer::timeout, this, &QMLAudioInterface::checkConcertWindow);
    m_triggerResultsTimer = TimerSource::create(this);
    connect(m_triggerResultsTimer, &SingleShotTimer::timeout, this,
            &QMLAudioInterface::onTriggerResultsMissing);

    m_audioInput = new DeviceAudioInput(this);
    m_inputWatch = new AudioInputWatch(this);
    connect(m_inputWatch, &AudioInputWatch::noSound, this, &QMLAudioInterface::error);
    connect(m_inputWatch, &AudioInputWatch::volumeHeld, this, &QMLAudioInterface::error);
    connect(m_inputWatch, &AudioInputWatch::microphoneLost, this, &QMLAudioInterface::onMicrophoneLost);
    connect(m_inputWatch, &AudioInputWatch::microphoneBack, this, &QMLAudioInterface::onMicrophoneBack);
    connect(m_inputWatch, &AudioInputWatch::clippingChanged, this, &QMLAudioInterface::inputClippingChanged);
    m_filterBank = new FilterBankProcessingModule;
    m_filterBank->setInput(m_audioInput);
    // The filters are built anew at every step's start, on sound already playing: their first
    // second must not become a room or console second (the loudest tenth of a short room step is
    // one second).
    m_filterBank->setSettlingBlocks(1);
    // Made before the level module's own connection, so each second reaches this facade first.
    connect(m_filterBank, &AbstractProcessingModule::processingResultsReady, this,
            &QMLAudioInterface::onProcessingResultsReady);
    m_levelModule = new MusicLevelProcessingModule;
    m_levelModule->setFilterBank(m_filterBank);
    // Told before the clipped block reaches the filter bank: a step cannot end between the two.
    connect(m_inputWatch, &AudioInputWatch::blockClipped, m_levelModule, &M::noteInputClipped);

    // Each level result reaches this facade before the record manager.
    DataMusicRecordMgr* records = DataMusicRecordMgr::instance();
    connect(m_levelModule, &M::musicLevelResultsReady, this, &QMLAudioInterface::onMusicLevelResultsReady);
    connect(m_levelModule, &M::stateChanged, this, &QMLAudioInterface::onLevelStateChanged,
            Qt::DirectConnection);
    ApplicationSettings* settings = ApplicationSettings::instance();
    connect(settings, &ApplicationSettings::roomIndexChanged, this, &QMLAudioInterface::onRoomChanged,
            Qt::DirectConnection);
    // Overruns are counted against the limits in force, also when they change while measuring.
    connect(settings, &ApplicationSettings::adultModeEnabledChanged, this, &QMLAudioInterface::passLimits);
    connect(settings, &ApplicationSettings::adultMaxdBAChanged, this, &QMLAudioInterface::passLimits);
    connect(settings, &ApplicationSettings::adultMaxdBCChanged, this, &QMLAudioInterface::passLimits);
    connect(settings, &ApplicationSettings::childMaxdBAChanged, this, &QMLAudioInterface::passLimits);
    connect(settings, &ApplicationSettings::childMaxdBCChanged, this, &QMLAudioInterface::passLimits);
    connect(m_levelModule, &M::correctionMeasureAdded, this, &QMLAudioInterface::onCorrectionMeasureAdded);
    connect(m_levelModule, &M::musicLevelResultsReady, records,
            &DataMusicRecordMgr::onMusicLevelResultsReady);
    connect(m_levelModule, &M::musicCorrectionResultsReady, records,
            &DataMusicRecordMgr::onMusicCorrectionResultsReady);
    // A record that cannot keep its data is the user's concern.
    connect(records, &DataMusicRecordMgr::error, this, &QMLAudioInterface::error);
    // The minute lines wait for the results of sound this input captured while the GUI thread was
    // held (a display that does not answer), rather than repeat the last levels.
    records->setCaptureHorizon([input = QPointer<DeviceAudioInput>(m_audioInput)] {
        return input ? input->latestCaptureMs() : std::nullopt;
    });

    m_realTimeModel = new QMLRealTimeModel;
    m_correctionModel = new QMLCorrectionModel;

    records->resetCorrections(m_recordState);
    // Loads the newest calibration of the current room; without one the state becomes Idle.
    setRecordState(M::ReadyForMeasurement);
}

QMLAudioInterface::~QMLAudioInterface()
{
    if (m_audioMeasuring)
        stopMeasuring();
    // The filter bank stops and joins its worker thread before its input goes.
    delete m_filterBank;
    m_filterBank = nullptr;
    delete m_audioInput;
    m_audioInput = nullptr;
    delete m_levelModule;
    m_levelModule = nullptr;
    delete m_realTimeModel;
    delete m_correctionModel;
}

void QMLAudioInterface::setCurrentDeviceSource(DeviceSource p_source)
{
    m_deviceSource = std::move(p_source);
}

void QMLAudioInterface::setDeviceSearch(DeviceSearch p_search)
{
    m_deviceSearch = std::move(p_search);
}

void QMLAudioInterface::setDeviceAbsence(DeviceAbsence p_absence)
{
    m_deviceAbsence = std::move(p_absence);
}

const AdvancedAudioDeviceInfo* QMLAudioInterface::currentDevice() const
{
    return m_deviceSource ? m_deviceSource() : nullptr;
}

int QMLAudioInterface::colourLevel(double p_value, double p_limit)
{
    // A missing result gives no number, and silence minus infinity or, summed from the bands of a
    // calibration, levels far below any room: no level, nothing to colour. (Plus infinity is above
    // every limit.)
    if (!(p_value >= SignalProcessingToolbox::soundFloorDb))
        return 0;
    const double limit = std::trunc(p_limit);
    if (p_value < limit - 3.0)
        return 1;
    // The middle band holds both its edges: reaching the limit is not yet exceeding it.
    if (p_value <= limit)
        return 2;
    return 3;
}

bool QMLAudioInterface::inputClipping() const
{
    return m_inputWatch->clipping();
}

bool QMLAudioInterface::isConcertStartArmed() const
{
    return m_concertStartPending;
}

bool QMLAudioInterface::isConcertEndArmed() const
{
    return m_concertEndPending;
}

// ---- measuring and recording ---------------------------------------------------------------------

void QMLAudioInterface::setAudioMeasuring(bool p_measuring)
{
    if (p_measuring == m_audioMeasuring)
        return;
    resetShownValues();
    if (!p_measuring) {
        m_audioMeasuring = false;
        stopMeasuring();
        emit audioMeasuringChanged();
        return;
    }
    if (!startMeasuring()) {
        // Nothing runs, so measuring stays off, whatever the record mode was.
        setRecordMode(Undefined);
        return;
    }
    // The record manager counts overruns whenever levels arrive, recording or not (rehearsals):
    // it needs the limits from the start, not only from a record's start.
    passLimitsToRecords();
    // Outside a record the count starts afresh with this measuring, not in an earlier one: a
    // rehearsal shows only its own overruns. A record's start resets it anyway.
    if (!m_audioRecording)
        DataMusicRecordMgr::instance()->resetCounters();
    m_audioMeasuring = true;
    emit audioMeasuringChanged();
}

bool QMLAudioInterface::startMeasuring()
{
    const AdvancedAudioDeviceInfo* device = currentDevice();
    // No microphone known: one whose audio server came up since the last listing is looked for;
    // when the listing does not come back at once, the refusal says so and the user is told when
    // it is found.
    if ((!device || !device->hasCaptureDevice()) && m_deviceSearch) {
        m_deviceSearch();
        device = currentDevice();
    }
    const QString refusal = deviceRefusal(device);
    if (!refusal.isEmpty()) {
        emit error(refusal);
        return false;
    }

    const bool otherDevice = m_deviceId != device->id();
    m_deviceId = device->id();
    const ApplicationSettings* settings = ApplicationSettings::instance();
    QAudioFormat format = device->preferredFormat();
    // Until a device has been chosen in the settings, the device's own rate and size.
    if (settings->inputDeviceSampleRate() > 0)
        format.setSampleRate(settings->inputDeviceSampleRate());
    if (settings->inputDeviceSampleSize() > 0)
        format.setSampleSize(settings->inputDeviceSampleSize());
    format.setChannelCount(1);
    if (!m_audioInput->setDevice(*device, format)) {
        if (otherDevice)
            emit deviceChanged();
        emit error(tr("Couldn't start measurement : Check if input audio settings are correct."));
        return false;
    }
    m_elapsedTimeTimer.start();
    m_filterBank->start();
    m_audioInput->start();
    // At every start: stopping the filter bank cuts every connection of the input.
    m_inputWatch->watch(m_audioInput, *device);
    emit deviceChanged();
    return true;
}

QString QMLAudioInterface::deviceRefusal(const AdvancedAudioDeviceInfo* p_device) const
{
    // The empty device that stands for none found is no device either (it would be refused as
    // not calibrated, which sends the user to the wrong place).
    if (!p_device || p_device->type() == MicrophoneType::Invalid || !p_device->hasCaptureDevice()) {
        // The chosen microphone not plugged in yet: another one is not taken in its place.
        const QString absence = m_deviceAbsence ? m_deviceAbsence() : QString();
        if (!absence.isEmpty())
            return absence;
        return tr("Device not valid : Ensure that the device is properly connected.");
    }
    if (!p_device->calibrated())
        return tr("Device not calibrated : Ensure that the device is calibrated.");
    return QString();
}

QString QMLAudioInterface::deviceChangeRefusal() const
{
    if (!m_concertArmed)
        return QString();
    return tr("Concert planned : The microphone cannot be changed while a concert waits for its start time. "
              "Leave the concert mode first.");
}

void QMLAudioInterface::stopMeasuring()
{
    setLostMicrophone(QString());
    m_elapsedTimeTimer.stop();
    m_inputWatch->stop();
    m_filterBank->stop();
    m_audioInput->stop();
}

void QMLAudioInterface::setNoSoundLimitMs(int p_milliseconds)
{
    m_inputWatch->setNoSoundLimitMs(p_milliseconds);
}

void QMLAudioInterface::onMicrophoneLost(const QString& p_microphone)
{
    // Nothing comes from the microphone any more: no level may look measured.
    resetShownValues();
    switch (m_recordState) {
    case M::RoomCalibration:
        // Cancelled as the user would: stopped, then cancelled, so that nothing of it can be applied.
        qInfo().noquote() << "Room step cancelled : its microphone was lost";
        setRecordState(M::RoomCalibrationDone);
        setRecordState(M::Undefined);
        emit error(tr("Microphone lost : %1 is no longer available (unplugged, or its audio server "
                      "stopped). The room measurement was cancelled; start it again once the "
                      "microphone is back.")
                       .arg(p_microphone));
        break;
    case M::ConsoleCalibration:
        // Back to the room step's validated values, from which the console step starts again.
        qInfo().noquote() << "Console step cancelled : its microphone was lost";
        setRecordState(M::RoomCalibrationValidated);
        emit error(tr("Microphone lost : %1 is no longer available (unplugged, or its audio server "
                      "stopped). The console measurement was cancelled; start it again once the "
                      "microphone is back.")
                       .arg(p_microphone));
        break;
    default:
        setLostMicrophone(p_microphone);
        emit error(tr("Microphone lost : %1 is no longer available (unplugged, or its audio server "
                      "stopped). Measuring is paused and goes on by itself as soon as the microphone "
                      "is back; until then the levels are not updated.")
                       .arg(p_microphone));
        break;
    }
}

void QMLAudioInterface::onMicrophoneBack(const QString& p_microphone, const QDateTime& p_lostAt)
{
    setLostMicrophone(QString());
    // This message replaces the one of the loss when the user was away: it tells both ends.
    const QString time = QStringLiteral("hh:mm:ss");
    emit error(tr("Microphone back : %1 delivers sound again; nothing was measured from %2 to %3. "
                  "Measuring goes on.")
                   .arg(p_microphone, p_lostAt.toString(time), Clock::now().toString(time)));
}

void QMLAudioInterface::setLostMicrophone(const QString& p_microphone)
{
    if (p_microphone == m_lostMicrophone)
        return;
    m_lostMicrophone = p_microphone;
    emit lostMicrophoneChanged();
}

bool QMLAudioInterface::inputLost() const
{
    const AudioInputWatch::State state = m_inputWatch->state();
    return state == AudioInputWatch::State::Lost || state == AudioInputWatch::State::Reopening;
}

void QMLAudioInterface::setAudioRecording(bool p_recording)
{
    if (p_recording == m_audioRecording)
        return;
    m_audioRecording = p_recording;
    passLimitsToRecords();
    DataMusicRecordMgr* records = DataMusicRecordMgr::instance();
    if (p_recording) {
        qInfo().noquote() << "Recording started :" << m_eventName;
        records->startRecord();
    } else {
        records->stopRecord();
        qInfo().noquote() << "Recording stopped";
    }
    emit audioRecordingChanged();
}

void QMLAudioInterface::passLimitsToRecords()
{
    passLimits();
    const ApplicationSettings* settings = ApplicationSettings::instance();
    DataMusicRecordMgr::instance()->setIntegrationTimes(settings->recordIntegrationTime(),
                                                        settings->slowIntegrationTime());
}

void QMLAudioInterface::passLimits()
{
    const ApplicationSettings* settings = ApplicationSettings::instance();
    DataMusicRecordMgr* records = DataMusicRecordMgr::instance();
    records->setLAeqLimit(settings->currentMaxdBA());
    records->setLCeqLimit(settings->currentMaxdBC());
}

void QMLAudioInterface::setEventName(const QString& p_eventName)
{
    DataMusicRecordMgr* records = DataMusicRecordMgr::instance();
    records->setBaseDir(ApplicationSettings::desktopDir());
    // The name becomes a folder and part of a file name: spaces at its ends would make a folder
    // that Windows cannot open, and a name that looks like another.
    m_eventName =
        m_recordMode == Automatic ? QString() : ApplicationSettings::removeAccents(p_eventName.trimmed());
    m_eventDate = records->recordStart().date();
    records->setEventName(m_eventName);
    emit eventNameChanged();
}

// ---- results ------------------------------------------------------------------------------------------

void QMLAudioInterface::onProcessingResultsReady(const ProcessingResults& p_results)
{
    ThreadHandOver::takeOver();
    // The last second of a microphone that is gone may still have been in the filter bank's thread
    // when the loss was told: shown now, it would stay on screen for the whole loss.
    if (inputLost())
        return;
    // While measuring, the level module reports the same uncorrected levels for this second a
    // moment later, with the corrected ones: published then, the second changes the display once,
    // in one frame, rather than in two frames a few milliseconds apart.
    if (m_recordState != M::Measurement) {
        m_origLAeq = p_results.lAeq;
        emit origLAeqChanged();
        m_origLCeq = p_results.lCeq;
        emit origLCeqChanged();
    }
    emit elapsedTimeChanged();
}

void QMLAudioInterface::onCorrectionMeasureAdded(const QVector<double>& p_LAeqs,
                                                 const QVector<double>& p_LCeqs)
{
    if (m_replaceCorrectionChart) {
        // The room measures of a loaded calibration replace whatever the chart showed.
        m_replaceCorrectionChart = false;
        m_correctionModel->clear();
    }
    m_correctionModel->addMeasures(p_LAeqs, p_LCeqs);
    emit correctionModelChanged();
    emit elapsedTimeChanged();
}

void QMLAudioInterface::onMusicLevelResultsReady(const MusicLevelResults& p_results)
{
    // A late second of a lost microphone (see onProcessingResultsReady).
    if (inputLost())
        return;
    if (m_recordMode == Automatic)
        updateTrigger(p_results.fastLAeq);

    m_origLAeq = p_results.origLAeq;
    emit origLAeqChanged();
    m_origLCeq = p_results.origLCeq;
    emit origLCeqChanged();

    const ShownLevel fastA{&QMLAudioInterface::m_fastLAeq, &QMLAudioInterface::m_fastLAeqThemeIndex,
                           &QMLAudioInterface::fastLAeqChanged,
                           &QMLAudioInterface::fastLAeqThemeIndexChanged};
    const ShownLevel slowA{&QMLAudioInterface::m_slowLAeq, &QMLAudioInterface::m_slowLAeqThemeIndex,
                           &QMLAudioInterface::slowLAeqChanged,
                           &QMLAudioInterface::slowLAeqThemeIndexChanged};
    const ShownLevel fastC{&QMLAudioInterface::m_fastLCeq, &QMLAudioInterface::m_fastLCeqThemeIndex,
                           &QMLAudioInterface::fastLCeqChanged,
                           &QMLAudioInterface::fastLCeqThemeIndexChanged};
    const ShownLevel slowC{&QMLAudioInterface::m_slowLCeq, &QMLAudioInterface::m_slowLCeqThemeIndex,
                           &QMLAudioInterface::slowLCeqChanged,
                           &QMLAudioInterface::slowLCeqThemeIndexChanged};
    // The automatic mode measures between its records too: its levels are shown and charted all
    // along, as the slow level the limits apply to goes on through the pauses.
    if (m_audioRecording || m_recordMode == Rehearsals || m_recordMode == Automatic) {
        const ApplicationSettings* settings = ApplicationSettings::instance();
        setShownLevel(fastA, p_results.fastLAeq, settings->currentMaxdBA());
        setShownLevel(slowA, p_results.slowLAeq, settings->currentMaxdBA());
        setShownLevel(fastC, p_results.fastLCeq, settings->currentMaxdBC());
        setShownLevel(slowC, p_results.slowLCeq, settings->currentMaxdBC());
        // After the levels: the charts place their axes around the slow level when a point comes,
        // and after a loss it was 0 until this second.
        addChartPoint(p_results);
    } else {
        for (const ShownLevel& level : {fastA, slowA, fastC, slowC})
            clearShownLevel(level);
    }
}

void QMLAudioInterface::updateTrigger(double p_fastLAeq)
{
    const ApplicationSettings* settings = ApplicationSettings::instance();
    const int triggerLevel = settings->continuousModeTriggerValue();
    const qint64 triggerMs = qint64(settings->continuousModeTriggerTime()) * 1000;
    if (p_fastLAeq > triggerLevel) {
        m_belowTriggerClock.invalidate();
        if (!m_aboveTriggerClock.isValid())
            m_aboveTriggerClock.start();
        else if (m_aboveTriggerClock.elapsed() > triggerMs && !m_audioRecording)
            setAudioRecording(true);
    } else {
        m_aboveTriggerClock.invalidate();
        if (!m_belowTriggerClock.isValid())
            m_belowTriggerClock.start();
        else if (m_belowTriggerClock.elapsed() > triggerMs && m_audioRecording)
            setAudioRecording(false);
    }
    // Results that stop (the microphone or its server gone) must not keep a record running for
    // hours on the last loud second: their absence counts as below the trigger, from the second
    // that did not come, as results below it would.
    m_triggerResultsTimer->start(missingResultMs + std::max<qint64>(0, triggerMs));
}

void QMLAudioInterface::onTriggerResultsMissing()
{
    if (m_recordMode != Automatic)
        return;
    // Sound captured within the wait is on its way to results, only late: this thread was held
    // (by a display that did not answer, for instance). Its levels decide.
    const std::optional<qint64> capturedMs = m_audioInput->latestCaptureMs();
    if (capturedMs && MonotonicClock::nowMs() - *capturedMs < missingResultMs) {
        m_triggerResultsTimer->start(missingResultMs);
        return;
    }
    // Loud results after the gap start a new count: the level was not above the trigger meanwhile.
    m_aboveTriggerClock.invalidate();
    if (!m_audioRecording)
        return;
    qWarning().noquote() << "Automatic mode : no results, counted as below the trigger; recording stopped";
    setAudioRecording(false);
}

void QMLAudioInterface::addChartPoint(const MusicLevelResults& p_results)
{
    // A minute apart on the monotonic clock: a wall clock set back would hold the chart still for
    // as long. The points keep the time stamps of their results. The time is that of the sound:
    // results that come late, all at once (this thread was held), are charted as they were
    // measured, without a gap.
    const qint64 nowMs = p_results.capturedMs.value_or(MonotonicClock::nowMs());
    // A whole minute without results (a lost microphone) was not measured: the chart leaves it as
    // a gap rather than draw a line across it. Each result stands for the second before it.
    if (m_lastChartedResultsMs && nowMs - *m_lastChartedResultsMs > chartPointMs)
        m_chartGapPending = true;
    m_lastChartedResultsMs = nowMs;
    if (!m_lastChartPointMs)
        m_lastChartPointMs = nowMs;
    if (nowMs - *m_lastChartPointMs < chartPointMs)
        return;
    if (m_chartGapPending)
        m_realTimeModel->addGap();
    m_chartGapPending = false;
    m_realTimeModel->addPoint(p_results.timestamp.toMSecsSinceEpoch(), p_results.slowLAeq, p_results.slowLCeq,
                              p_results.minuteLAeq, p_results.minuteLCeq);
    emit realTimeModelChanged();
    m_lastChartPointMs = nowMs;
}

void QMLAudioInterface::setShownLevel(const ShownLevel& p_level, double p_value, double p_limit)
{
    // Not a number differs from everything, itself included.
    if (this->*p_level.value == p_value)
        return;
    this->*p_level.value = p_value;
    this->*p_level.themeIndex = colourLevel(p_value, p_limit);
    emit(this->*p_level.themeIndexChanged)();
    emit(this->*p_level.valueChanged)();
}

void QMLAudioInterface::clearShownLevel(const ShownLevel& p_level)
{
    this->*p_level.themeIndex = 0;
    emit(this->*p_level.themeIndexChanged)();
    this->*p_level.value = 0.0;
    emit(this->*p_level.valueChanged)();
}

void QMLAudioInterface::resetShownValues()
{
    const auto reset = [this](auto p_member, void (QMLAudioInterface::*p_changed)()) {
        this->*p_member = 0;
        emit(this->*p_changed)();
    };
    reset(&QMLAudioInterface::m_slowLAeqThemeIndex, &QMLAudioInterface::slowLAeqThemeIndexChanged);
    reset(&QMLAudioInterface::m_slowLCeqThemeIndex, &QMLAudioInterface::slowLCeqThemeIndexChanged);
    reset(&QMLAudioInterface::m_fastLAeqThemeIndex, &QMLAudioInterface::fastLAeqThemeIndexChanged);
    reset(&QMLAudioInterface::m_fastLCeqThemeIndex, &QMLAudioInterface::fastLCeqThemeIndexChanged);
    reset(&QMLAudioInterface::m_origLCeq, &QMLAudioInterface::origLCeqChanged);
    reset(&QMLAudioInterface::m_origLAeq, &QMLAudioInterface::origLAeqChanged);
    reset(&QMLAudioInterface::m_fastLCeq, &QMLAudioInterface::fastLCeqChanged);
    reset(&QMLAudioInterface::m_fastLAeq, &QMLAudioInterface::fastLAeqChanged);
    reset(&QMLAudioInterface::m_slowLCeq, &QMLAudioInterface::slowLCeqChanged);
    reset(&QMLAudioInterface::m_slowLAeq, &QMLAudioInterface::slowLAeqChanged);
}

// ---- computed properties ------------------------------------------------------------------------------

qlonglong QMLAudioInterface::elapsedTime() const
{
    if (m_recordMode == Automatic)
        return Clock::now().time().msecsSinceStartOfDay() / 1000;
    if (m_recordState < M::Measurement)
        return m_filterBank->elapsedTime();
    return DataMusicRecordMgr::instance()->recordElapsedMs();
}

QAbstractItemModel* QMLAudioInterface::correctionModel() const
{
    return m_correctionModel;
}

QAbstractItemModel* QMLAudioInterface::realTimeModel() const
{
    return m_realTimeModel;
}

QQmlListProperty<CorrectionResult> QMLAudioInterface::corrections()
{
    return QQmlListProperty<CorrectionResult>(this, nullptr, &correctionCount, &correctionAt);
}

QString QMLAudioInterface::screenshotDir() const
{
    // Beside the record file in the modes that record; never the working directory.
    if (m_recordMode == Concert || m_recordMode == Automatic) {
        const QString recordFolder = DataMusicRecordMgr::instance()->recordDir().path();
        if (isUsableFolder(recordFolder))
            return QDir(recordFolder).absolutePath();
    }
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QDate today = Clock::now().date();
    const QString dated = QStringLiteral("/%1/screenshots/%2/%3/%4")
                              .arg(ApplicationSettings::applicationName())
                              .arg(today.year())
                              .arg(today.month())
                              .arg(today.day());
    if (!pictures.isEmpty() && isUsableFolder(pictures + dated))
        return pictures + dated;
    // No pictures folder to write to: the temporary folder still keeps the picture.
    const QString temporary = QDir::tempPath() + dated;
    return isUsableFolder(temporary) ? temporary : QDir::tempPath();
}

QString QMLAudioInterface::calDir() const
{
    return CalibrationFile::calibrationDir().absolutePath();
}

// ---- record states and modes ------------------------------------------------------------------------

void QMLAudioInterface::setRecordState(MusicLevelProcessingModule::State p_recordState)
{
    if (p_recordState == m_recordState)
        return;
    const State before = m_recordState;
    if (p_recordState == M::RoomCalibration && before != M::RoomCalibrationPaused && m_concertArmed) {
        // The room step would replace the calibration the concert is to measure with, and the
        // concert's start would break into it.
        qWarning().noquote() << "Room measuring refused : a concert waits for its start";
        emit error(tr("Concert planned : The room measuring cannot start while a concert waits for its "
                      "start time. Leave the concert mode first."));
        return;
    }
    const bool measuring = isMeasuringState(p_recordState);
    setAudioMeasuring(measuring);
    if (measuring && !m_audioMeasuring) {
        // Measuring could not start (the error is out): no step begins that would never hear a sound.
        readStateBack();
        return;
    }

    ApplicationSettings* settings = ApplicationSettings::instance();
    DataMusicRecordMgr* records = DataMusicRecordMgr::instance();
    switch (p_recordState) {
    case M::Undefined:
        m_filterBank->reset();
        m_levelModule->cancelCalibration();
        records->resetCorrections(M::Undefined);
        loadCalibration(settings->currentRoom());
        emit correctionsChanged();
        break;
    case M::Idle:
        m_filterBank->reset();
        m_levelModule->stop();
        m_realTimeModel->clear();
        // The next measurement charts afresh: no gap before its first point.
        m_lastChartedResultsMs.reset();
        m_chartGapPending = false;
        emit realTimeModelChanged();
        break;
    case M::RoomCalibration:
        if (before == M::RoomCalibrationPaused) {
            m_levelModule->resumeRoomCalibration();
            break;
        }
        m_correctionModel->clear();
        m_filterBank->reset();
        m_levelModule->cancelCalibration();
        records->resetCorrections(M::RoomCalibration);
        emit correctionsChanged();
        {
            const AdvancedAudioDeviceInfo* device = currentDevice();
            m_levelModule->startRoomCalibration(device ? device->id() : QString(), settings->establishment(),
                                                settings->currentRoom());
        }
        break;
    case M::RoomCalibrationPaused:
        m_levelModule->pauseRoomCalibration();
        break;
    case M::RoomCalibrationDone:
    case M::ConsoleCalibrationDone:
        m_filterBank->reset();
        m_levelModule->stop();
        emit correctionsChanged();
        break;
    case M::RoomCalibrationValidated:
        m_levelModule->validateRoomCalibration();
        if (m_levelModule->state() == M::RoomCalibrationDone &&
            !m_levelModule->lastCalibrationCheck().passed())
            emit error(calibrationFailure(m_levelModule->lastCalibrationCheck()));
        break;
    case M::ConsoleCalibration:
        records->resetCorrections(M::ConsoleCalibration);
        emit correctionsChanged();
        m_filterBank->reset();
        m_levelModule->startConsoleCalibration();
        break;
    case M::ReadyForMeasurement:
        if (before == M::ConsoleCalibrationDone) {
            m_correctionModel->clear();
            m_levelModule->validateConsoleCalibration();
            // The level module keeps its state, and the calibration in force, when it refuses the
            // measurements or cannot write them: the user must know why.
            if (m_levelModule->state() == M::ConsoleCalibrationDone)
                emit error(calibrationFailure(m_levelModule->lastCalibrationCheck()));
        } else if (!loadCalibration(settings->currentRoom())) {
            setRecordState(M::Idle);
        }
        break;
    case M::Measurement:
        if (records->correctionDateTime().isValid()) {
            m_levelModule->setFastIntegrationTime(settings->fastIntegrationTime());
            m_levelModule->startMeasurement(settings->establishment(), settings->currentRoom());
            if (m_levelModule->state() != M::Measurement)
                emit error(otherPlaceRefusal());
        } else {
            emit error(noCalibrationRefusal());
        }
        break;
    }
    readStateBack();
}

QString QMLAudioInterface::otherPlaceRefusal() const
{
    return tr("Measurement refused : The loaded calibration was made for another venue or room. Run the "
              "correction procedure for this room.");
}

QString QMLAudioInterface::noCalibrationRefusal() const
{
    return tr("Wrong device : Ensure that the calibrated device is the same as the current one.");
}

QString QMLAudioInterface::concertRefusal() const
{
    // A microphone that is not there yet may come before the start; one that is there and not
    // calibrated, or a calibration of another place, stays so unless the user acts.
    const AdvancedAudioDeviceInfo* device = currentDevice();
    if (device && device->hasCaptureDevice()) {
        const QString refusal = deviceRefusal(device);
        if (!refusal.isEmpty())
            return refusal;
    }
    // No room measuring can start while the concert waits: without a calibration now, there is
    // none at the start.
    if (!DataMusicRecordMgr::instance()->correctionDateTime().isValid())
        return noCalibrationRefusal();
    const ApplicationSettings* settings = ApplicationSettings::instance();
    if (!m_levelModule->calibrationMadeIn(settings->establishment(), settings->currentRoom()))
        return otherPlaceRefusal();
    return QString();
}

QString QMLAudioInterface::calibrationFailure(const CalibrationCheck& p_check) const
{
    switch (p_check.fault) {
    case CalibrationCheck::NoRoomSound:
        return tr("Calibration refused : The room measurement received no sound. Check that the microphone "
                  "is connected and its input not muted, then measure the room again.");
    case CalibrationCheck::NoConsoleSound:
        return tr("Calibration refused : The console measurement received no sound. Check that the "
                  "microphone is connected and its input not muted, then measure at the console again.");
    case CalibrationCheck::BandWithoutSignal:
        return tr("Calibration refused : One of the measurements received no signal in the %1 Hz octave "
                  "band. Play music that covers every octave during both measurements, then measure again.")
            .arg(QLocale().toString(p_check.bandFrequency()));
    case CalibrationCheck::WeightingsDisagree:
        return tr("Calibration refused : The A- and C-weighted corrections of the %1 Hz octave band differ "
                  "by %2 dB, more than the weightings explain. Measure the room and the console again.")
            .arg(QLocale().toString(p_check.bandFrequency()), QLocale().toString(p_check.correction, 'f', 1));
    case CalibrationCheck::RoomClipped:
        return tr("Calibration refused : The microphone clipped during the room measurement, so its levels "
                  "read low. Lower the input gain, then measure the room again.");
    case CalibrationCheck::ConsoleClipped:
        return tr(
            "Calibration refused : The microphone clipped during the console measurement, so its levels "
            "read low. Lower the input gain, then measure at the console again.");
    case CalibrationCheck::None:
    case CalibrationCheck::IncompleteData:
    case CalibrationCheck::NotSaved:
        break;
    }
    return tr("Calibration failed : The correction could not be computed or saved. Repeat the room and "
              "console measurements.");
}

bool QMLAudioInterface::loadCalibration(const QString& p_room)
{
    m_replaceCorrectionChart = true;
    const bool loaded = m_levelModule->loadCalibration(p_room);
    m_replaceCorrectionChart = false;
    return loaded;
}

void QMLAudioInterface::readStateBack()
{
    const State state = m_levelModule->state();
    // The log tells the evening's story: every step of the correction and of the measurement.
    if (state != m_recordState)
        qInfo().noquote() << "Record state :" << QMetaEnum::fromType<State>().valueToKey(state);
    m_recordState = state;
    emit recordStateChanged();
}

void QMLAudioInterface::onLevelStateChanged()
{
    // recordState itself follows at the end of the request during which the module moved.
    emit recordStateChanged();
}

void QMLAudioInterface::onRoomChanged()
{
    const bool concertCancelled =
        m_concertArmed && ApplicationSettings::instance()->currentRoom() != m_concertRoom;
    if (concertCancelled) {
        // The concert was chosen for the room and calibration in force then: it does not start in
        // another room (whose calibration may be missing) without the user choosing it again.
        qWarning().noquote() << "Concert cancelled : the room changed while it waited for its start";
        setRecordMode(Undefined);
    }
    m_correctionModel->clear();
    DataMusicRecordMgr::instance()->resetCorrections(m_recordState);
    if (loadCalibration(ApplicationSettings::instance()->currentRoom()))
        setRecordState(M::ReadyForMeasurement);
    else
        setRecordState(M::Idle);
    emit correctionsChanged();
    if (concertCancelled)
        emit error(tr("Concert cancelled : The room was changed while the concert waited for its start "
                      "time. Choose the concert mode again."));
}

void QMLAudioInterface::setRecordMode(QMLAudioInterface::RecordMode p_mode)
{
    if (p_mode == m_recordMode)
        return;
    const ApplicationSettings* settings = ApplicationSettings::instance();
    std::optional<ConcertWindow> window;
    if (p_mode == Concert && settings->recordTimerEnabled()) {
        window =
            ConcertWindow::at(Clock::now(), settings->recordTimerStartTime(), settings->recordTimerEndTime());
        if (!window) {
            emit error(
                tr("Concert timer not valid : Ensure that the start and end times are valid and different."));
            setRecordMode(Undefined);
            return;
        }
        // Said now, when the concert is chosen, rather than when nobody may be there to hear it.
        const QString refusal = window->contains(Clock::now()) ? QString() : concertRefusal();
        if (!refusal.isEmpty()) {
            qWarning().noquote() << "Concert refused when chosen :" << refusal;
            emit error(refusal);
            setRecordMode(Undefined);
            return;
        }
    }

    m_recordMode = p_mode;
    qInfo().noquote() << "Record mode :" << QMetaEnum::fromType<RecordMode>().valueToKey(p_mode);
    // A window armed for the concert mode never starts or stops a later measurement.
    disarmConcertWindow();
    m_triggerResultsTimer->stop();
    switch (p_mode) {
    case Undefined:
        setRecordState(M::Idle);
        setAudioRecording(m_audioMeasuring);
        emit realTimeModelChanged();
        break;
    case Concert:
        if (window)
            armConcertWindow(*window);
        else
            onConcertStart();
        break;
    case Rehearsals:
        setRecordState(M::Measurement);
        leaveModeWithoutMeasurement();
        break;
    case Automatic:
        setEventName(QString());
        setRecordState(M::Measurement);
        leaveModeWithoutMeasurement();
        break;
    }
    emit recordModeChanged();
}

bool QMLAudioInterface::leaveModeWithoutMeasurement()
{
    if (m_recordState == M::Measurement)
        return false;
    // Nothing is measured: a mode left running would show empty levels, and a concert would open
    // a record that holds nothing true. The user, told why, can act and choose the mode again.
    qWarning().noquote() << "Measurement refused : record mode left";
    // Off first: leaving the mode records while measuring is on, and a state that stays Idle
    // would not switch it off.
    setAudioMeasuring(false);
    setRecordMode(Undefined);
    return true;
}

void QMLAudioInterface::armConcertWindow(const ConcertWindow& p_window)
{
    m_concertWindow = p_window;
    m_concertRoom = ApplicationSettings::instance()->currentRoom();
    m_concertStartPending = true;
    m_concertEndPending = true;
    checkConcertWindow();
}

void QMLAudioInterface::disarmConcertWindow()
{
    m_concertStartPending = false;
    m_concertEndPending = false;
    m_concertCheckTimer->stop();
    updateConcertArmed();
}

void QMLAudioInterface::updateConcertArmed()
{
    const bool armed = m_concertStartPending;
    if (armed == m_concertArmed)
        return;
    m_concertArmed = armed;
    emit concertArmedChanged();
}

void QMLAudioInterface::checkConcertWindow()
{
    if (!m_concertEndPending)
        return;
    // The window is what the wall clock shows: a timer armed hours ahead runs on the monotonic
    // clock and would miss a clock set meanwhile (a technician, a network coming up late). The
    // window's bounds are instants, so a change to or from daylight saving time moves nothing.
    const QDateTime now = Clock::now();
    if (now >= m_concertWindow.end) {
        if (m_concertStartPending) {
            qWarning().noquote() << "Concert window passed without its start : the clock shows"
                                 << now.toString(Qt::ISODate) << ", the window was"
                                 << m_concertWindow.start.toString(Qt::ISODate) << "to"
                                 << m_concertWindow.end.toString(Qt::ISODate);
            emit error(tr("Concert window passed : The computer's clock was set past the end of the "
                          "concert window before it started; nothing was recorded. Check the clock and "
                          "choose the concert mode again."));
        }
        m_concertStartPending = false;
        m_concertEndPending = false;
        updateConcertArmed();
        onConcertEnd();
        return;
    }
    if (m_concertStartPending && now >= m_concertWindow.start) {
        m_concertStartPending = false;
        onConcertStart();
        // A concert that could not start has left the mode.
        if (!m_concertEndPending)
            return;
    }
    updateConcertArmed();
    const QDateTime next = m_concertStartPending ? m_concertWindow.start : m_concertWindow.end;
    m_concertCheckTimer->start(std::min(now.msecsTo(next), concertCheckMs));
}

void QMLAudioInterface::onConcertStart()
{
    updateConcertArmed();
    setRecordState(M::Measurement);
    // A concert that cannot measure records nothing.
    if (leaveModeWithoutMeasurement())
        return;
    setAudioRecording(m_audioMeasuring);
    emit realTimeModelChanged();
}

void QMLAudioInterface::onConcertEnd()
{
    setRecordState(M::Idle);
    setRecordMode(Undefined);
}
