// The facade on real audio played into the test daemon's virtual microphone: a room run and a
// console run through the facade's record states, the calibration file they write, then rehearsals
// showing a 1 kHz tone's level with its colour; and the runs that must not become a calibration (a
// step without sound, a band without signal in one step), refused with the reason while the room's
// earlier calibration stays.
#include "PulseLevelFixture.h"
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

using PulseLevel::freshVenue;
using PulseLevel::waitForMore;

// The tone: peak amplitude 0.1 (-23.01 dBFS as a mean square), read with an offset of 100 dB.
constexpr double amplitude = 0.1;
constexpr double offset = 100.0;
using PulseTestDaemon::TonePlayer;

// The room's calibration of an earlier evening, with corrections of 1 to 10 dB.
QVector<double> storeEarlierCalibration()
{
    QVector<double> corrections;
    for (int b = 1; b <= 10; ++b)
        corrections.append(b);
    LevelTest::writeFile(LevelTest::calibrationFolder() + "/musiccalibration_2024_02_01_18_30_00.txt",
                         LevelTest::completeCalibration("Club", "Main hall", "DEV-1", {80, 81, 82},
                                                        corrections, corrections, corrections),
                         QDateTime::currentDateTime().addDays(-1));
    return corrections;
}

// Unmutes testmic and vsink when it goes, whatever the test left.
struct Unmute
{
    ~Unmute()
    {
        PulseTestDaemon::pactl({"set-source-mute", "testmic", "0"});
        PulseTestDaemon::pactl({"set-sink-mute", "vsink", "0"});
    }
};

// Plays p_sound into testmic: "music" (every octave band), "tone" (1 kHz alone), "muted music"
// (music that a muted interface keeps from the microphone, as its own mute switch does: the sink
// muted, so that testmic delivers digital silence; testmic's own mute the program switches off)
// or "nothing".
bool play(TonePlayer& p_player, const QString& p_sound)
{
    p_player.stop();
    if (!PulseTestDaemon::pactl({"set-sink-mute", "vsink", p_sound == "muted music" ? "1" : "0"}))
        return false;
    if (p_sound == "music" || p_sound == "muted music")
        return p_player.startChord(TonePlayer::octaves(0.08));
    if (p_sound == "tone")
        return p_player.start(1000.0, amplitude);
    return true;
}

// A room step of three seconds, ended and validated as the page does; false when the facade did
// not follow.
bool measureRoom(QMLAudioInterface& p_facade, QSignalSpy& p_seconds)
{
    p_facade.setRecordState(M::RoomCalibration);
    if (p_facade.recordState() != M::RoomCalibration || !waitForMore(p_seconds, 3, 20000))
        return false;
    p_facade.setRecordState(M::RoomCalibrationDone);
    p_facade.setRecordState(M::RoomCalibrationValidated);
    return p_facade.recordState() == M::RoomCalibrationValidated;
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
        // The tone over faint tones in every other octave band (40 dB below it), so that every band
        // has signal in both steps; they add less than 0.01 dB to its level.
        TonePlayer tone;
        QVERIFY(tone.startChord(TonePlayer::octaves(amplitude / 100, amplitude)));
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
        QVERIFY(waitForMore(seconds, 3, 20000));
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
        QVERIFY(waitForMore(levels, 3, 20000));
        QVERIFY(fast.count() >= 2); // the reset when measuring starts, then the tone
        const double expected = PulseLevel::toneLevel(offset, amplitude);
        QVERIFY2(qAbs(facade.origLAeq() - expected) < 0.2, qPrintable(QString::number(facade.origLAeq())));
        QVERIFY2(qAbs(facade.fastLAeq() - expected) < 0.2, qPrintable(QString::number(facade.fastLAeq())));
        QCOMPARE(facade.fastLAeqThemeIndex(), 2);
        QCOMPARE(facade.fastLAeqThemeIndex(), QMLAudioInterface::colourLevel(facade.fastLAeq(), 78.0));

        facade.setRecordMode(QMLAudioInterface::Undefined);
        QVERIFY(!facade.audioMeasuring());
        QCOMPARE(errors.count(), 0);
    }

    // A step without sound (nothing played, or a muted input) or a band that had signal in one step
    // only: the validation is refused with the reason, the facade stays in ConsoleCalibrationDone,
    // nothing is written or deleted and the earlier corrections stay in force; abandoning the
    // calibration then brings back the earlier one from its file.
    void refusedCalibrationKeepsTheEarlierOne_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("console");
        QTest::addColumn<int>("fault");
        QTest::newRow("nothing played in the room") << "nothing"
                                                    << "music" << int(CalibrationCheck::NoRoomSound);
        QTest::newRow("muted input in the room") << "muted music"
                                                 << "music" << int(CalibrationCheck::NoRoomSound);
        QTest::newRow("nothing played at the console") << "music"
                                                       << "nothing" << int(CalibrationCheck::NoConsoleSound);
        QTest::newRow("a tone alone in the room") << "tone"
                                                  << "music" << int(CalibrationCheck::BandWithoutSignal);
    }

    void refusedCalibrationKeepsTheEarlierOne()
    {
        QFETCH(QString, room);
        QFETCH(QString, console);
        QFETCH(int, fault);
        freshVenue();
        const QVector<double> earlier = storeEarlierCalibration();
        const QMap<QString, QByteArray> earlierFiles = LevelTest::calibrationFolderSnapshot();
        std::optional<AdvancedAudioDeviceInfo> device = PulseTestDevice::testmic();
        QVERIFY(device);
        PulseTestDevice::storeOffset(*device, offset);
        const Unmute unmute;
        TonePlayer player;

        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([&device] { return &*device; });
        QCOMPARE(facade.recordState(), M::ReadyForMeasurement);
        QCOMPARE(facade.levelModule()->dBACorrection(), earlier);
        QSignalSpy errors(&facade, &QMLAudioInterface::error);
        QSignalSpy seconds(&facade, &QMLAudioInterface::origLAeqChanged);

        QVERIFY(play(player, room));
        QVERIFY(measureRoom(facade, seconds));
        QVERIFY(play(player, console));
        facade.setRecordState(M::ConsoleCalibration);
        QCOMPARE(facade.recordState(), M::ConsoleCalibration);
        QVERIFY(waitForMore(seconds, 3, 20000));
        facade.setRecordState(M::ConsoleCalibrationDone);
        QCOMPARE(facade.recordState(), M::ConsoleCalibrationDone);
        player.stop();
        QCOMPARE(errors.count(), 0);

        const QString unfinished = facade.levelModule()->calibrationFileName();
        const QByteArray measured = LevelTest::readFile(unfinished);
        facade.setRecordState(M::ReadyForMeasurement);
        QCOMPARE(facade.recordState(), M::ConsoleCalibrationDone);
        const CalibrationCheck check = facade.levelModule()->lastCalibrationCheck();
        QCOMPARE(int(check.fault), fault);
        QString message;
        if (fault == CalibrationCheck::NoRoomSound)
            message =
                "Calibration refused : The room measurement received no sound. Check that the microphone "
                "is connected and its input not muted, then measure the room again.";
        else if (fault == CalibrationCheck::NoConsoleSound)
            message = "Calibration refused : The console measurement received no sound. Check that the "
                      "microphone is connected and its input not muted, then measure at the console again.";
        else
            message =
                QString("Calibration refused : One of the measurements received no signal in the %1 Hz "
                        "octave band. Play music that covers every octave during both measurements, then "
                        "measure again.")
                    .arg(QLocale().toString(check.bandFrequency()));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(), message);
        // Nothing written, nothing deleted, the earlier corrections in force.
        QMap<QString, QByteArray> expectedFiles = earlierFiles;
        expectedFiles.insert(QFileInfo(unfinished).fileName(), measured);
        QCOMPARE(LevelTest::calibrationFolderSnapshot(), expectedFiles);
        QCOMPARE(facade.levelModule()->dBCorrection(), earlier);
        QCOMPARE(facade.levelModule()->dBACorrection(), earlier);
        QCOMPARE(facade.levelModule()->dBCCorrection(), earlier);

        // Abandoned: the unfinished file goes, the earlier calibration is loaded again.
        facade.setRecordState(M::Undefined);
        QCOMPARE(facade.recordState(), M::ReadyForMeasurement);
        QCOMPARE(LevelTest::calibrationFolderSnapshot(), earlierFiles);
        QCOMPARE(DataMusicRecordMgr::instance()->correctionName(), earlierFiles.firstKey());
        QCOMPARE(facade.levelModule()->dBACorrection(), earlier);
        QCOMPARE(errors.count(), 1);
    }

    // The microphone muted during the console step (a mic-mute key pressed, and pressed again a
    // second later), or between the steps: the program switches it on at once and leaves out the
    // seconds around the mute, so the console step measures the music alone, and the same music
    // in both steps makes a correction of 0 dB in every band. (A mute left on made the console
    // step silent; a second of it lowered the step's mean, and the correction was a dB or more
    // off in every band.)
    void muteIsHeldOffInAStep_data()
    {
        QTest::addColumn<bool>("mutedBefore");
        QTest::newRow("muted during the console step") << false;
        QTest::newRow("muted before the console step") << true;
    }

    void muteIsHeldOffInAStep()
    {
        QFETCH(bool, mutedBefore);
        freshVenue();
        std::optional<AdvancedAudioDeviceInfo> device = PulseTestDevice::testmic();
        QVERIFY(device);
        PulseTestDevice::storeOffset(*device, offset);
        const Unmute unmute;
        TonePlayer player;
        QVERIFY(play(player, "music"));
        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([&device] { return &*device; });
        QSignalSpy errors(&facade, &QMLAudioInterface::error);
        QSignalSpy seconds(&facade, &QMLAudioInterface::origLAeqChanged);

        QVERIFY(measureRoom(facade, seconds));
        if (mutedBefore)
            QVERIFY(PulseTestDaemon::pactl({"set-source-mute", "testmic", "1"}));
        facade.setRecordState(M::ConsoleCalibration);
        QCOMPARE(facade.recordState(), M::ConsoleCalibration);
        QVERIFY(waitForMore(seconds, 2, 20000));
        if (!mutedBefore) {
            QVERIFY(PulseTestDaemon::pactl({"set-source-mute", "testmic", "1"}));
            QTest::qWait(1000);
            QVERIFY(PulseTestDaemon::pactl({"set-source-mute", "testmic", "0"}));
        }
        QVERIFY(waitForMore(seconds, 3, 20000));
        facade.setRecordState(M::ConsoleCalibrationDone);
        facade.setRecordState(M::ReadyForMeasurement);

        QString corrections;
        bool neutral = true;
        for (const QVector<double>& weighting :
             {facade.levelModule()->dBCorrection(), facade.levelModule()->dBACorrection(),
              facade.levelModule()->dBCCorrection()}) {
            QCOMPARE(weighting.size(), CalibrationCheck::octaveBandCount);
            for (double correction : weighting) {
                corrections += QStringLiteral("%1 ").arg(correction, 0, 'f', 2);
                neutral = neutral && qAbs(correction) < 0.2;
            }
        }
        QVERIFY2(neutral, qPrintable(corrections));
        QCOMPARE(facade.recordState(), M::ReadyForMeasurement);
        QCOMPARE(PulseTestDaemon::sourceMute("testmic"), QStringLiteral("no"));
        QVERIFY2(errors.count() == 1, qPrintable(PulseLevel::messages(errors)));
        QVERIFY2(errors.first().first().toString().startsWith("Input mute managed by the program : "),
                 qPrintable(PulseLevel::messages(errors)));
    }

    // Pink noise clipped by the player (gain 6: about 45 % of the samples at full scale, every
    // level some 6 dB low) in one step: the facade says so while it lasts, and that step is refused
    // when it is validated, with the reason. Pink noise as loud as it gets without clipping (peaks
    // about 0.8) is no clipping: the calibration is accepted.
    void clippedStepIsRefused_data()
    {
        QTest::addColumn<double>("room");
        QTest::addColumn<double>("console");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("clipped in the room")
            << 6.0 << 0.5
            << "Calibration refused : The microphone clipped during the room measurement, so its levels read "
               "low. Lower the input gain, then measure the room again.";
        QTest::newRow("clipped at the console")
            << 0.5 << 6.0
            << "Calibration refused : The microphone clipped during the console measurement, so its levels "
               "read low. Lower the input gain, then measure at the console again.";
        QTest::newRow("loud without clipping") << 1.0 << 1.0 << QString();
    }

    void clippedStepIsRefused()
    {
        QFETCH(double, room);
        QFETCH(double, console);
        QFETCH(QString, refusal);
        freshVenue();
        std::optional<AdvancedAudioDeviceInfo> device = PulseTestDevice::testmic();
        QVERIFY(device);
        PulseTestDevice::storeOffset(*device, offset);
        TonePlayer player;
        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([&device] { return &*device; });
        QSignalSpy errors(&facade, &QMLAudioInterface::error);
        QSignalSpy seconds(&facade, &QMLAudioInterface::origLAeqChanged);
        QSignalSpy clipping(&facade, &QMLAudioInterface::inputClippingChanged);
        QVERIFY(!facade.inputClipping());

        // Clipping shows while it lasts, and ends with the step's measuring.
        const auto measure = [&](M::State p_step, M::State p_done, double p_gain) {
            QVERIFY(player.startPinkNoise(p_gain));
            facade.setRecordState(p_step);
            QCOMPARE(facade.recordState(), p_step);
            QVERIFY(waitForMore(seconds, 3, 20000));
            QCOMPARE(facade.inputClipping(), p_gain > 1.5);
            facade.setRecordState(p_done);
            QCOMPARE(facade.recordState(), p_done);
            QVERIFY(!facade.inputClipping());
            player.stop();
        };
        measure(M::RoomCalibration, M::RoomCalibrationDone, room);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(clipping.count(), room > 1.5 ? 2 : 0);
        facade.setRecordState(M::RoomCalibrationValidated);
        if (room > 1.5) {
            QCOMPARE(facade.recordState(), M::RoomCalibrationDone);
            QCOMPARE(facade.levelModule()->lastCalibrationCheck().fault, CalibrationCheck::RoomClipped);
            QCOMPARE(errors.count(), 1);
            QCOMPARE(errors.first().first().toString(), refusal);
            return;
        }
        QCOMPARE(facade.recordState(), M::RoomCalibrationValidated);
        measure(M::ConsoleCalibration, M::ConsoleCalibrationDone, console);
        if (QTest::currentTestFailed())
            return;
        facade.setRecordState(M::ReadyForMeasurement);
        if (console > 1.5) {
            QCOMPARE(facade.recordState(), M::ConsoleCalibrationDone);
            QCOMPARE(facade.levelModule()->lastCalibrationCheck().fault, CalibrationCheck::ConsoleClipped);
            QCOMPARE(errors.count(), 1);
            QCOMPARE(errors.first().first().toString(), refusal);
            return;
        }
        QVERIFY2(errors.isEmpty(),
                 qPrintable(errors.isEmpty() ? QString() : errors.first().first().toString()));
        QCOMPARE(facade.recordState(), M::ReadyForMeasurement);
        QCOMPARE(clipping.count(), 0);
    }

    // A 63 Hz tone over a quiet room's pink noise, then at the console the tone 6 dB lower and the
    // noise 6 dB higher: in every band the room is 6 dB above or below the console, whatever the
    // weighting, so the A- and C-weighted corrections of a band agree within what the weightings
    // make of the tone's and the noise's shares in it. The filters start anew with each step: their
    // settling must not become a room second (with ten seconds, the loudest tenth is one second).
    void toneOverNoiseCorrectionAgrees()
    {
        freshVenue();
        std::optional<AdvancedAudioDeviceInfo> device = PulseTestDevice::testmic();
        QVERIFY(device);
        PulseTestDevice::storeOffset(*device, offset);
        TonePlayer player;
        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([&device] { return &*device; });
        QSignalSpy errors(&facade, &QMLAudioInterface::error);
        QSignalSpy seconds(&facade, &QMLAudioInterface::origLAeqChanged);

        QVERIFY(player.startMix({{"sine 63", 0.3}, {"pinknoise", 0.01}}));
        facade.setRecordState(M::RoomCalibration);
        QCOMPARE(facade.recordState(), M::RoomCalibration);
        QTRY_VERIFY_WITH_TIMEOUT(facade.correctionChart()->pointCount() >= 10, 30000);
        facade.setRecordState(M::RoomCalibrationDone);
        facade.setRecordState(M::RoomCalibrationValidated);
        QCOMPARE(facade.recordState(), M::RoomCalibrationValidated);
        QVERIFY(player.startMix({{"sine 63", 0.15}, {"pinknoise", 0.02}}));
        // The console's sound has reached the microphone before its step starts.
        QTest::qWait(500);
        facade.setRecordState(M::ConsoleCalibration);
        QCOMPARE(facade.recordState(), M::ConsoleCalibration);
        QVERIFY(waitForMore(seconds, 4, 20000));
        facade.setRecordState(M::ConsoleCalibrationDone);
        player.stop();
        facade.setRecordState(M::ReadyForMeasurement);
        QVERIFY2(errors.isEmpty(),
                 qPrintable(errors.isEmpty() ? QString() : errors.first().first().toString()));
        QCOMPARE(facade.recordState(), M::ReadyForMeasurement);

        const QVector<double> a = facade.levelModule()->dBACorrection();
        const QVector<double> c = facade.levelModule()->dBCCorrection();
        QCOMPARE(a.size(), CalibrationCheck::octaveBandCount);
        QString corrections;
        for (int b = 0; b < a.size(); ++b)
            corrections += QStringLiteral("%1/%2 ").arg(a.at(b), 0, 'f', 2).arg(c.at(b), 0, 'f', 2);
        qInfo().noquote() << "A/C corrections:" << corrections;
        for (int b = 0; b < a.size(); ++b) {
            // About 6 dB either way in both weightings (a second of quiet pink noise varies by a
            // dB or two in the lowest bands, and each weighting keeps its own loudest seconds),
            // and the two never pointing opposite ways. The transient kept gave 21 dB between
            // them at 31.5 Hz and 19.7 dB at 125 Hz.
            QVERIFY2(qAbs(a.at(b)) < 9.0 && qAbs(c.at(b)) < 9.0, qPrintable(corrections));
            QVERIFY2(qAbs(a.at(b) - c.at(b)) < 4.0, qPrintable(corrections));
        }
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
        QVERIFY(waitForMore(seconds, 1, 20000));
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
        QVERIFY(waitForMore(seconds, 2, 20000));
        QCOMPARE(errors.count(), 1);
        facade.setRecordState(M::Undefined);
        QVERIFY(!facade.audioMeasuring());
    }
};

VELMIRA_TEST_MAIN(TestQMLAudioInterfacePulse)
#include "tst_qmlaudiointerface_pulse.moc"
