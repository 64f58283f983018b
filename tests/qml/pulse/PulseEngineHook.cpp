#include "InterfaceTestContext.h"
#include "PulseTestDaemon.h"
#include "QmlTestSetup.h"
#include "TestSupport.h"
#include "audio/QMLAudioInterface.h"
#include "device/DeviceStore.h"
#include "device/QMLDeviceInfoInterface.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

// What the QML test needs of the test daemon ("PulseSupport"): whether it is there, a tone or a
// chord played into its virtual microphone testmic, and what the device store keeps.
class PulseSupport : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // False when no daemon with testmic answers; daemonRequired says whether that is a failure
    // (the test services were started) or the test was run by hand without them.
    Q_INVOKABLE bool daemonReachable() const { return PulseTestDaemon::reachable(); }
    Q_INVOKABLE bool daemonRequired() const { return PulseTestDaemon::servicesStarted(); }
    Q_INVOKABLE bool resetVolumes() const { return PulseTestDaemon::resetVolumes(); }

    // A sine into testmic, amplitude 1 being full scale; replaces the one playing.
    Q_INVOKABLE bool startTone(double p_frequency, double p_amplitude, int p_seconds)
    {
        m_tone = std::make_unique<PulseTestDaemon::TonePlayer>();
        return m_tone->start(p_frequency, p_amplitude, p_seconds);
    }
    // One sine in each octave band, the 1 kHz one at p_kiloHertzAmplitude, the others at
    // p_amplitude (TonePlayer::octaves); replaces the sound playing.
    Q_INVOKABLE bool startOctaves(double p_amplitude, double p_kiloHertzAmplitude, int p_seconds)
    {
        m_tone = std::make_unique<PulseTestDaemon::TonePlayer>();
        return m_tone->startChord(PulseTestDaemon::TonePlayer::octaves(p_amplitude, p_kiloHertzAmplitude),
                                  p_seconds);
    }
    // sox's pink noise at gain p_gain (TonePlayer::startPinkNoise); replaces the sound playing.
    Q_INVOKABLE bool startPinkNoise(double p_gain, int p_seconds)
    {
        m_tone = std::make_unique<PulseTestDaemon::TonePlayer>();
        return m_tone->startPinkNoise(p_gain, p_seconds);
    }
    Q_INVOKABLE void stopTone() { m_tone.reset(); }

    Q_INVOKABLE QVariant storedDeviceValue(const QString& p_deviceId, const QString& p_key) const
    {
        return DeviceStore::value(p_deviceId, p_key);
    }

private:
    std::unique_ptr<PulseTestDaemon::TonePlayer> m_tone;
};

// The interface's context objects with the program's measurement and device facades in place of
// the stand-ins, made in the program's order (the measurement facade first).
namespace {
const bool hooked = QmlTestSetup::addEngineHook([](QQmlEngine& p_engine) {
    static PulseSupport* pulse = nullptr;
    if (!TestSupport::instance()) {
        InterfaceTestContext::nameApplication();
        new TestSupport(QCoreApplication::instance());
        pulse = new PulseSupport(QCoreApplication::instance());
    }
    if (!InterfaceTestContext::publish(&p_engine))
        qFatal("the context objects of the interface's tests could not be made");
    QQmlContext* context = p_engine.rootContext();
    context->setContextProperty(QStringLiteral("QMLAudio"), QMLAudioInterface::instance());
    context->setContextProperty(QStringLiteral("QMLAudioDevicesInfo"), QMLDeviceInfoInterface::instance());
    context->setContextProperty(QStringLiteral("PulseSupport"), pulse);
});
} // namespace

#include "PulseEngineHook.moc"
