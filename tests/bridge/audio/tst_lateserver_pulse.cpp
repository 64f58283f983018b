// The program's audio server is not there when the program starts (it starts at log-on, before
// the desktop's server), and comes up later; later still it crashes and is started again, and a
// microphone is plugged in for the first time. A PulseAudio daemon of the test's own (the shared
// test daemon is never touched): the whole process knows only that daemon, which is not running
// when the device facade is made. No restart of anything of the program's.
#include "ListedDevices.h"
#include "PrivatePulseDaemon.h"
#include "PulseLevelFixture.h"
#include "PulseTestDaemon.h"
#include "PulseTestDevice.h"
#include "TestEnvironment.h"
#include "audio/QMLAudioInterface.h"
#include "device/QMLDeviceInfo.h"
#include "device/QMLDeviceInfoInterface.h"
#include "records/DataMusicRecordMgr.h"
#include "settings/ApplicationSettings.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <cmath>
#include <memory>

using M = MusicLevelProcessingModule;

namespace {

using PulseLevel::messages;

constexpr double offset = 100.0;
constexpr double amplitude = 0.1;

QStringList names(const QList<AdvancedAudioDeviceInfo>& p_devices)
{
    QStringList result;
    for (const AdvancedAudioDeviceInfo& device : p_devices)
        result.append(device.name());
    return result;
}

// Rehearsals of the room on p_device, with the tone playing into its sink: true when three levels
// in a row come within half a decibel of the tone's.
bool rehearsalMeasuresTheTone(QMLAudioInterface& p_facade, QString* p_failure)
{
    QSignalSpy levels(p_facade.levelModule(), &M::musicLevelResultsReady);
    QSignalSpy errors(&p_facade, &QMLAudioInterface::error);
    p_facade.setRecordMode(QMLAudioInterface::Rehearsals);
    if (p_facade.recordState() != M::Measurement) {
        *p_failure = "not measuring: " + messages(errors);
        return false;
    }
    int inARow = 0;
    const bool measured = QTest::qWaitFor(
        [&] {
            if (levels.isEmpty())
                return false;
            inARow = std::abs(p_facade.fastLAeq() - PulseLevel::toneLevel(offset, amplitude)) < 0.5
                         ? inARow + 1
                         : 0;
            levels.clear();
            return inARow >= 3;
        },
        60000);
    *p_failure = QStringLiteral("last level %1, messages: %2").arg(p_facade.fastLAeq()).arg(messages(errors));
    p_facade.setRecordMode(QMLAudioInterface::Undefined);
    return measured && errors.isEmpty();
}

} // namespace

class TestLateServerPulse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VELMIRA_REQUIRE_PULSEAUDIO_PROGRAM();
        // Before anything of the process talks to a server; the daemon is not started yet.
        m_daemon.useInThisProcess();
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));

        // The device facade stores the format of the microphone it takes.
        PulseLevel::freshVenue(PulseLevel::Format::LeftToDevice);
        DataMusicRecordMgr::destroyInstance();
        PulseLevel::storeCalibration();
    }

    void cleanupTestCase() { QMLDeviceInfoInterface::destroyInstance(); }

    // The program's facades are made while no server runs: no microphone, and the user told so by
    // the refused start. Once the server is up the microphone is found and made current by
    // itself, the user told, and it measures.
    void microphoneFoundOnceTheServerIsUp()
    {
        QMLDeviceInfoInterface* devices = listedDeviceFacade();
        QCOMPARE(devices->currentDevice()->name(), QString());
        QSignalSpy deviceErrors(devices, &QMLDeviceInfoInterface::error);
        QMLAudioInterface facade;
        PulseLevel::wireToDeviceFacade(facade);
        QSignalSpy errors(&facade, &QMLAudioInterface::error);
        facade.setRecordMode(QMLAudioInterface::Rehearsals);
        QCOMPARE(facade.recordMode(), QMLAudioInterface::Undefined);
        QVERIFY2(messages(errors).startsWith("Searching for the microphone : "),
                 qPrintable(messages(errors)));
        QTRY_VERIFY(!devices->listingDevices());
        QCOMPARE(devices->currentDevice()->name(), QString());
        QSignalSpy changed(devices, &QMLDeviceInfoInterface::currentDeviceChanged);

        QVERIFY2(m_daemon.start(), m_daemon.log().constData());
        QVERIFY2(QTest::qWaitFor([&] { return devices->currentDevice()->name() == "testmic"; }, 30000),
                 qPrintable(messages(deviceErrors)));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(messages(deviceErrors),
                 QString("Microphone found : testmic is now available and selected."));
        QCOMPARE(ApplicationSettings::instance()->settings()->value("General/InputDeviceId").toString(),
                 QString("testmic"));

        PulseTestDevice::storeOffset(*devices->currentDevice(), offset);
        PulseTestDaemon::TonePlayer tone;
        QVERIFY(tone.start(1000.0, amplitude));
        QString failure;
        QVERIFY2(rehearsalMeasuresTheTone(facade, &failure), qPrintable(failure));
    }

    // The program started with its server there this time; the server crashes and is started
    // again; then a microphone is plugged in that this server never had: the search lists it, and
    // it measures.
    void microphoneNewAfterARestartIsListed()
    {
        QMLDeviceInfoInterface::destroyInstance();
        m_daemon.kill();
        QVERIFY2(m_daemon.start(), m_daemon.log().constData());
        QMLDeviceInfoInterface* devices = listedDeviceFacade();
        QCOMPARE(names(devices->devices()), QStringList{"testmic"});

        m_daemon.kill();
        QVERIFY2(m_daemon.start(), m_daemon.log().constData());
        PulseTestDaemon::RemovableSource usbMicrophone(QStringLiteral("usbmic"));
        QVERIFY(usbMicrophone.add());
        devices->refreshDeviceList();
        QCOMPARE(names(devices->devices()), (QStringList{"testmic", "usbmic"}));
        AdvancedAudioDeviceInfo usb = devices->devices().at(1);
        QCOMPARE(usb.id(), QString("usbmic"));
        QCOMPARE(usb.description(), usbMicrophone.description());

        PulseTestDevice::storeOffset(usb, offset);
        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([&usb] { return &usb; });
        PulseTestDaemon::TonePlayer tone;
        QVERIFY(tone.start(1000.0, amplitude, 120, usbMicrophone.sink()));
        QString failure;
        QVERIFY2(rehearsalMeasuresTheTone(facade, &failure), qPrintable(failure));
    }

private:
    PrivatePulseDaemon m_daemon;
};

VELMIRA_TEST_MAIN(TestLateServerPulse)
#include "tst_lateserver_pulse.moc"
