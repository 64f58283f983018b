#include "device/QMLDeviceInfoInterface.h"

#include "audio/AudioInputWatch.h"
#include "audio/DeviceAudioInput.h"
#include "device/DeviceStore.h"
#include "device/MicrophoneRanges.h"
#include "device/QMLDeviceInfo.h"
#include "device/UnsavedCalibration.h"
#include "endpoint/CaptureEndpoints.h"
#include "processing/CalibrationProcessingModule.h"
#include "processing/ThreadHandOver.h"
#include "settings/ApplicationSettings.h"

#include <QAudioDeviceInfo>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QQmlEngine>
#include <QSettings>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The level of the acoustic calibrator.
constexpr double calibratorLevelDb = 94.0;
// While no capture device is known: a microphone whose audio server comes up is found within this
// time, for one short question to the endpoint layer (about 0.2 ms of CPU while no server answers,
// 0.6 ms when one does), which is nothing over days.
constexpr int deviceLookMs = 2000;

QMLDeviceInfoInterface* s_instance = nullptr;

bool isKnownMicrophone(const AdvancedAudioDeviceInfo& p_device)
{
    switch (p_device.type()) {
    case MicrophoneType::Umik:
    case MicrophoneType::Shure:
    case MicrophoneType::Mm6:
        return true;
    case MicrophoneType::Generic:
    case MicrophoneType::Invalid:
        break;
    }
    return false;
}

// Each known microphone is swapped with the first device in turn, so the one listed last ends
// first and the one that was first takes its place.
void moveKnownMicrophonesToFront(QList<AdvancedAudioDeviceInfo>& p_devices)
{
    for (int i = 0; i < p_devices.size(); ++i) {
        if (isKnownMicrophone(p_devices.at(i)))
            p_devices.swapItemsAt(0, i);
    }
}

// Qt Multimedia lists the ALSA devices ("default", "pulse", ...) before the PulseAudio sources.
// They have no capture endpoint, so no stored calibration: only the devices that matched an
// endpoint (a PulseAudio source that is not a monitor) are kept, in their order, the system's
// default source first.
QList<AdvancedAudioDeviceInfo> endpointDevicesDefaultFirst(const QList<AdvancedAudioDeviceInfo>& p_devices,
                                                           const QString& p_defaultId)
{
    QList<AdvancedAudioDeviceInfo> kept;
    for (const AdvancedAudioDeviceInfo& device : p_devices) {
        if (device.id().isEmpty())
            continue;
        if (device.id() == p_defaultId)
            kept.prepend(device);
        else
            kept.append(device);
    }
    return kept;
}

// A device object for QML that the interface owns, whatever QML does with it; the empty device
// (no capture device) when p_device is none.
QMLDeviceInfo*
ownedDevice(const AdvancedAudioDeviceInfo& p_device = AdvancedAudioDeviceInfo(QAudioDeviceInfo()))
{
    auto* device = new QMLDeviceInfo(p_device);
    QQmlEngine::setObjectOwnership(device, QQmlEngine::CppOwnership);
    return device;
}

} // namespace

QMLDeviceInfoInterface::Listing QMLDeviceInfoInterface::listDevices()
{
    const std::optional<QList<AdvancedAudioDeviceInfo>> answered =
        AdvancedAudioDeviceInfo::answeredInputDevices();
    // A server that did not answer is not asked for its default source: another wait for nothing.
    if (!answered)
        return {{}, false};
    QList<AdvancedAudioDeviceInfo> devices = *answered;
#if defined(Q_OS_LINUX)
    devices = endpointDevicesDefaultFirst(devices, CaptureEndpoints::instance()->defaultEndpointId());
#endif
    moveKnownMicrophonesToFront(devices);
    return {devices, true};
}

QMLDeviceInfoInterface* QMLDeviceInfoInterface::instance()
{
    if (!s_instance) {
        s_instance = new QMLDeviceInfoInterface;
        // Gone with the application object, while the calibration module's thread can still be
        // joined and the audio input's back end still exists.
        static const bool registered = (qAddPostRoutine(&QMLDeviceInfoInterface::destroyInstance), true);
        Q_UNUSED(registered)
    }
    return s_instance;
}

void QMLDeviceInfoInterface::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

QMLDeviceInfoInterface::QMLDeviceInfoInterface() : QObject(nullptr)
{
    // Results cross from the module's thread in queued signals; QML reads the current device
    // through a property of the pointer type.
    registerProcessingMetaTypes();
    qRegisterMetaType<QMLDeviceInfo*>("QMLDeviceInfo*");
    qRegisterMetaType<QList<int>>("QList<int>");
    m_deviceLookTimer.setInterval(deviceLookMs);
    connect(&m_deviceLookTimer, &QTimer::timeout, this, &QMLDeviceInfoInterface::lookForDevices);
    connect(&m_deviceLook, &QFutureWatcherBase::finished, this, &QMLDeviceInfoInterface::onDevicesLooked);
    m_readingTimer.setSingleShot(true);
    connect(&m_readingTimer, &QTimer::timeout, this, [this] {
        qInfo().noquote() << "Calibration : no level received for" << m_readingTimer.interval() << "ms";
        m_readingLost = true;
        clearReading();
    });
    connect(&m_listing, &QFutureWatcherBase::finished, this, &QMLDeviceInfoInterface::onDevicesListed);
    // Until the listing is back the current device is an empty one: the window comes at once and
    // says that it waits for the audio server, which may not answer for seconds.
    m_currentDevice = ownedDevice();
    m_unsaved = new UnsavedCalibration(this);
    connect(m_unsaved, &UnsavedCalibration::unsavedChanged, this,
            &QMLDeviceInfoInterface::calibrationUnsavedChanged);
    m_startListing = true;
    startListing(Selection::Chosen);
    m_audioInput = new DeviceAudioInput(this);
    m_inputWatch = new AudioInputWatch(this);
    connect(m_inputWatch, &AudioInputWatch::noSound, this, &QMLDeviceInfoInterface::error);
    connect(m_inputWatch, &AudioInputWatch::volumeHeld, this, &QMLDeviceInfoInterface::error);
    connect(m_inputWatch, &AudioInputWatch::microphoneLost, this, &QMLDeviceInfoInterface::onMicrophoneLost);
    connect(m_inputWatch, &AudioInputWatch::clippingChanged, this,
            &QMLDeviceInfoInterface::calibrationClippingChanged);
    // Before the clipped block's result, which the module computes afterwards.
    connect(m_inputWatch, &AudioInputWatch::blockClipped, this, [this] { setClipped(true); });
    m_calibrationModule = std::make_unique<CalibrationProcessingModule>();
    connect(m_calibrationModule.get(), &AbstractProcessingModule::processingResultsReady, this,
            &QMLDeviceInfoInterface::onProcessingResultsReady);
    m_calibrationModule->setInput(m_audioInput);
}

QMLDeviceInfoInterface::~QMLDeviceInfoInterface()
{
    // The look and the search ask the endpoint layer in use, which may go with its owner.
    m_deviceLook.waitForFinished();
    m_listing.waitForFinished();
    m_audioInput->stop();
    // The module's worker reads the input: it goes first.
    m_calibrationModule.reset();
    delete m_currentDevice;
}

QMLDeviceInfo* QMLDeviceInfoInterface::currentDevice() const
{
    return m_currentDevice;
}

bool QMLDeviceInfoInterface::calibrationStarted() const
{
    return m_calibrationModule && m_calibrationModule->running() != 0;
}

bool QMLDeviceInfoInterface::calibrationResultAvailable() const
{
    return m_resultAvailable;
}

double QMLDeviceInfoInterface::dbFS() const
{
    return m_lastResult.dBFS;
}

double QMLDeviceInfoInterface::leq() const
{
    return m_lastResult.leq;
}

double QMLDeviceInfoInterface::lAeq() const
{
    return m_lastResult.lAeq;
}

double QMLDeviceInfoInterface::lCeq() const
{
    return m_lastResult.lCeq;
}

double QMLDeviceInfoInterface::newSensitivity() const
{
    return m_newSensitivity;
}

bool QMLDeviceInfoInterface::calibrationApplicable() const
{
    return calibrationStarted() && !m_clipped && m_reading.verdict() == CalibrationReading::Verdict::Steady;
}

QString QMLDeviceInfoInterface::calibrationRefusal() const
{
    if (!calibrationStarted())
        return QString();
    using Verdict = CalibrationReading::Verdict;
    Verdict verdict = m_reading.verdict();
    // Clipped once, the whole calibration reads low, however steady its later seconds; while it
    // still clips, the reading says so itself.
    if (m_clipped && verdict != Verdict::Clipped)
        return tr("Calibration refused : The microphone clipped during the calibration, so its level "
                  "reads low. Lower the input gain, then start the calibration again.");
    // The first seconds of a start deliver nothing yet.
    if (verdict == Verdict::NoReading && !m_readingLost)
        verdict = Verdict::Settling;
    switch (verdict) {
    case Verdict::NoReading:
        return tr("No level received : The microphone delivers nothing. Ensure that it is connected "
                  "and not muted.");
    case Verdict::Silence:
        return tr("No signal measured : Ensure that the calibrator is on the microphone and "
                  "switched on.");
    case Verdict::Clipped:
        return tr("Microphone saturated : The calibrator's tone reaches the input's full scale. "
                  "Lower the input gain.");
    case Verdict::Settling:
        return tr("Waiting for a steady level : %1 seconds are needed.")
            .arg(CalibrationReading::steadySeconds);
    case Verdict::Unsteady:
        return tr("Level not steady : The last %1 seconds differ by %2 dB (at most %3 dB). Hold the "
                  "calibrator on the microphone, switched on.")
            .arg(CalibrationReading::steadySeconds)
            .arg(m_reading.spread(), 0, 'f', 1)
            .arg(CalibrationReading::steadySpreadDb, 0, 'f', 1);
    case Verdict::OutOfRange:
        return tr("Not a calibrator's level : It would make the sensitivity %1 dB, outside what a "
                  "measurement microphone has (%2 to %3 dB). Ensure that the calibrator (94 dB) "
                  "is on the microphone and switched on.")
            .arg(m_newSensitivity, 0, 'f', 1)
            .arg(MicrophoneRanges::lowestSensitivityDb)
            .arg(MicrophoneRanges::highestSensitivityDb);
    case Verdict::NotTone:
        return tr("Not a calibrator's tone : Only %1 % of the sound lies in the 1 kHz octave band, "
                  "where a calibrator's tone puts nearly all of it (at least %2 %). Ensure that the "
                  "calibrator (94 dB, 1 kHz) is on the microphone and switched on.")
            .arg(std::floor(100.0 * m_reading.toneShare()))
            .arg(100.0 * CalibrationReading::smallestToneShare);
    case Verdict::Steady:
        break;
    }
    return QString();
}

bool QMLDeviceInfoInterface::calibrationClipping() const
{
    return m_inputWatch->clipping();
}

QList<AdvancedAudioDeviceInfo> QMLDeviceInfoInterface::devices() const
{
    return m_devices;
}

bool QMLDeviceInfoInterface::startCalibration()
{
    // Whatever happens now, a result measured before belongs to an earlier run.
    setCalibrationResultAvailable(false);
    setClipped(false);
    refreshWhenNoDevice();
    // A start that does not happen is said: the page's button stays on Start, and without a word
    // the user would wait for levels that never come.
    const QString noDevice = noDeviceMessage();
    if (!noDevice.isEmpty()) {
        qWarning().noquote()
            << "Calibration not started : the chosen microphone is absent or being searched for";
        emit error(noDevice);
        return false;
    }
    if (!m_currentDevice || !m_currentDevice->hasCaptureDevice()) {
        qWarning().noquote() << "Calibration not started : no microphone";
        emit error(tr("Calibration not started : No microphone found. Connect the microphone and "
                      "search for it again."));
        return false;
    }
    const QAudioFormat format = m_currentDevice->preferredFormat();
    if (!m_audioInput->setDevice(*m_currentDevice, format)) {
        qWarning().noquote() << "Calibration not started : format refused by" << m_currentDevice->name();
        emit error(tr("Calibration not started : The microphone could not be opened in its audio "
                      "format. Ensure that it is properly connected and search for it again."));
        return false;
    }
    m_readingLost = false;
    clearReading();
    m_calibrationModule->start();
    m_audioInput->start();
    // At every start: stopping the module cuts every connection of the input.
    m_inputWatch->watch(m_audioInput, *m_currentDevice);
    emit calibrationStartedChanged();
    emit calibrationReadingChanged();
    m_readingTimer.start(firstReadingTimeoutMs);
    return true;
}

void QMLDeviceInfoInterface::stopCalibration()
{
    m_inputWatch->stop();
    m_audioInput->stop();
    m_calibrationModule->stop();
    m_readingTimer.stop();
    m_reading.clear();
    emit calibrationStartedChanged();
    emit calibrationReadingChanged();
}

void QMLDeviceInfoInterface::applyCalibration()
{
    if (!m_currentDevice)
        return;
    // Without a result of this device the proposal is the initial 0 dB or a value measured on
    // another device; silence proposes minus infinity. Either would replace a good calibration.
    if (!m_resultAvailable) {
        emit error(tr("No calibration measurement : Start the calibration with the calibrator "
                      "on the microphone before calibrating."));
        return;
    }
    // Only a calibrator's tone, heard right now, gives a microphone's sensitivity: not the
    // seconds in which it stops, a room without it, a source that delivers nothing any more, or
    // a calibration that was stopped.
    if (!calibrationApplicable()) {
        const QString refusal = calibrationStarted()
                                    ? calibrationRefusal()
                                    : tr("Calibration stopped : Start the calibration with the calibrator "
                                         "on the microphone before calibrating.");
        qInfo().noquote() << QStringLiteral("Calibration not applied : %1 dB proposed, reading %2%3")
                                 .arg(m_newSensitivity)
                                 .arg(int(m_reading.verdict()))
                                 .arg(m_clipped ? QStringLiteral(", the input clipped") : QString());
        emit error(refusal);
        return;
    }
    m_currentDevice->removeFrequencyResponse();
    m_currentDevice->setSensitivity(m_newSensitivity, true);
    // Tells the user when the store could not save it (reportUnsavedCalibration).
    m_currentDevice->calibrationLoaded();
}

void QMLDeviceInfoInterface::reportUnsavedCalibration()
{
    m_unsaved->watch();
    // In force either way; unsaved, it would be gone at the next start.
    if (DeviceStore::hasUnsavedWrites())
        emit error(tr("The calibration is in force but could not be saved in the file \"%1\" (full disk?): "
                      "it would be lost when the program stops. Saving is tried again every minute.")
                       .arg(QDir::toNativeSeparators(DeviceStore::fileName())));
}

QString QMLDeviceInfoInterface::unsavedCalibrationWarning()
{
    return m_unsaved->lossAtQuit();
}

bool QMLDeviceInfoInterface::calibrationUnsaved() const
{
    return m_unsaved->unsaved();
}

void QMLDeviceInfoInterface::refreshDeviceList()
{
    if (refuseChange())
        return;
    selectDevice(Selection::First, listDevices());
}

bool QMLDeviceInfoInterface::refuseChange()
{
    const QString refusal = m_changeRefusal ? m_changeRefusal() : QString();
    if (refusal.isEmpty())
        return false;
    qWarning().noquote() << "Microphone search refused :" << refusal;
    emit error(refusal);
    return true;
}

void QMLDeviceInfoInterface::searchDevices()
{
    if (refuseChange())
        return;
    requestListing(Selection::First);
}

void QMLDeviceInfoInterface::requestListing(Selection p_selection)
{
    if (!m_listing.isRunning()) {
        startListing(p_selection);
        return;
    }
    // The listing under way answers a wish to keep the chosen microphone; the user's search
    // lists again after it, since what made the user search may have come after it asked.
    if (p_selection == Selection::First)
        m_listAgain = true;
}

void QMLDeviceInfoInterface::startListing(Selection p_selection)
{
    qInfo().noquote() << "Searching for microphones";
    m_listingSelection = p_selection;
    setListingDevices(true);
    ThreadHandOver::handOver();
    m_listing.setFuture(QtConcurrent::run([] {
        ThreadHandOver::takeOver();
        Listing listing = listDevices();
        ThreadHandOver::handOver();
        return listing;
    }));
}

void QMLDeviceInfoInterface::onDevicesListed()
{
    ThreadHandOver::takeOver();
    if (m_listAgain) {
        m_listAgain = false;
        startListing(Selection::First);
        return;
    }
    const bool hadDevice = m_currentDevice->hasCaptureDevice();
    const QString previousAbsence = absenceMessage();
    // The start's microphone is no news; its absence is.
    const bool atStart = std::exchange(m_startListing, false);
    const Selection selection = m_listingSelection;
    selectDevice(selection, m_listing.result());
    setListingDevices(false);
    const QString absence = absenceMessage();
    // What the user waits for: the chosen microphone, or the one searched for.
    const bool awaited = selection == Selection::First || !m_absentId.isEmpty();
    if (!absence.isEmpty() && absence != previousAbsence && awaited) {
        // Found absent now (at start, or by a start that found no microphone), or a server that
        // does not answer: said once, and again when the reason changes.
        emit error(absence);
    } else if (selection == Selection::Chosen && !atStart && !hadDevice &&
               m_currentDevice->hasCaptureDevice()) {
        // Looked for since none was known: the user may be waiting to measure with it.
        const QString name = m_currentDevice->name();
        qInfo().noquote() << "Capture device found :" << name;
        emit error(tr("Microphone found : %1 is now available and selected.").arg(name));
    }
}

void QMLDeviceInfoInterface::setListingDevices(bool p_listing)
{
    if (m_listingDevices == p_listing)
        return;
    m_listingDevices = p_listing;
    emit listingDevicesChanged();
    updateSearching();
}

void QMLDeviceInfoInterface::updateSearching()
{
    const bool searching = m_listingDevices && !m_currentDevice->hasCaptureDevice() && m_absentId.isEmpty();
    if (m_searchingMicrophone == searching)
        return;
    m_searchingMicrophone = searching;
    emit searchingMicrophoneChanged();
}

void QMLDeviceInfoInterface::selectDevice(Selection p_selection, Listing p_listing)
{
    if (calibrationStarted())
        stopCalibration();
    setCalibrationResultAvailable(false);

    m_devices = std::move(p_listing.devices);
    setServerUnanswered(!p_listing.answered);
    ApplicationSettings* appSettings = ApplicationSettings::instance();
    const QString chosenId = p_selection == Selection::Chosen ? appSettings->inputDeviceId() : QString();
    if (!chosenId.isEmpty()) {
        // The chosen microphone first, the current device; when it is not listed, none is.
        const auto chosen =
            std::find_if(m_devices.begin(), m_devices.end(),
                         [&](const AdvancedAudioDeviceInfo& p_d) { return p_d.id() == chosenId; });
        if (chosen != m_devices.end())
            std::rotate(m_devices.begin(), chosen, chosen + 1);
    }
    const bool absent = !chosenId.isEmpty() && (m_devices.isEmpty() || m_devices.first().id() != chosenId);
    QMLDeviceInfo* next = nullptr;
    if (m_devices.isEmpty() || absent) {
        next = ownedDevice();
    } else {
        next = ownedDevice(m_devices.first());
        const QAudioFormat format = next->preferredFormat();
        QSettings* settings = appSettings->settings();
        settings->setValue(QStringLiteral("General/InputDeviceId"), next->id());
        settings->setValue(QStringLiteral("General/InputDeviceSampleRate"), format.sampleRate());
        settings->setValue(QStringLiteral("General/InputDeviceSampleSize"), format.sampleSize());
    }
    // QML moves to the new device before the old one goes, and the old one goes only once the
    // caller (possibly a handler of its own signal) has returned.
    QMLDeviceInfo* previous = std::exchange(m_currentDevice, next);
    setAbsentId(absent ? chosenId : QString());
    // Every calibration taken (94 dB, maker's file or download, typed sensitivity) ends with
    // calibrationLoaded, which signals this.
    connect(next, &QMLDeviceInfo::calibratedChanged, this, &QMLDeviceInfoInterface::reportUnsavedCalibration);
    emit currentDeviceChanged();
    if (previous)
        previous->deleteLater();
    // The listing stored the names of the devices it found.
    m_unsaved->watch();
    reportLostCalibration();
    updateDeviceLook();
    updateSearching();
}

void QMLDeviceInfoInterface::setAbsentId(const QString& p_id)
{
    if (p_id == m_absentId)
        return;
    m_absentId = p_id;
    // Named as it was when it was last there (the device store keeps the name of every device it
    // has seen); an identifier is all there is of one never seen.
    m_absentName.clear();
    if (!p_id.isEmpty()) {
        m_absentName = DeviceStore::value(p_id, QStringLiteral("name")).toString();
        if (m_absentName.isEmpty())
            m_absentName = p_id;
        qWarning().noquote() << (m_serverUnanswered ? "Chosen microphone not listed, the audio server does "
                                                      "not answer :"
                                                    : "Chosen microphone absent :")
                             << (m_absentName == p_id ? p_id : m_absentName + " (" + p_id + ")")
                             << "; waiting for it";
    }
    emit absentMicrophoneChanged();
}

QString QMLDeviceInfoInterface::noDeviceMessage() const
{
    if (m_searchingMicrophone)
        return tr("Searching for the microphone : The program is asking the audio server for it. Measuring "
                  "can start as soon as it is found; you will be told.");
    return absenceMessage();
}

void QMLDeviceInfoInterface::setServerUnanswered(bool p_unanswered)
{
    if (m_serverUnanswered == p_unanswered)
        return;
    m_serverUnanswered = p_unanswered;
    if (p_unanswered)
        qWarning().noquote() << "The audio server does not answer : no microphone listed; asking it again";
    else
        qInfo().noquote() << "The audio server answers the listing again";
    emit serverUnansweredChanged();
}

QString QMLDeviceInfoInterface::absenceMessage() const
{
    if (m_serverUnanswered)
        return tr("Audio server not answering : The audio server does not answer, so the microphones cannot "
                  "be listed. The program asks it again every two seconds and takes the microphone as soon "
                  "as it answers; nothing is measured until then.");
    if (m_absentId.isEmpty())
        return QString();
    return tr("Microphone absent : %1 is not connected. The program waits for it and selects it as soon as "
              "it is plugged in; nothing is measured until then. To use another microphone, search for the "
              "microphones on the Settings page.")
        .arg(m_absentName);
}

void QMLDeviceInfoInterface::refreshWhenNoDevice()
{
    if (m_currentDevice->hasCaptureDevice())
        return;
    if (!m_listing.isRunning())
        qInfo().noquote() << "No capture device known : listing the devices again";
    requestListing(Selection::Chosen);
}

void QMLDeviceInfoInterface::updateDeviceLook()
{
    // Where Qt Multimedia lists the devices, its list follows the system by itself (the user's
    // search finds what came); only the endpoint layer is asked here.
    const bool look =
        !m_absentId.isEmpty() || (m_devices.isEmpty() && CaptureEndpoints::instance()->listsCaptureDevices());
    if (look && !m_deviceLookTimer.isActive()) {
        qInfo().noquote() << "No capture device : looking for one every" << m_deviceLookTimer.interval()
                          << "ms";
        m_deviceLookTimer.start();
    } else if (!look) {
        m_deviceLookTimer.stop();
    }
}

void QMLDeviceInfoInterface::lookForDevices()
{
    if (m_deviceLook.isRunning())
        return;
    const QString absentId = m_absentId;
    ThreadHandOver::handOver();
    // A server that does not answer keeps the question waiting for seconds: never on the GUI thread.
    m_deviceLook.setFuture(QtConcurrent::run([absentId] {
        ThreadHandOver::takeOver();
        const std::optional<QVector<CaptureEndpoints::Endpoint>> endpoints =
            CaptureEndpoints::instance()->answeredEndpoints();
        Look look = Look::Unanswered;
        if (endpoints) {
            const bool found =
                absentId.isEmpty()
                    ? !endpoints->isEmpty()
                    : std::any_of(endpoints->cbegin(), endpoints->cend(),
                                  [&](const CaptureEndpoints::Endpoint& p_e) { return p_e.id == absentId; });
            look = found ? Look::Listed : Look::NotListed;
        }
        ThreadHandOver::handOver();
        return look;
    }));
}

void QMLDeviceInfoInterface::onDevicesLooked()
{
    ThreadHandOver::takeOver();
    // A refresh of the user's may have come first.
    if (!m_devices.isEmpty() && m_absentId.isEmpty())
        return;
    // A server that answers again tells what there is, also that the chosen microphone is absent.
    const Look look = m_deviceLook.result();
    if (look == Look::Unanswered || (look == Look::NotListed && !m_serverUnanswered))
        return;
    // The list too is made off the GUI thread: the server may stop answering in between.
    requestListing(Selection::Chosen);
}

void QMLDeviceInfoInterface::reportLostCalibration()
{
    using Loss = AdvancedAudioDeviceInfo::CalibrationLoss;
    if (!m_currentDevice->calibrationLost())
        return;
    const QString name = m_currentDevice->name();
    const Loss loss = m_currentDevice->calibrationLoss();
    QString message;
    if (loss == Loss::ResponseOutOfRange) {
        qWarning().noquote() << QStringLiteral(
                                    "Device %1 : marked calibrated, but its stored frequency response holds "
                                    "a point outside %2 to %3 Hz, -%4 to %4 dB; not calibrated")
                                    .arg(name)
                                    .arg(MicrophoneRanges::lowestResponseHz)
                                    .arg(MicrophoneRanges::highestResponseHz)
                                    .arg(MicrophoneRanges::largestResponseDb);
        message = tr("Calibration lost : The stored frequency response of the microphone %1 is damaged. "
                     "Load its calibration file again before measuring.")
                      .arg(name);
    } else {
        if (loss == Loss::SensitivityOutOfRange)
            qWarning().noquote() << QStringLiteral(
                                        "Device %1 : marked calibrated, but its stored sensitivity is "
                                        "outside %2 to %3 dB; not calibrated")
                                        .arg(name)
                                        .arg(MicrophoneRanges::lowestSensitivityDb)
                                        .arg(MicrophoneRanges::highestSensitivityDb);
        else
            qWarning().noquote() << QStringLiteral(
                                        "Device %1 : marked calibrated, but its stored sensitivity is "
                                        "missing or not a number; not calibrated")
                                        .arg(name);
        message = tr("Calibration lost : The stored sensitivity of the microphone %1 is missing or "
                     "damaged. Calibrate it again before measuring.")
                      .arg(name);
    }
    // Queued: at start the device list is made before the window that shows the message exists.
    QMetaObject::invokeMethod(
        this, [this, message] { emit error(message); }, Qt::QueuedConnection);
}

void QMLDeviceInfoInterface::onProcessingResultsReady(ProcessingResults p_result)
{
    ThreadHandOver::takeOver();
    // A result still queued when the calibration stopped (or the device changed) is not one of
    // the current device's.
    if (!calibrationStarted())
        return;
    m_lastResult = p_result;
    if (m_currentDevice)
        m_newSensitivity = m_currentDevice->sensitivity() + (p_result.leq - calibratorLevelDb);
    m_reading.add(m_newSensitivity, p_result.clipped, CalibrationProcessingModule::toneShare(p_result));
    m_readingLost = false;
    m_readingTimer.start(readingTimeoutMs);
    setCalibrationResultAvailable(true);
    emit correctionResultsChanged();
    emit calibrationReadingChanged();
}

void QMLDeviceInfoInterface::clearReading()
{
    m_reading.clear();
    emit calibrationReadingChanged();
}

void QMLDeviceInfoInterface::onMicrophoneLost(const QString& p_microphone)
{
    // The calibrator's level must be read from this microphone from start to end: a new run.
    qInfo().noquote() << "Calibration stopped : its microphone was lost";
    stopCalibration();
    setCalibrationResultAvailable(false);
    emit error(tr("Microphone lost : %1 is no longer available (unplugged, or its audio server "
                  "stopped). The calibration was stopped; start it again once the microphone is "
                  "back.")
                   .arg(p_microphone));
}

void QMLDeviceInfoInterface::setCalibrationResultAvailable(bool p_available)
{
    if (m_resultAvailable == p_available)
        return;
    m_resultAvailable = p_available;
    emit calibrationResultAvailableChanged();
}

void QMLDeviceInfoInterface::setClipped(bool p_clipped)
{
    if (m_clipped == p_clipped)
        return;
    m_clipped = p_clipped;
    emit calibrationClippingChanged();
    emit calibrationReadingChanged();
}
