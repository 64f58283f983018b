// Record states: each request of the interface from each state it can meet, mapped onto the level
// module and read back, with the refused ones and the "Wrong device" error; the whole correction
// procedure; the reactions to a change of room.
#include "FacadeFixture.h"
#include "FileSystemFaults.h"
#include "ManualTime.h"
#include "TestEnvironment.h"
#include "models/QMLCorrectionModel.h"
#include "models/QMLRealTimeModel.h"

#include <QSignalSpy>
#include <QtTest>

using M = MusicLevelProcessingModule;
using State = M::State;
using Mode = QMLAudioInterface::RecordMode;

namespace {

// Fixed origin of the manual clock; a room run started before any second is fed names its file
// from it, which gives musiccalibration_2025_03_05_20_00_00.txt.
const QDateTime start(QDate(2025, 3, 5), QTime(20, 0));
// Compared word for word with the first argument of the error signal, so its text must match the
// facade's exactly.
const QString wrongDevice =
    QStringLiteral("Wrong device : Ensure that the calibrated device is the same as the current one.");

// Feeds recorded results one per simulated second and stamps each with the manual clock, so calls
// in a row continue one timeline. For example, three seconds fed at 20:00:00 are stamped 20:00:01,
// 20:00:02 and 20:00:03.
void feedSeconds(QMLAudioInterface& p_facade, ManualTime& p_time, const QVector<ProcessingResults>& p_seconds)
{
    // The loop variable is a copy, so stamping it leaves the caller's vector as it was.
    for (ProcessingResults second : p_seconds) {
        // The clock moves before the stamp, so the first second fed is one second later than the
        // clock's current time.
        p_time.advanceMs(1000);
        second.timestamp = p_time.now();
        FacadeFixture::feed(p_facade, second);
    }
}

// The recorded room results built from the fixed start; feedSeconds stamps them again with the
// manual clock anyway.
QVector<ProcessingResults> roomSeconds()
{
    return LevelTest::recordedRoomSeconds(start);
}

// Same as roomSeconds, for the console step.
QVector<ProcessingResults> consoleSeconds()
{
    return LevelTest::recordedConsoleSeconds(start);
}

} // namespace

// Drives the facade's record states: facadeIn walks a fresh facade to a chosen state through its
// own requests; each test then checks what one more request does to the state, the level module,
// the filter bank, the emitted errors and the calibration folder.
class TestRecordStates : public QObject
{
    Q_OBJECT

    FacadeFixture fixture;
    // Built again in init and dropped in cleanup, so every test function starts its clock at
    // start.
    std::unique_ptr<ManualTime> time;

    // A facade whose level module stands in p_state, reached through the facade's own requests
    // (Idle: no calibration stored for the room; every other state: one stored, unless p_stored
    // is false).
    std::unique_ptr<QMLAudioInterface> facadeIn(State p_state, bool p_stored = true)
    {
        // Stored before makeFacade, so the new facade finds it and starts in ReadyForMeasurement;
        // without it the facade starts in Idle.
        if (p_state != M::Idle && p_stored)
            FacadeFixture::storeCalibration();
        auto facade = fixture.makeFacade();
        // Aborts the whole run if a request is refused. Otherwise a row could start from the wrong
        // state and check something else.
        const auto request = [&](State p_next) {
            facade->setRecordState(p_next);
            if (facade->recordState() != p_next)
                qFatal("could not reach %s", qPrintable(LevelTest::stateName(p_next)));
        };
        // Calibration states are reached by walking the procedure in order, stopping at the asked
        // state. For example, ConsoleCalibration goes through RoomCalibration, the room seconds,
        // RoomCalibrationDone, RoomCalibrationValidated and then ConsoleCalibration.
        switch (p_state) {
        case M::Undefined:
        case M::Idle:
        case M::ReadyForMeasurement:
            break;
        case M::Measurement:
            request(M::Measurement);
            break;
        case M::RoomCalibration:
        case M::RoomCalibrationPaused:
        case M::RoomCalibrationDone:
        case M::RoomCalibrationValidated:
        case M::ConsoleCalibration:
        case M::ConsoleCalibrationDone:
            request(M::RoomCalibration);
            if (p_state == M::RoomCalibration)
                break;
            // Every state past RoomCalibration is reached with the recorded room seconds already
            // measured.
            feedSeconds(*facade, *time, roomSeconds());
            // Paused is asked for straight from the running room step; every later state first
            // goes through RoomCalibrationDone.
            request(p_state == M::RoomCalibrationPaused ? M::RoomCalibrationPaused : M::RoomCalibrationDone);
            if (p_state == M::RoomCalibrationPaused || p_state == M::RoomCalibrationDone)
                break;
            request(M::RoomCalibrationValidated);
            if (p_state == M::RoomCalibrationValidated)
                break;
            request(M::ConsoleCalibration);
            if (p_state == M::ConsoleCalibration)
                break;
            // The console seconds must be measured before ConsoleCalibrationDone; the "no console
            // second" row shows that without them the request falls back to
            // RoomCalibrationValidated.
            feedSeconds(*facade, *time, consoleSeconds());
            request(M::ConsoleCalibrationDone);
            break;
        }
        // Also checks the cases that rely on construction alone, where the state depends on
        // whether a calibration was stored.
        if (facade->recordState() != p_state)
            qFatal("facade not in %s", qPrintable(LevelTest::stateName(p_state)));
        return facade;
    }

private slots:
    // Set once for the whole run, before any facade lists devices.
    void initTestCase() { FakeAudioDevices::useOnlyFakeDevices(); }
    void init()
    {
        // Resets the fixture for each test function, so calibrations stored by one test do not
        // leak into the next.
        fixture.prepare();
        time = std::make_unique<ManualTime>(start);
    }
    void cleanup() { time.reset(); }

    // One row per request: the starting state, an optional situation set up first, the request,
    // the state the facade and the level module must both show afterwards, whether audio and the
    // filter bank run, and the expected error text.
    void requests_data()
    {
        QTest::addColumn<State>("before");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<State>("requested");
        QTest::addColumn<State>("after");
        QTest::addColumn<bool>("measuring");
        QTest::addColumn<QString>("error");

        // Situation and error default to empty, so only the rows that need them name them.
        const auto row = [](const char* p_name, State p_before, State p_requested, State p_after,
                            bool p_measuring, const QString& p_situation = QString(),
                            const QString& p_error = QString()) {
            QTest::newRow(p_name) << p_before << p_situation << p_requested << p_after << p_measuring
                                  << p_error;
        };
        // The stored calibration is loaded again; the state stays ReadyForMeasurement.
        row("Undefined from Ready: reloads", M::ReadyForMeasurement, M::Undefined, M::ReadyForMeasurement,
            false);
        row("Undefined from RoomCalibrationDone: cancels, loads the stored one", M::RoomCalibrationDone,
            M::Undefined, M::ReadyForMeasurement, false);
        row("Idle from Ready: refused", M::ReadyForMeasurement, M::Idle, M::ReadyForMeasurement, false);
        row("Idle from Measurement: stops", M::Measurement, M::Idle, M::ReadyForMeasurement, false);
        row("Idle from RoomCalibration: ends the run", M::RoomCalibration, M::Idle, M::RoomCalibrationDone,
            false);
        row("RoomCalibration from Idle", M::Idle, M::RoomCalibration, M::RoomCalibration, true);
        row("RoomCalibration from Ready", M::ReadyForMeasurement, M::RoomCalibration, M::RoomCalibration,
            true);
        row("RoomCalibration from Paused: resumes", M::RoomCalibrationPaused, M::RoomCalibration,
            M::RoomCalibration, true);
        row("RoomCalibration from Measurement: refused", M::Measurement, M::RoomCalibration, M::Measurement,
            true);
        row("Paused from RoomCalibration", M::RoomCalibration, M::RoomCalibrationPaused,
            M::RoomCalibrationPaused, false);
        row("Paused from Ready: refused", M::ReadyForMeasurement, M::RoomCalibrationPaused,
            M::ReadyForMeasurement, false);
        row("RoomCalibrationDone from RoomCalibration", M::RoomCalibration, M::RoomCalibrationDone,
            M::RoomCalibrationDone, false);
        row("RoomCalibrationDone from Paused: refused", M::RoomCalibrationPaused, M::RoomCalibrationDone,
            M::RoomCalibrationPaused, false);
        row("Validated from RoomCalibrationDone", M::RoomCalibrationDone, M::RoomCalibrationValidated,
            M::RoomCalibrationValidated, false);
        row("Validated from ConsoleCalibration: leaves the console run", M::ConsoleCalibration,
            M::RoomCalibrationValidated, M::RoomCalibrationValidated, false);
        row("Validated from Ready: refused", M::ReadyForMeasurement, M::RoomCalibrationValidated,
            M::ReadyForMeasurement, false);
        row("ConsoleCalibration from Validated", M::RoomCalibrationValidated, M::ConsoleCalibration,
            M::ConsoleCalibration, true);
        row("ConsoleCalibration from ConsoleCalibrationDone: again", M::ConsoleCalibrationDone,
            M::ConsoleCalibration, M::ConsoleCalibration, true);
        row("ConsoleCalibration from Ready: refused, measuring on", M::ReadyForMeasurement,
            M::ConsoleCalibration, M::ReadyForMeasurement, true);
        row("ConsoleCalibrationDone from ConsoleCalibration", M::ConsoleCalibration,
            M::ConsoleCalibrationDone, M::ConsoleCalibrationDone, false);
        // The facade is taken to ConsoleCalibrationDone and the console step is asked again, so it
        // starts with no second measured. Asking for Done then returns to
        // RoomCalibrationValidated.
        row("ConsoleCalibrationDone without a console second", M::ConsoleCalibration,
            M::ConsoleCalibrationDone, M::RoomCalibrationValidated, false,
            QStringLiteral("no console second"));
        row("Ready from ConsoleCalibrationDone: validates", M::ConsoleCalibrationDone, M::ReadyForMeasurement,
            M::ReadyForMeasurement, false);
        // The disk is limited only during the request. Validation fails, the facade stays in
        // ConsoleCalibrationDone, and one error is emitted.
        row("Ready from ConsoleCalibrationDone on a full disk: fails", M::ConsoleCalibrationDone,
            M::ReadyForMeasurement, M::ConsoleCalibrationDone, false, QStringLiteral("disk full"),
            QStringLiteral("Calibration failed : The correction could not be computed or saved. Repeat "
                           "the room and console measurements."));
        // With nothing stored for the room, Ready is refused silently and no error is emitted.
        row("Ready from Idle without calibration", M::Idle, M::ReadyForMeasurement, M::Idle, false);
        row("Ready from Measurement", M::Measurement, M::ReadyForMeasurement, M::ReadyForMeasurement, false);
        row("Measurement from Ready", M::ReadyForMeasurement, M::Measurement, M::Measurement, true);
        row("Measurement from Idle: wrong device", M::Idle, M::Measurement, M::Idle, true, QString(),
            wrongDevice);
        row("Measurement after a new room run: wrong device", M::RoomCalibrationDone, M::Measurement,
            M::RoomCalibrationDone, true, QString(), wrongDevice);
        // The venue is renamed after the facade reached Ready, so the loaded calibration names
        // another venue.
        row("Measurement for another venue: refused", M::ReadyForMeasurement, M::Measurement,
            M::ReadyForMeasurement, true, QStringLiteral("venue renamed"),
            QStringLiteral("Measurement refused : The loaded calibration was made for another venue or "
                           "room. Run the correction procedure for this room."));
    }

    void requests()
    {
        QFETCH(State, before);
        QFETCH(QString, situation);
        QFETCH(State, requested);
        QFETCH(State, after);
        QFETCH(bool, measuring);
        QFETCH(QString, error);

        // A repeated console run writes its section title only with its first second.
        auto facade = facadeIn(situation == "no console second" ? M::ConsoleCalibrationDone : before);
        // The second start of the console step; no second is fed before the request under test.
        if (situation == "no console second")
            facade->setRecordState(M::ConsoleCalibration);
        // Changed after the calibration was loaded, so the loaded calibration and the current
        // venue no longer agree.
        if (situation == "venue renamed")
            ApplicationSettings::instance()->setEstablishment(QStringLiteral("Other club"));
        // Checked before the spies exist, so signals from the setup are not counted.
        QCOMPARE(facade->recordState(), before);
        QSignalSpy errors(facade.get(), &QMLAudioInterface::error);
        QSignalSpy stateChanged(facade.get(), &QMLAudioInterface::recordStateChanged);

        {
            // Scoped so the size limit covers only the request and is lifted before the checks.
            std::unique_ptr<FileSizeLimit> fullDisk;
            if (situation == "disk full")
                fullDisk = std::make_unique<FileSizeLimit>(0);
            facade->setRecordState(requested);
        }
        QCOMPARE(facade->recordState(), after);
        QCOMPARE(facade->levelModule()->state(), after);
        // Refused rows expect the same state before and after, so even a refused request must
        // announce the state.
        QVERIFY(stateChanged.count() >= 1);
        QCOMPARE(facade->audioMeasuring(), measuring);
        // Exactly one filter bank run while measuring and none otherwise; a second start would
        // show as 2.
        QCOMPARE(facade->filterBank()->running(), measuring ? 1 : 0);
        // At most one error per request; when one is expected, its text must match in full.
        QCOMPARE(errors.count(), error.isEmpty() ? 0 : 1);
        if (!error.isEmpty())
            QCOMPARE(errors.at(0).at(0).toString(), error);
        // Setting the state directly never sets a record mode.
        QCOMPARE(facade->recordMode(), Mode::Undefined);
    }

    // Whether a calibration of the room existed before the procedure, then the request made after
    // the failed validation.
    void afterAFailedValidation_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<State>("requested");
        QTest::addColumn<State>("after");
        QTest::addColumn<bool>("measuring");
        QTest::newRow("room step again") << true << M::RoomCalibration << M::RoomCalibration << true;
        QTest::newRow("room step again, first calibration of the room")
            << false << M::RoomCalibration << M::RoomCalibration << true;
        QTest::newRow("cancelled: the calibration in force")
            << true << M::Undefined << M::ReadyForMeasurement << false;
        QTest::newRow("cancelled, first calibration of the room: idle")
            << false << M::Undefined << M::Idle << false;
    }

    // A validation that really fails (the disk is full when the results are written) leaves the
    // console step finished; from there the user measures the room again or cancels back to the
    // calibration in force. The unfinished calibration file goes either way, and a new procedure
    // runs to its end.
    void afterAFailedValidation()
    {
        QFETCH(bool, stored);
        QFETCH(State, requested);
        QFETCH(State, after);
        QFETCH(bool, measuring);
        // With stored false, the running procedure is the room's first calibration.
        auto facade = facadeIn(M::ConsoleCalibrationDone, stored);
        // The stored calibration's file carries this date in its name, which tells it from the
        // file of the running procedure.
        const QStringList storedFiles =
            LevelTest::calibrationFolderSnapshot().keys().filter(QStringLiteral("_2024_02_01_"));
        QCOMPARE(storedFiles.size(), stored ? 1 : 0);
        // The extra file is the unfinished calibration of the running procedure.
        QCOMPARE(LevelTest::calibrationFolderSnapshot().size(), storedFiles.size() + 1);

        QSignalSpy errors(facade.get(), &QMLAudioInterface::error);
        {
            const FileSizeLimit fullDisk(0);
            // Checked so that a limit that could not be set fails the test instead of letting
            // validation succeed.
            QVERIFY(fullDisk.isActive());
            facade->setRecordState(M::ReadyForMeasurement);
        }
        // The failed validation leaves the console step finished and emits exactly one error.
        QCOMPARE(facade->recordState(), M::ConsoleCalibrationDone);
        QCOMPARE(errors.count(), 1);

        facade->setRecordState(requested);
        QCOMPARE(facade->recordState(), after);
        QCOMPARE(facade->levelModule()->state(), after);
        QCOMPARE(facade->audioMeasuring(), measuring);
        QCOMPARE(facade->filterBank()->running(), measuring ? 1 : 0);
        // Still one: the request after the failure adds no error.
        QCOMPARE(errors.count(), 1);
        const QStringList files = LevelTest::calibrationFolderSnapshot().keys();
        // The calibrations stored before the procedure must survive both a new room step and a
        // cancel.
        for (const QString& file : storedFiles)
            QVERIFY2(files.contains(file), qPrintable(files.join(", ")));
        // On a cancel the folder holds exactly the stored files, because the unfinished file is
        // removed. A correction is in force only if one was stored.
        if (requested == M::Undefined) {
            QCOMPARE(files, storedFiles);
            QCOMPARE(DataMusicRecordMgr::instance()->correctionDateTime().isValid(), stored);
            return;
        }
        // The new room step writes a new file; the procedure goes on to a new calibration.
        QCOMPARE(files.size(), storedFiles.size() + 1);
        feedSeconds(*facade, *time, roomSeconds());
        // The rest of the procedure, each request checked, up to the console step.
        for (State next : {M::RoomCalibrationDone, M::RoomCalibrationValidated, M::ConsoleCalibration}) {
            facade->setRecordState(next);
            QCOMPARE(facade->recordState(), next);
        }
        feedSeconds(*facade, *time, consoleSeconds());
        facade->setRecordState(M::ConsoleCalibrationDone);
        facade->setRecordState(M::ReadyForMeasurement);
        QCOMPARE(facade->recordState(), M::ReadyForMeasurement);
        QCOMPARE(errors.count(), 1);
        QVERIFY(DataMusicRecordMgr::instance()->correctionDateTime().isValid());
        // Stored + 1 again: the finished new calibration replaces the unfinished file it started
        // from.
        QCOMPARE(LevelTest::calibrationFolderSnapshot().size(), storedFiles.size() + 1);
    }

    // The state asked for again: nothing is called and nothing is announced; the same for the mode.
    void sameRequestDoesNothing()
    {
        auto facade = facadeIn(M::RoomCalibration);
        // Asked once before the spies are attached, so the request that is checked repeats a state
        // already asked for.
        facade->setRecordState(M::RoomCalibration);
        QSignalSpy state(facade.get(), &QMLAudioInterface::recordStateChanged);
        QSignalSpy measuring(facade.get(), &QMLAudioInterface::audioMeasuringChanged);
        QSignalSpy corrections(facade.get(), &QMLAudioInterface::correctionsChanged);
        QSignalSpy mode(facade.get(), &QMLAudioInterface::recordModeChanged);
        // The chart announces a rebuild through modelReset, so an unneeded reload would show here.
        QSignalSpy chart(facade->correctionChart(), &QAbstractItemModel::modelReset);
        // Byte contents of the folder, so a rewritten file fails the comparison as well as a new
        // one.
        const QMap<QString, QByteArray> files = LevelTest::calibrationFolderSnapshot();

        facade->setRecordState(M::RoomCalibration);
        facade->setRecordMode(Mode::Undefined);
        // A sum of zero means none of the five signals fired.
        QCOMPARE(state.count() + measuring.count() + corrections.count() + mode.count() + chart.count(), 0);
        QCOMPARE(LevelTest::calibrationFolderSnapshot(), files);
    }

    // A new room run clears the chart and the correction rows and opens a calibration file for the
    // current device, venue and room; a pause keeps the chart, and resuming goes on with it.
    void roomRun()
    {
        auto facade = facadeIn(M::ReadyForMeasurement);
        // The four room points of the calibration stored by facadeIn.
        QCOMPARE(facade->correctionChart()->pointCount(), 4);
        QVERIFY(DataMusicRecordMgr::instance()->correctionDateTime().isValid());
        QSignalSpy corrections(facade.get(), &QMLAudioInterface::correctionsChanged);

        facade->setRecordState(M::RoomCalibration);
        QCOMPARE(facade->correctionChart()->pointCount(), 0);
        // One announcement for clearing the rows, with no correction date left in force.
        QCOMPARE(corrections.count(), 1);
        QVERIFY(!DataMusicRecordMgr::instance()->correctionDateTime().isValid());
        QVERIFY(DataMusicRecordMgr::instance()->correction(1)->measureList().first().toString().isEmpty());
        const QString file = facade->levelModule()->calibrationFileName();
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("musiccalibration_2025_03_05_20_00_00.txt"));
        const QByteArray head = LevelTest::readFile(file);
        // The file header, lines separated by CR LF: venue, room, then the current device's id.
        QVERIFY(head.contains("Etb:Club\r\nLoc:Main hall\r\nId:" + fixture.device.id().toUtf8() + "\r\n"));

        // Two seconds give two points, one point per room second.
        feedSeconds(*facade, *time, roomSeconds().mid(0, 2));
        QCOMPARE(facade->correctionChart()->pointCount(), 2);
        facade->setRecordState(M::RoomCalibrationPaused);
        facade->setRecordState(M::RoomCalibration);
        QCOMPARE(facade->recordState(), M::RoomCalibration);
        QCOMPARE(facade->correctionChart()->pointCount(), 2);
        // Resuming keeps the file opened by the first run instead of opening a new one.
        QCOMPARE(facade->levelModule()->calibrationFileName(), file);
        feedSeconds(*facade, *time, roomSeconds().mid(2, 1));
        QCOMPARE(facade->correctionChart()->pointCount(), 3);
    }

    // Room run, validation, console run, validation: a complete calibration file, loaded, its room
    // measures in the chart and its values in the correction rows.
    void wholeProcedure()
    {
        auto facade = facadeIn(M::ConsoleCalibrationDone);
        const QString file = facade->levelModule()->calibrationFileName();
        // Validating from ConsoleCalibrationDone computes the correction, writes its results and
        // loads the file.
        facade->setRecordState(M::ReadyForMeasurement);
        QCOMPARE(facade->recordState(), M::ReadyForMeasurement);

        const QByteArray content = LevelTest::readFile(file);
        for (const char* section : {CalibrationFile::informationTitle, CalibrationFile::roomTitle,
                                    CalibrationFile::consoleTitle, CalibrationFile::resultsTitle})
            QVERIFY2(content.contains(section), section);
        DataMusicRecordMgr* records = DataMusicRecordMgr::instance();
        // The loaded correction is the one just written.
        QCOMPARE(records->correctionName(), QFileInfo(file).fileName());
        // Three points, one per recorded room second.
        QCOMPARE(facade->correctionChart()->pointCount(), 3);
        QVERIFY(!records->correction(3)->measureList().first().toString().isEmpty());

        // And the measurement starts on it.
        facade->setRecordMode(Mode::Rehearsals);
        QCOMPARE(facade->recordState(), M::Measurement);
    }

    // A load replaces the chart's room measures instead of adding them a second time.
    void undefinedReloadsTheChartOnce()
    {
        auto facade = facadeIn(M::ReadyForMeasurement);
        // Both counts are 4, not 8: the reload replaces the points.
        QCOMPARE(facade->correctionChart()->pointCount(), 4);
        facade->setRecordState(M::Undefined);
        QCOMPARE(facade->recordState(), M::ReadyForMeasurement);
        QCOMPARE(facade->correctionChart()->pointCount(), 4);
    }

    void roomChange_data()
    {
        QTest::addColumn<State>("before");
        QTest::addColumn<bool>("newRoomCalibrated");
        QTest::addColumn<State>("after");
        QTest::addColumn<int>("chartPoints");
        // A calibration of the other room stored with 6 points shows as 6 chart points once that
        // room is current.
        QTest::newRow("from Ready to a calibrated room")
            << M::ReadyForMeasurement << true << M::ReadyForMeasurement << 6;
        QTest::newRow("from Ready to a room without calibration")
            << M::ReadyForMeasurement << false << M::Idle << 0;
        QTest::newRow("from Idle to a calibrated room") << M::Idle << true << M::ReadyForMeasurement << 6;
        QTest::newRow("from Idle to a room without calibration") << M::Idle << false << M::Idle << 0;
    }

    // The chart is cleared, the rows reset, and the newest calibration of the new room loaded.
    void roomChange()
    {
        QFETCH(State, before);
        QFETCH(bool, newRoomCalibrated);
        QFETCH(State, after);
        QFETCH(int, chartPoints);
        const QString otherRoom = QStringLiteral("Small hall");
        // Stored before the facade exists. From Idle this is the only calibration, which belongs
        // to the other room, so the facade still starts Idle.
        if (newRoomCalibrated)
            FacadeFixture::storeCalibration(6, otherRoom);
        auto facade = facadeIn(before);
        ApplicationSettings* settings = ApplicationSettings::instance();
        // Added after the facade was built, so the facade sees the change only when the room index
        // changes.
        settings->addRoom(otherRoom);
        QCOMPARE(facade->recordState(), before);
        QSignalSpy corrections(facade.get(), &QMLAudioInterface::correctionsChanged);

        // Index 1 is the added room, as the next check confirms; this change is what the facade
        // reacts to.
        settings->setRoomIndex(1);
        QCOMPARE(settings->currentRoom(), otherRoom);
        QCOMPARE(facade->recordState(), after);
        QCOMPARE(facade->correctionChart()->pointCount(), chartPoints);
        // At least one announcement: the rows are reset even when the new room has no calibration.
        QVERIFY(corrections.count() >= 1);
        QCOMPARE(DataMusicRecordMgr::instance()->correctionDateTime().isValid(), newRoomCalibrated);
        // A room change never leaves audio measuring, whichever state follows.
        QVERIFY(!facade->audioMeasuring());
    }
};

VELMIRA_TEST_MAIN(TestRecordStates)
#include "tst_recordstates.moc"
