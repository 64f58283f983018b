// The facade on real audio: a 1 kHz tone played into the test daemon's virtual microphone, a room
// run and a console run through the facade's record states, the calibration file they write, then
// rehearsals showing the tone's level with its colour.
#include "FreshStore.h"
#include "LevelTestSupport.h"
#include "PulseTestDaemon.h"
#include "PulseTestDevice.h"
#include "TestEnvironment.h"
#include "audio/QMLAudioInterface.h"
#include "models/QMLCorrectionModel.h"
#include "records/DataMusicRecordMgr.h"
#include "settings/ApplicationSettings.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using M = MusicLevelProcessingModule;

namespace {

// The tone: peak amplitude 0.1 (-23.01 dBFS as a mean square), read with an offset of 100 dB.
constexpr double amplitude = 0.1;
constexpr double offset = 100.0;

double expectedLevel()
{
    return offset + 20.0 * std::log10(amplitude) + 10.0 * std::log10(0.5);
}

// Waits until p_spy has p_count more signals, for at most 20 s.
bool waitForMore(QSignalSpy& p_spy, int p_count)
{
    const int target = p_spy.count() + p_count;
    return QTest::qWaitFor([&] { return p_spy.count() >= target; }, 20000);
}

// A fresh store with a venue, a room and the capture format; no calibration file.
ApplicationSettings* freshVenue()
{
    ApplicationSettings* settings = FreshStore::start();
    LevelTest::clearCalibrationFolder();
    settings->setEstablishment(QStringLiteral("Club"));
    settings->addRoom(QStringLiteral("Main hall"));
    settings->setRoomIndex(0);
    settings->setInputDeviceSampleRate(48000);
    settings->setInputDeviceSampleSize(16);
    return settings;
}

} // namespace

class TestQMLAudioInterfacePulse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VELMIRA_REQUIRE_PULSE_DAEMON();
        // As in the program: calibration files in the French form.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        QVERIFY(PulseTestDaemon::resetVolumes());
    }

    void correctionThenRehearsals()
    {
        PulseTestDaemon::TonePlayer tone;
        QVERIFY(tone.start(1000.0, amplitude));
        ApplicationSettings* settings = freshVenue();
        settings->setAdultModeEnabled(true);
        // The tone's 77 dB lie between the limit minus 3 and the limit.
        settings->setAdultMaxdBA(78.0);

        std::optional<AdvancedAudioDeviceInfo> device = PulseTestDevice::testmic();
        QVERIFY(device);
        PulseTestDevice::storeOffset(*device, offset);
        QVERIFY(device->calibrated());

        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([&device] { return &*device; });
        QSignalSpy errors(&facade, &QMLAudioInterface::error);
        QSignalSpy seconds(&facade, &QMLAudioInterface::origLAeqChanged);
        QCOMPARE(facade.recordState(), M::Idle);

        // Room run: three seconds of room measures in the chart.
        facade.setRecordState(M::RoomCalibration);
        QCOMPARE(facade.recordState(), M::RoomCalibration);
        QTRY_VERIFY_WITH_TIMEOUT(facade.correctionChart()->pointCount() >= 3, 20000);
        QCOMPARE(facade.deviceId(), device->id());
        facade.setRecordState(M::RoomCalibrationDone);
        QCOMPARE(facade.recordState(), M::RoomCalibrationDone);
        facade.setRecordState(M::RoomCalibrationValidated);
        QCOMPARE(facade.recordState(), M::RoomCalibrationValidated);

        // Console run: three seconds.
        facade.setRecordState(M::ConsoleCalibration);
        QCOMPARE(facade.recordState(), M::ConsoleCalibration);
        QVERIFY(waitForMore(seconds, 3));
        facade.setRecordState(M::ConsoleCalibrationDone);
        QCOMPARE(facade.recordState(), M::ConsoleCalibrationDone);
        facade.setRecordState(M::ReadyForMeasurement);
        QCOMPARE(facade.recordState(), M::ReadyForMeasurement);

        const QString file = facade.levelModule()->calibrationFileName();
        const QByteArray content = LevelTest::readFile(file);
        QVERIFY(content.startsWith(QByteArray(CalibrationFile::informationTitle) +
                                   "\r\nEtb:Club\r\nLoc:Main hall\r\n"));
        for (const char* section :
             {CalibrationFile::roomTitle, CalibrationFile::consoleTitle, CalibrationFile::resultsTitle})
            QVERIFY2(content.contains(QByteArray(section) + "\r\n"), section);
        QCOMPARE(DataMusicRecordMgr::instance()->correctionName(), QFileInfo(file).fileName());

        // Rehearsals: the uncorrected and the corrected level read the tone. Its seconds are alike to
        // the last bit, so the shown values change once and then stay.
        QSignalSpy levels(facade.levelModule(), &MusicLevelProcessingModule::musicLevelResultsReady);
        QSignalSpy fast(&facade, &QMLAudioInterface::fastLAeqChanged);
        facade.setRecordMode(QMLAudioInterface::Rehearsals);
        QCOMPARE(facade.recordState(), M::Measurement);
        QVERIFY(waitForMore(levels, 3));
        QVERIFY(fast.count() >= 2); // the reset when measuring starts, then the tone
        const double expected = expectedLevel();
        QVERIFY2(qAbs(facade.origLAeq() - expected) < 0.2, qPrintable(QString::number(facade.origLAeq())));
        QVERIFY2(qAbs(facade.fastLAeq() - expected) < 0.2, qPrintable(QString::number(facade.fastLAeq())));
        QCOMPARE(facade.fastLAeqThemeIndex(), 2);
        QCOMPARE(facade.fastLAeqThemeIndex(), QMLAudioInterface::colourLevel(facade.fastLAeq(), 78.0));

        facade.setRecordMode(QMLAudioInterface::Undefined);
        QVERIFY(!facade.audioMeasuring());
        QCOMPARE(errors.count(), 0);
    }

    // A microphone that stops delivering changes no state anywhere: the missing blocks are all
    // that tells. A suspended source stops delivering as an unplugged one does.
    void missingSoundIsReported()
    {
        freshVenue();
        std::optional<AdvancedAudioDeviceInfo> device = PulseTestDevice::testmic();
        QVERIFY(device);
        PulseTestDevice::storeOffset(*device, offset);

        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([&device] { return &*device; });
        facade.setNoSoundLimitMs(6000);
        QSignalSpy errors(&facade, &QMLAudioInterface::error);
        QSignalSpy seconds(&facade, &QMLAudioInterface::origLAeqChanged);
        // A second start watches as the first did (stopping cuts the input's connections).
        facade.setRecordState(M::RoomCalibration);
        QVERIFY(waitForMore(seconds, 1));
        facade.setRecordState(M::RoomCalibrationDone);
        QVERIFY(!facade.audioMeasuring());
        facade.setRecordState(M::RoomCalibrationValidated);
        facade.setRecordState(M::ConsoleCalibration);
        QCOMPARE(facade.recordState(), M::ConsoleCalibration);
        QVERIFY(facade.audioMeasuring());
        // Settling (two dropped seconds) and a steady flow: nothing to report.
        QTest::qWait(8000);
        QVERIFY2(errors.isEmpty(),
                 qPrintable(errors.isEmpty() ? QString() : errors.first().first().toString()));

        struct Resume
        {
            ~Resume() { PulseTestDaemon::pactl({"suspend-source", "testmic", "0"}); }
        } resume;
        QVERIFY(PulseTestDaemon::pactl({"suspend-source", "testmic", "1"}));
        QVERIFY(QTest::qWaitFor([&] { return errors.count() > 0; }, 12000));
        QVERIFY2(errors.first().first().toString().startsWith("No sound received : "),
                 qPrintable(errors.first().first().toString()));
        // Once for the whole silence.
        QTest::qWait(7000);
        QCOMPARE(errors.count(), 1);

        // Sound back: measuring goes on, and a new silence would be reported again.
        QVERIFY(PulseTestDaemon::pactl({"suspend-source", "testmic", "0"}));
        QVERIFY(waitForMore(seconds, 2));
        QCOMPARE(errors.count(), 1);
        facade.setRecordState(M::Undefined);
        QVERIFY(!facade.audioMeasuring());
    }
};

VELMIRA_TEST_MAIN(TestQMLAudioInterfacePulse)
#include "tst_qmlaudiointerface_pulse.moc"
