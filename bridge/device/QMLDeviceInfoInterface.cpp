#include "device/QMLDeviceInfoInterface.h"

#include "audio/AudioInputWatch.h"
#include "audio/DeviceAudioInput.h"
#include "device/QMLDeviceInfo.h"
#include "endpoint/CaptureEndpoints.h"
#include "processing/CalibrationProcessingModule.h"
#include "processing/ThreadHandOver.h"
#include "settings/ApplicationSettings.h"

#include <QAudioDeviceInfo>
#include <QCoreApplication>
#include <QDebug>
#include <QQmlEngine>
#include <QSettings>
#include <QtConcurrent>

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

QList<AdvancedAudioDeviceInfo> listDevices()
{
    QList<AdvancedAudioDeviceInfo> devices = AdvancedAudioDeviceInfo::availableInputDevices();
#if defined(Q_OS_LINUX)
    devices = endpointDevicesDefaultFirst(devices, CaptureEndpoints::instance()->defaultEndpointId());
#endif
    moveKnownMicrophonesToFront(devices);
    return devices;
}

} // namespace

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
    refreshDeviceList();
    m_audioInput = new DeviceAudioInput(this);
    m_inputWatch = new AudioInputWatch(this);
    connect(m_inputWatch, &AudioInputWatch::noSound, this, &QMLDeviceInfoInterface::error);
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
    // The look asks the endpoint layer in use, which may go with its owner.
    m_deviceLook.waitForFinished();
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
    m_calibrationModule->start();
    m_audioInput->start();
    // At every start: stopping the module cuts every connection of the input.
    m_inputWatch->watch(m_audioInput, *m_currentDevice);
    emit calibrationStartedChanged();
    return true;
}

void QMLDeviceInfoInterface::stopCalibration()
{
    m_inputWatch->stop();
    m_audioInput->stop();
    m_calibrationModule->stop();
    emit calibrationStartedChanged();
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
    if (!std::isfinite(m_newSensitivity)) {
        emit error(tr("No signal measured : Ensure that the calibrator is on the microphone and "
                      "switched on."));
        return;
    }
    if (m_clipped) {
        qWarning().noquote() << "Calibration refused : the input clipped";
        emit error(tr("Calibration refused : The microphone clipped during the calibration, so its level "
                      "reads low. Lower the input gain, then start the calibration again."));
        return;
    }
    m_currentDevice->removeFrequencyResponse();
    m_currentDevice->setSensitivity(m_newSensitivity, true);
    m_currentDevice->calibrationLoaded();
}

void QMLDeviceInfoInterface::refreshDeviceList()
{
    if (calibrationStarted())
        stopCalibration();
    setCalibrationResultAvailable(false);

    m_devices = listDevices();
    QMLDeviceInfo* next = nullptr;
    if (m_devices.isEmpty()) {
        next = new QMLDeviceInfo(AdvancedAudioDeviceInfo(QAudioDeviceInfo()));
    } else {
        next = new QMLDeviceInfo(m_devices.first());
        const QAudioFormat format = next->preferredFormat();
        QSettings* settings = ApplicationSettings::instance()->settings();
        settings->setValue(QStringLiteral("General/InputDeviceId"), next->id());
        settings->setValue(QStringLiteral("General/InputDeviceSampleRate"), format.sampleRate());
        settings->setValue(QStringLiteral("General/InputDeviceSampleSize"), format.sampleSize());
    }
    // The interface owns the device, whatever QML does with it.
    QQmlEngine::setObjectOwnership(next, QQmlEngine::CppOwnership);

    // QML moves to the new device before the old one goes, and the old one goes only once the
    // caller (possibly a handler of its own signal) has returned.
    QMLDeviceInfo* previous = std::exchange(m_currentDevice, next);
    emit currentDeviceChanged();
    if (previous)
        previous->deleteLater();
    reportLostCalibration();
    updateDeviceLook();
}

void QMLDeviceInfoInterface::refreshWhenNoDevice()
{
    if (m_currentDevice && m_currentDevice->hasCaptureDevice())
        return;
    qInfo().noquote() << "No capture device known : listing the devices again";
    refreshDeviceList();
}

void QMLDeviceInfoInterface::updateDeviceLook()
{
    // Where Qt Multimedia lists the devices, its list follows the system by itself (the user's
    // search finds what came); only the endpoint layer is asked here.
    const bool look = m_devices.isEmpty() && CaptureEndpoints::instance()->listsCaptureDevices();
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
    ThreadHandOver::handOver();
    // A server that does not answer keeps the question waiting for seconds: never on the GUI thread.
    m_deviceLook.setFuture(QtConcurrent::run([] {
        ThreadHandOver::takeOver();
        const bool found = !CaptureEndpoints::instance()->activeEndpoints().isEmpty();
        ThreadHandOver::handOver();
        return found;
    }));
}

void QMLDeviceInfoInterface::onDevicesLooked()
{
    ThreadHandOver::takeOver();
    // A refresh of the user's may have come first.
    if (!m_devices.isEmpty() || !m_deviceLook.result())
        return;
    refreshDeviceList();
    if (m_devices.isEmpty())
        return;
    const QString name = m_currentDevice->name();
    qInfo().noquote() << "Capture device found :" << name;
    emit error(tr("Microphone found : %1 is now available and selected.").arg(name));
}

void QMLDeviceInfoInterface::reportLostCalibration()
{
    if (!m_currentDevice->calibrationLost())
        return;
    const QString name = m_currentDevice->name();
    qWarning().noquote() << QStringLiteral(
                                "Device %1 : marked calibrated, but its stored sensitivity is missing "
                                "or not a number; not calibrated")
                                .arg(name);
    // Queued: at start the device list is made before the window that shows the message exists.
    const QString message = tr("Calibration lost : The stored sensitivity of the microphone %1 is missing or "
                               "damaged. Calibrate it again before measuring.")
                                .arg(name);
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
    setCalibrationResultAvailable(true);
    emit correctionResultsChanged();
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
}
