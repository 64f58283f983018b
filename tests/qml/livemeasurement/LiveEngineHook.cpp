#include "InterfaceTestContext.h"
#include "PulseTestDaemon.h"
#include "QmlTestSetup.h"
#include "TestSupport.h"
#include "startup/EngineApi.h"

#include <QCoreApplication>
#include <QLocale>
#include <QQmlContext>
#include <QQmlEngine>

// The pages with the program's own context objects, the measurement and device facades included,
// on the test daemon's virtual microphone; "Tone" plays a sine into it.
namespace {

class Tone : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // False when the daemon with testmic is not there or the player does not start.
    Q_INVOKABLE bool start(double p_frequency, double p_amplitude)
    {
        return PulseTestDaemon::reachable() && PulseTestDaemon::resetVolumes() &&
               m_player.start(p_frequency, p_amplitude, 600);
    }
    Q_INVOKABLE void stop() { m_player.stop(); }

private:
    PulseTestDaemon::TonePlayer m_player;
};

const bool hooked = QmlTestSetup::addEngineHook([](QQmlEngine& p_engine) {
    static Tone* tone = nullptr;
    if (!tone) {
        InterfaceTestContext::nameApplication();
        new TestSupport(QCoreApplication::instance());
        tone = new Tone(QCoreApplication::instance());
    }
    EngineApi::publishContextObjects(p_engine, QLocale());
    p_engine.rootContext()->setContextProperty(QStringLiteral("TestSupport"), TestSupport::instance());
    p_engine.rootContext()->setContextProperty(QStringLiteral("Tone"), tone);
});

} // namespace

#include "LiveEngineHook.moc"
