// The microphone chosen in the settings against the microphones the audio server has: the chosen
// one not plugged in when the program starts (a USB microphone plugged in later), and a new
// default source (a headset plugged in during the afternoon) while a concert waits for its start.
// A PulseAudio daemon of the test's own, whose default source testmic plays a tone 14 dB louder
// than the chosen microphone's, so that a second measured from the wrong one shows in the levels.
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
#include <QtTest>

#include <cmath>
#include <memory>

using M = MusicLevelProcessingModule;

namespace {

using PulseLevel::messages;

const QString chosen = QStringLiteral("usbmic");
constexpr double offset = 100.0;
// The chosen microphone's tone (77 dB with the offset) and the default microphone's (91 dB).
constexpr double chosenAmplitude = 0.1;
constexpr double defaultAmplitude = 0.5;

bool isChosenLevel(double p_level)
{
    return std::abs(p_level - PulseLevel::toneLevel(offset, chosenAmplitude)) < 0.5;
}

QString storedDeviceId()
{
    return ApplicationSettings::instance()->settings()->value("General/InputDeviceId").toString();
}

// The facades as the program wires them (QMLAudioInterface::instance, EngineApi).
void wire(QMLAudioInterface& p_facade)
{
    PulseLevel::wireToDeviceFacade(p_facade);
    QMLDeviceInfoInterface::instance()->setChangeRefusal(
        [&p_facade] { return p_facade.deviceChangeRefusal(); });
}

} // namespace

class TestChosenMicrophonePulse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VELMIRA_REQUIRE_PULSEAUDIO_PROGRAM();
        m_daemon.useInThisProcess();
        QVERIFY2(m_daemon.start(), m_daemon.log().constData());
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    }

    void init()
    {
        QMLDeviceInfoInterface::destroyInstance();
        DataMusicRecordMgr::destroyInstance();
        // The device facade stores the format of the microphone it takes.
        PulseLevel::freshVenue(PulseLevel::Format::LeftToDevice);
        PulseLevel::storeCalibration();
        m_defaultTone = std::make_unique<PulseTestDaemon::TonePlayer>();
        QVERIFY(m_defaultTone->start(1000.0, defaultAmplitude, 300));
        // testmic, the default source, calibrated too: measuring it by mistake would give levels.
        std::optional<AdvancedAudioDeviceInfo> testmic;
        QTRY_VERIFY_WITH_TIMEOUT((testmic = PulseTestDevice::testmic()).has_value(), 10000);
        PulseTestDevice::storeOffset(*testmic, offset);
    }

    void cleanup()
    {
        QMLDeviceInfoInterface::destroyInstance();
        m_chosenTone.reset();
        m_defaultTone.reset();
        m_source.reset();
        PulseTestDaemon::pactl({"set-default-source", "testmic"});
    }

    void cleanupTestCase() { QMLDeviceInfoInterface::destroyInstance(); }

    // The chosen microphone is not plugged in when the program starts: it stays chosen, the user is
    // told that the program waits for it, nothing is measured (the default source is not taken in
    // its place); plugged in, it is taken by itself and measured.
    void absentAtStartIsAwaited()
    {
        // Chosen and calibrated in an earlier run; unplugged since.
        m_source = std::make_unique<PulseTestDaemon::RemovableSource>(chosen);
        QVERIFY(m_source->add());
        std::optional<AdvancedAudioDeviceInfo> usb;
        QTRY_VERIFY_WITH_TIMEOUT((usb = PulseTestDevice::named(chosen)).has_value(), 10000);
        PulseTestDevice::storeOffset(*usb, offset);
        ApplicationSettings::instance()->settings()->setValue("General/InputDeviceId", chosen);
        QVERIFY(m_source->remove());
        QTRY_VERIFY_WITH_TIMEOUT(!PulseTestDevice::named(chosen).has_value(), 10000);

        QMLDeviceInfoInterface* devices = QMLDeviceInfoInterface::instance();
        devices->setDeviceLookIntervalMs(200);
        QSignalSpy deviceErrors(devices, &QMLDeviceInfoInterface::error);
        QTRY_VERIFY_WITH_TIMEOUT(!devices->listingDevices(), 30000);
        QCOMPARE(devices->currentDevice()->name(), QString());
        QCOMPARE(devices->absentMicrophone(), chosen);
        QCOMPARE(storedDeviceId(), chosen);
        // Said once the window can show it.
        QTRY_COMPARE(deviceErrors.count(), 1);
        QVERIFY2(messages(deviceErrors).startsWith("Microphone absent : usbmic "),
                 qPrintable(messages(deviceErrors)));

        QMLAudioInterface facade;
        wire(facade);
        QSignalSpy errors(&facade, &QMLAudioInterface::error);
        facade.setRecordMode(QMLAudioInterface::Rehearsals);
        QCOMPARE(facade.recordMode(), QMLAudioInterface::Undefined);
        QVERIFY(!facade.audioMeasuring());
        QCOMPARE(errors.count(), 1);
        QVERIFY2(messages(errors).startsWith("Microphone absent : usbmic "), qPrintable(messages(errors)));
        // The start's own look did not take another microphone either.
        QCOMPARE(devices->currentDevice()->name(), QString());
        QCOMPARE(storedDeviceId(), chosen);
        QVERIFY(devices->isLookingForDevices());

        // Plugged in: taken by itself, the user told.
        QVERIFY(m_source->add());
        m_chosenTone = std::make_unique<PulseTestDaemon::TonePlayer>();
        QVERIFY(m_chosenTone->start(1000.0, chosenAmplitude, 300, m_source->sink()));
        QTRY_COMPARE_WITH_TIMEOUT(devices->currentDevice()->name(), chosen, 20000);
        QCOMPARE(devices->absentMicrophone(), QString());
        QCOMPARE(deviceErrors.count(), 2);
        QCOMPARE(deviceErrors.at(1).at(0).toString(),
                 QString("Microphone found : usbmic is now available and selected."));
        QCOMPARE(storedDeviceId(), chosen);
        QVERIFY(!devices->isLookingForDevices());

        // It is what is measured.
        errors.clear();
        QSignalSpy levels(facade.levelModule(), &M::musicLevelResultsReady);
        facade.setRecordMode(QMLAudioInterface::Rehearsals);
        QCOMPARE(facade.recordState(), M::Measurement);
        QTRY_VERIFY_WITH_TIMEOUT(levels.count() >= 3, 30000);
        QVERIFY2(isChosenLevel(facade.fastLAeq()), qPrintable(QString::number(facade.fastLAeq())));
        QVERIFY2(errors.isEmpty(), qPrintable(messages(errors)));
        facade.setRecordMode(QMLAudioInterface::Undefined);
    }

    // While a concert waits for its start, a new default source and a search do not replace its
    // microphone: the search is refused with a word, and the concert can still be left.
    void searchWhileAConcertWaitsIsRefused()
    {
        ApplicationSettings* settings = ApplicationSettings::instance();
        // A window that opens in an hour.
        const QTime now = QTime::currentTime();
        settings->setRecordTimerEnabled(true);
        settings->setRecordTimerStartTime(now.addSecs(3600).toString("hh:mm"));
        settings->setRecordTimerEndTime(now.addSecs(7200).toString("hh:mm"));
        QMLDeviceInfoInterface* devices = listedDeviceFacade();
        QCOMPARE(devices->currentDevice()->name(), QString("testmic"));
        QMLAudioInterface facade;
        wire(facade);
        QSignalSpy errors(&facade, &QMLAudioInterface::error);
        QSignalSpy deviceErrors(devices, &QMLDeviceInfoInterface::error);
        facade.setEventName(QStringLiteral("Evening"));
        facade.setRecordMode(QMLAudioInterface::Concert);
        QVERIFY2(facade.concertArmed(), qPrintable(messages(errors)));

        // A headset plugged in: the server makes it the default source; then the user's search.
        m_source = std::make_unique<PulseTestDaemon::RemovableSource>(QStringLiteral("mic2"));
        QVERIFY(m_source->add());
        QVERIFY(PulseTestDaemon::pactl({"set-default-source", "mic2"}));
        QTRY_VERIFY_WITH_TIMEOUT(PulseTestDevice::named("mic2").has_value(), 10000);
        devices->refreshDeviceList();
        QCOMPARE(devices->currentDevice()->name(), QString("testmic"));
        QCOMPARE(storedDeviceId(), QString("testmic"));
        QCOMPARE(deviceErrors.count(), 1);
        QVERIFY2(messages(deviceErrors).startsWith("Concert planned : The microphone cannot be changed"),
                 qPrintable(messages(deviceErrors)));
        QVERIFY(facade.concertArmed());

        // Left as the user leaves it.
        facade.setRecordMode(QMLAudioInterface::Undefined);
        QVERIFY(!facade.concertArmed());
        // Once no concert waits, the search is the user's choice again.
        devices->refreshDeviceList();
        QCOMPARE(devices->currentDevice()->name(), QString("mic2"));
        QCOMPARE(storedDeviceId(), QString("mic2"));
    }

    // A concert chosen for later with a calibration of another venue would be refused at its
    // start, hours later: it is refused when it is chosen.
    void concertForAnotherVenueRefusedWhenChosen()
    {
        ApplicationSettings* settings = ApplicationSettings::instance();
        const QTime now = QTime::currentTime();
        settings->setRecordTimerEnabled(true);
        settings->setRecordTimerStartTime(now.addSecs(3600).toString("hh:mm"));
        settings->setRecordTimerEndTime(now.addSecs(7200).toString("hh:mm"));
        QMLAudioInterface facade;
        wire(facade);
        QCOMPARE(facade.recordState(), M::ReadyForMeasurement);
        // The venue renamed in the profile: the calibration in force was made in "Club".
        settings->setEstablishment(QStringLiteral("Other club"));
        QSignalSpy errors(&facade, &QMLAudioInterface::error);
        facade.setEventName(QStringLiteral("Evening"));
        facade.setRecordMode(QMLAudioInterface::Concert);
        QVERIFY(!facade.concertArmed());
        QCOMPARE(facade.recordMode(), QMLAudioInterface::Undefined);
        QCOMPARE(messages(errors),
                 QString("Measurement refused : The loaded calibration was made for another "
                         "venue or room. Run the correction procedure for this room."));
    }

private:
    PrivatePulseDaemon m_daemon;
    std::unique_ptr<PulseTestDaemon::TonePlayer> m_defaultTone;
    std::unique_ptr<PulseTestDaemon::TonePlayer> m_chosenTone;
    std::unique_ptr<PulseTestDaemon::RemovableSource> m_source;
};

VELMIRA_TEST_MAIN(TestChosenMicrophonePulse)
#include "tst_chosenmicrophone_pulse.moc"
