/*
 * Drives a MusicLevelProcessingModule through its calibration and measurement state machine and
 * checks its states, emitted signals, error texts and the calibration files it writes. Each test
 * starts in init from a fresh module and recorder, with the test clock fixed and the calibration
 * folder emptied, and cleanup releases both. The reach and feed helpers bring the module to a
 * given state. They call its public requests in the ordinary order and hand it recorded one-second
 * results with consecutive timestamps, while perform issues a single request by name. A
 * data-driven table covers each accepted transition plus one refused row for every request a state
 * does not accept, and the remaining tests follow file contents across longer sequences.
 */
#include "LevelTestSupport.h"

#include <memory>

using namespace LevelTest;
using M = MusicLevelProcessingModule;

namespace {

// Names given to the start requests; reach and perform reuse them so that a later startMeasurement
// or loadCalibration with the same values matches the calibration's location.
const QString deviceId = QStringLiteral("DEV-1");
const QString venue = QStringLiteral("Club");
const QString roomName = QStringLiteral("Room1");

// Entries the recorder puts in its event list, compared in order against each row's expected
// events; state changes appear there as changedTo entries instead.
const QString results = QStringLiteral("musicCorrectionResultsReady");
const QString measures = QStringLiteral("correctionMeasureAdded");
const QString failure = QStringLiteral("error");

// The requests of the state machine and the states that accept each of them.
struct Request
{
    // Request name as perform compares it; it also becomes part of the row name in
    // transitions_data.
    const char* name;
    // States that accept the request; every other state of everyState gets a refused row.
    QList<State> accepted;
};

// Ten requests with 18 accepted pairs in all, so the 9 states of everyState give 10 × 9 − 18 = 72
// refused rows. These lists must agree with the accepted rows written by hand below, or a refused
// row would contradict one of them.
const QList<Request> requests = {
    {"startRoomCalibration", {M::Idle, M::ReadyForMeasurement}},
    {"pauseRoomCalibration", {M::RoomCalibration}},
    {"resumeRoomCalibration", {M::RoomCalibrationPaused}},
    {"stop", {M::RoomCalibration, M::ConsoleCalibration, M::Measurement}},
    {"validateRoomCalibration", {M::RoomCalibrationDone, M::ConsoleCalibration}},
    {"startConsoleCalibration", {M::RoomCalibrationValidated, M::ConsoleCalibrationDone}},
    {"validateConsoleCalibration", {M::ConsoleCalibrationDone}},
    {"cancelCalibration", {M::RoomCalibrationDone, M::RoomCalibrationValidated, M::ConsoleCalibrationDone}},
    {"loadCalibration", {M::Idle, M::ReadyForMeasurement}},
    {"startMeasurement", {M::ReadyForMeasurement}},
};

// M::Undefined is left out, so no refused row starts from it, though reach treats it like Idle.
const QList<State> everyState = {M::Idle,
                                 M::RoomCalibration,
                                 M::RoomCalibrationPaused,
                                 M::RoomCalibrationDone,
                                 M::RoomCalibrationValidated,
                                 M::ConsoleCalibration,
                                 M::ConsoleCalibrationDone,
                                 M::ReadyForMeasurement,
                                 M::Measurement};

} // namespace

class TestMusicLevelModule : public QObject
{
    Q_OBJECT

    std::unique_ptr<MusicLevelProcessingModule> m_module;
    // Built on the current module in init; it collects the events, errors, measures and
    // corrections that the assertions read.
    std::unique_ptr<SignalRecorder> m_recorder;
    // Timestamp of the next fed second; init sets it 200 ms past 21:00:01, and feed advances it by
    // one second per result.
    QDateTime m_nextSecond;
    // Recorded room seconds, loaded once in initTestCase and replayed by feed in a loop.
    QVector<ProcessingResults> m_recorded;
    // Seconds fed since init; taken modulo the size of m_recorded it picks the next recorded
    // second, so feeding more seconds than were recorded starts over from the first.
    int m_fed = 0;

    // Hands p_count results to the module as if they came from processing, each a copy of a
    // recorded second restamped with m_nextSecond; three calls after init carry 21:00:01.200,
    // 21:00:02.200 and 21:00:03.200.
    void feed(int p_count)
    {
        for (int i = 0; i < p_count; ++i) {
            ProcessingResults results = m_recorded.at(m_fed % m_recorded.size());
            // Only the copy is restamped, so m_recorded keeps its original times for later calls.
            results.timestamp = m_nextSecond;
            m_nextSecond = m_nextSecond.addSecs(1);
            ++m_fed;
            m_module->onProcessingResultsReady(results);
        }
    }

    // Brings the module to p_state along the ordinary path of the procedure, varied by the situation.
    void reach(State p_state, const QString& p_situation)
    {
        // Only this situation stores the run under a room name ending in a space; every other path
        // uses roomName as it is.
        const QString location =
            p_situation == "run for a room name with a trailing space" ? roomName + " " : roomName;
        // Each case first reaches its predecessor by recursion, so the path to ReadyForMeasurement
        // runs room calibration, stop, room validation, console calibration, stop and console
        // validation in that order.
        switch (p_state) {
        case M::Undefined:
        case M::Idle:
            break;
        case M::RoomCalibration:
            m_module->startRoomCalibration(deviceId, venue, location);
            // Three seconds write room data, so the stops and validations of the ordinary rows
            // have data to read.
            feed(3);
            break;
        case M::RoomCalibrationPaused:
            reach(M::RoomCalibration, p_situation);
            m_module->pauseRoomCalibration();
            break;
        case M::RoomCalibrationDone:
            reach(M::RoomCalibration, p_situation);
            m_module->stop();
            break;
        case M::RoomCalibrationValidated:
            reach(M::RoomCalibrationDone, p_situation);
            m_module->validateRoomCalibration();
            break;
        case M::ConsoleCalibration:
            // Here the console run is started a second time after a finished one and given no
            // seconds, so a following stop finds no console data.
            if (p_situation == "repeated console run, no second yet") {
                reach(M::ConsoleCalibrationDone, p_situation);
                m_module->startConsoleCalibration();
            } else {
                reach(M::RoomCalibrationValidated, p_situation);
                m_module->startConsoleCalibration();
                feed(3);
            }
            break;
        case M::ConsoleCalibrationDone:
            reach(M::RoomCalibrationValidated, p_situation);
            m_module->startConsoleCalibration();
            // This situation leaves the console section without data, which
            // validateConsoleCalibration then refuses.
            if (p_situation != "console section without data")
                feed(3);
            m_module->stop();
            break;
        case M::ReadyForMeasurement:
            reach(M::ConsoleCalibrationDone, p_situation);
            m_module->validateConsoleCalibration();
            break;
        case M::Measurement:
            reach(M::ReadyForMeasurement, p_situation);
            m_module->startMeasurement(venue, roomName);
            break;
        }
    }

    // Issues the one request named by p_request, with the startMeasurement location varied by
    // p_situation; only loadCalibration passes its return value on, and every other request yields
    // false.
    bool perform(const QString& p_request, const QString& p_situation)
    {
        if (p_request == "startRoomCalibration")
            m_module->startRoomCalibration(deviceId, venue, roomName);
        else if (p_request == "pauseRoomCalibration")
            m_module->pauseRoomCalibration();
        else if (p_request == "resumeRoomCalibration")
            m_module->resumeRoomCalibration();
        else if (p_request == "stop")
            m_module->stop();
        else if (p_request == "validateRoomCalibration")
            m_module->validateRoomCalibration();
        else if (p_request == "startConsoleCalibration")
            m_module->startConsoleCalibration();
        else if (p_request == "validateConsoleCalibration")
            m_module->validateConsoleCalibration();
        else if (p_request == "cancelCalibration")
            m_module->cancelCalibration();
        else if (p_request == "loadCalibration")
            return m_module->loadCalibration(roomName);
        else if (p_request == "startMeasurement") {
            // Each situation changes one part of the location against the calibration's venue and
            // room; transitions_data expects all of them to be refused except the venue padded
            // with spaces.
            if (p_situation == "other venue")
                m_module->startMeasurement("Club 2", roomName);
            else if (p_situation == "room name in other case")
                m_module->startMeasurement(venue, "room1");
            else if (p_situation == "room name with a trailing space")
                m_module->startMeasurement(venue, roomName + " ");
            else if (p_situation == "venue name with spaces at its ends")
                m_module->startMeasurement(" " + venue + " ", roomName);
            else
                m_module->startMeasurement(venue, roomName);
        } else
            qFatal("unknown request");
        return false;
    }

    // Full path of a file in the module's calibration folder, used to place older calibrations
    // before a run.
    QString calibrationPath(const QString& p_name) const { return calibrationFolder() + "/" + p_name; }

private slots:
    void initTestCase()
    {
        registerProcessingMetaTypes();
        // With a French default locale, any number written through the default locale would get a
        // decimal comma; the expected file line containing 24.5 and 42.5 then shows that the file
        // uses a dot whatever the locale.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        // The recorded seconds start at 21:00:01, one second after the clock that init sets.
        m_recorded = recordedRoomSeconds(QDateTime(QDate(2024, 3, 16), QTime(21, 0, 1)));
    }

    void init()
    {
        // Every test starts from the same fixed clock and an empty calibration folder, so no load
        // can find a file left by an earlier test.
        setClock(QDateTime(QDate(2024, 3, 16), QTime(21, 0, 0)));
        m_nextSecond = QDateTime(QDate(2024, 3, 16), QTime(21, 0, 1, 200));
        m_fed = 0;
        clearCalibrationFolder();
        // A new module per test starts in Idle with nothing loaded, and the recorder is attached
        // to it before any request.
        m_module.reset(new MusicLevelProcessingModule);
        m_recorder.reset(new SignalRecorder(m_module.get()));
    }

    void cleanup()
    {
        // The recorder is released first, so it never outlives the module it was built on.
        m_recorder.reset();
        m_module.reset();
    }

    // Checks the values a module reports before any request, compared as the module spells them.
    void startsIdleWithTheDefaultNames()
    {
        QCOMPARE(m_module->state(), M::Idle);
        QCOMPARE(m_module->etb(), QStringLiteral("Unkown etb"));
        QCOMPARE(m_module->location(), QStringLiteral("Unkown location"));
        QCOMPARE(m_module->fastIntegrationTime(), 3);
        QCOMPARE(m_module->historyCapacity(), 900);
    }

    // Every row of the transition table: the state before, the situation of the file, the request,
    // the state afterwards, the signals in their order and the error text. Requests that a state
    // does not accept are refused with "bad state" and change neither the state nor any file.
    void transitions_data()
    {
        QTest::addColumn<State>("before");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("request");
        QTest::addColumn<State>("after");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("errorText");

        // Each row is named from its request, before-state and situation, so a failing row points
        // at its transition; p_error stays empty when no error is expected.
        auto row = [](State p_before, const QString& p_situation, const QString& p_request, State p_after,
                      const QStringList& p_events, const QString& p_error = QString()) {
            const QString name =
                QStringLiteral("%1 in %2, %3").arg(p_request, stateName(p_before), p_situation);
            QTest::newRow(qPrintable(name))
                << p_before << p_situation << p_request << p_after << p_events << p_error;
        };
        const QString normal = QStringLiteral("normal");

        row(M::Idle, normal, "startRoomCalibration", M::RoomCalibration, {changedTo(M::RoomCalibration)});
        row(M::ReadyForMeasurement, normal, "startRoomCalibration", M::RoomCalibration,
            {changedTo(M::RoomCalibration)});
        row(M::RoomCalibration, normal, "pauseRoomCalibration", M::RoomCalibrationPaused,
            {changedTo(M::RoomCalibrationPaused)});
        row(M::RoomCalibrationPaused, normal, "resumeRoomCalibration", M::RoomCalibration,
            {changedTo(M::RoomCalibration)});

        // A stop in a room run emits the results before the state change; with the file removed it
        // fails and falls back to Idle instead of RoomCalibrationDone.
        row(M::RoomCalibration, normal, "stop", M::RoomCalibrationDone,
            {results, changedTo(M::RoomCalibrationDone)});
        row(M::RoomCalibration, "file deleted", "stop", M::Idle, {failure, changedTo(M::Idle)},
            "no room calibration data found in calibration file");
        row(M::ConsoleCalibration, normal, "stop", M::ConsoleCalibrationDone,
            {results, changedTo(M::ConsoleCalibrationDone)});
        // The repeated console run has no seconds yet, so its stop falls back to
        // RoomCalibrationValidated instead of ConsoleCalibrationDone.
        row(M::ConsoleCalibration, "repeated console run, no second yet", "stop", M::RoomCalibrationValidated,
            {failure, changedTo(M::RoomCalibrationValidated)},
            "no console calibration data found in calibration file");
        row(M::Measurement, normal, "stop", M::ReadyForMeasurement, {changedTo(M::ReadyForMeasurement)});

        row(M::RoomCalibrationDone, normal, "validateRoomCalibration", M::RoomCalibrationValidated,
            {results, changedTo(M::RoomCalibrationValidated)});
        // A failed room validation keeps RoomCalibrationDone and emits only the error, with no
        // state change.
        row(M::RoomCalibrationDone, "file deleted", "validateRoomCalibration", M::RoomCalibrationDone,
            {failure}, "no calibration data found in calibration file");
        // Validating the room during a console run leaves that run and returns to
        // RoomCalibrationValidated.
        row(M::ConsoleCalibration, normal, "validateRoomCalibration", M::RoomCalibrationValidated,
            {changedTo(M::RoomCalibrationValidated)});

        row(M::RoomCalibrationValidated, normal, "startConsoleCalibration", M::ConsoleCalibration,
            {changedTo(M::ConsoleCalibration)});
        row(M::ConsoleCalibrationDone, normal, "startConsoleCalibration", M::ConsoleCalibration,
            {changedTo(M::ConsoleCalibration)});

        // Events are compared exactly, so both results signals and both state-change entries to
        // ReadyForMeasurement must come in this order and in this number.
        row(M::ConsoleCalibrationDone, normal, "validateConsoleCalibration", M::ReadyForMeasurement,
            {results, measures, results, changedTo(M::ReadyForMeasurement),
             changedTo(M::ReadyForMeasurement)});
        // A name stored with a space at its end by an older version finds its own file again.
        row(M::ConsoleCalibrationDone, "run for a room name with a trailing space",
            "validateConsoleCalibration", M::ReadyForMeasurement,
            {results, measures, results, changedTo(M::ReadyForMeasurement),
             changedTo(M::ReadyForMeasurement)});
        // Without its file, or without console data, the console validation keeps
        // ConsoleCalibrationDone.
        row(M::ConsoleCalibrationDone, "file deleted", "validateConsoleCalibration",
            M::ConsoleCalibrationDone, {failure}, "calibration process failed");
        row(M::ConsoleCalibrationDone, "console section without data", "validateConsoleCalibration",
            M::ConsoleCalibrationDone, {failure}, "calibration process failed");

        row(M::RoomCalibrationDone, normal, "cancelCalibration", M::Idle, {changedTo(M::Idle)});
        row(M::RoomCalibrationValidated, normal, "cancelCalibration", M::Idle, {changedTo(M::Idle)});
        row(M::ConsoleCalibrationDone, normal, "cancelCalibration", M::Idle, {changedTo(M::Idle)});

        // Loading while ready passes through Idle first; with the file gone it stays in Idle after
        // the error.
        row(M::ReadyForMeasurement, normal, "loadCalibration", M::ReadyForMeasurement,
            {changedTo(M::Idle), measures, results, changedTo(M::ReadyForMeasurement)});
        row(M::ReadyForMeasurement, "file deleted", "loadCalibration", M::Idle, {changedTo(M::Idle), failure},
            "fail to load calibration file");
        row(M::Idle, "calibration stored", "loadCalibration", M::ReadyForMeasurement,
            {measures, results, changedTo(M::ReadyForMeasurement)});
        // With an empty room list in the stored file, no measures signal comes before the results.
        row(M::Idle, "calibration stored without room section", "loadCalibration", M::ReadyForMeasurement,
            {results, changedTo(M::ReadyForMeasurement)});
        row(M::Idle, normal, "loadCalibration", M::Idle, {failure}, "fail to load calibration file");
        // The stored dBA correction has 9 values against 10 for the others: the file's measures
        // are still reported, then the load fails and stays in Idle.
        row(M::Idle, "inconsistent results stored", "loadCalibration", M::Idle, {measures, failure},
            "fail to load calibration informations");

        row(M::ReadyForMeasurement, normal, "startMeasurement", M::Measurement, {changedTo(M::Measurement)});
        // One venue: older versions stored its name as typed, spaces included.
        row(M::ReadyForMeasurement, "venue name with spaces at its ends", "startMeasurement", M::Measurement,
            {changedTo(M::Measurement)});
        // These three differ in venue, in the case of the room name or by a trailing space on the
        // room name, and each is refused while the module stays ready.
        for (const char* situation :
             {"other venue", "room name in other case", "room name with a trailing space"})
            row(M::ReadyForMeasurement, situation, "startMeasurement", M::ReadyForMeasurement, {failure},
                "calibration location is not corresponding to measurement location");

        // One refused row per request and state pair outside the accepted lists, 72 in all; each
        // expects only the error signal and an unchanged state.
        for (const Request& request : requests) {
            for (State state : everyState) {
                if (!request.accepted.contains(state))
                    row(state, "refused", request.name, state, {failure}, "bad state");
            }
        }
    }

    void transitions()
    {
        QFETCH(State, before);
        QFETCH(QString, situation);
        QFETCH(QString, request);
        QFETCH(State, after);
        QFETCH(QStringList, events);
        QFETCH(QString, errorText);

        // Ten-value corrections; the inconsistent case replaces one of them with nine values.
        const QVector<double> zeros(10, 0.0);
        // Stored files are written before reach and dated one day back, so they are already
        // present when the load runs.
        if (situation == "calibration stored") {
            writeFile(calibrationPath("musiccalibration_2024_02_01_18_30_00.txt"),
                      completeCalibration("Club", "Room1", "DEV-1", {80, 81}, zeros, zeros, zeros),
                      QDateTime::currentDateTime().addDays(-1));
        } else if (situation == "calibration stored without room section") {
            writeFile(calibrationPath("musiccalibration_2024_02_01_18_30_00.txt"),
                      completeCalibration("Club", "Room1", "DEV-1", {}, zeros, zeros, zeros),
                      QDateTime::currentDateTime().addDays(-1));
        } else if (situation == "inconsistent results stored") {
            writeFile(calibrationPath("musiccalibration_2024_02_01_18_30_00.txt"),
                      completeCalibration("Club", "Room1", "DEV-1", {80, 81}, zeros, QVector<double>(9, 0.0),
                                          zeros),
                      QDateTime::currentDateTime().addDays(-1));
        }

        reach(before, situation);
        QCOMPARE(m_module->state(), before);
        // Removing the run's file after the state is reached makes the request under test find no
        // calibration.
        if (situation == "file deleted")
            QVERIFY(QFile::remove(m_module->calibrationFileName()));
        if (situation == "refused" && request == "stop") // a refused stop still empties the histories
            feed(2);
        // The snapshot is taken after reach and the deletion, so the refused rows judge only the
        // request itself.
        const QMap<QString, QByteArray> filesBefore = calibrationFolderSnapshot();
        // Clearing drops the events produced by reach, leaving only those of the request.
        m_recorder->clear();

        const bool loaded = perform(request, situation);

        QCOMPARE(m_module->state(), after);
        QCOMPARE(m_recorder->events, events);
        // errors.value(0) gives an empty string when nothing was recorded, which matches rows
        // without error text; the size check then rules out any extra error.
        QCOMPARE(m_recorder->errors.value(0), errorText);
        QCOMPARE(m_recorder->errors.size(), errorText.isEmpty() ? 0 : 1);
        // loadCalibration must report success exactly when the module ends in ReadyForMeasurement.
        if (request == "loadCalibration")
            QCOMPARE(loaded, after == M::ReadyForMeasurement);
        if (situation == "refused")
            QCOMPARE(calibrationFolderSnapshot(), filesBefore);
        // Every stop row, refused ones included, must leave the history empty.
        if (request == "stop")
            QCOMPARE(m_module->historyLength(), 0);
    }

    // A paused room run ignores results, even for the two-second averages; a refused stop in the
    // paused state still forgets the recent seconds, so the next data line averages only itself.
    void pausedRunIgnoresResultsAndRefusedStopForgetsRecentSeconds()
    {
        m_module->startRoomCalibration(deviceId, venue, roomName);
        const QVector<ProcessingResults> seconds =
            recordedRoomSeconds(QDateTime(QDate(2024, 3, 16), QTime(21, 0, 1)));
        // This first second enters the recent values before the pause.
        m_module->onProcessingResultsReady(seconds.at(0));
        m_module->pauseRoomCalibration();
        const QByteArray beforePause = readFile(m_module->calibrationFileName());
        m_recorder->clear();
        // Fed while paused, so both the file and the recorder must stay unchanged.
        m_module->onProcessingResultsReady(seconds.at(1));
        QCOMPARE(readFile(m_module->calibrationFileName()), beforePause);
        QVERIFY(m_recorder->events.isEmpty());

        m_module->resumeRoomCalibration();
        m_module->onProcessingResultsReady(seconds.at(2));
        // The average of seconds 1 and 3: second 2 never entered the recent values.
        QCOMPARE(m_recorder->measureDBAs.last().size(), 1);
        QVERIFY(near(m_recorder->measureDBAs.last().first(), energyMean({85, 88})));
        QVERIFY(near(m_recorder->measureDBCs.last().first(), energyMean({88, 89})));

        // The refused stop must report bad state and keep the pause, yet still clear the recent
        // seconds.
        m_module->pauseRoomCalibration();
        m_module->stop();
        QCOMPARE(m_recorder->errors.last(), QStringLiteral("bad state"));
        QCOMPARE(m_module->state(), M::RoomCalibrationPaused);
        m_module->resumeRoomCalibration();
        m_module->onProcessingResultsReady(seconds.at(1));
        // With the recent seconds cleared, the next measure is second 2 alone, 84 dBA and 92 dBC,
        // not an average.
        QCOMPARE(m_recorder->measureDBAs.last(), QVector<double>{84});
        QCOMPARE(m_recorder->measureDBCs.last(), QVector<double>{92});
        // The file ends with a line break, so split leaves an empty last element and the newest
        // data line sits at size() − 2; each line keeps its \r because lines end in \r\n.
        const QList<QByteArray> lines = readFile(m_module->calibrationFileName()).split('\n');
        QCOMPARE(lines.at(lines.size() - 2),
                 QByteArray("21:00:02;94;94;84;84;92;92;64;69;74;79;84;89;84;79;74;69;24.5;"
                            "42.5;58;70.5;81;84;80;75;68;57;61;68;74;79;84;89;84;78;71;60\r"));
    }

    // The column header is written when the run starts, so a run stopped before its first second
    // still has a room section.
    void stopBeforeTheFirstSecondFindsTheRoomSection()
    {
        m_module->startRoomCalibration(deviceId, venue, roomName);
        m_module->stop();
        QCOMPARE(m_module->state(), M::RoomCalibrationDone);
        // A stop before any fed second still emits one correction result, and its dBAMaxRoom is
        // empty.
        QCOMPARE(m_recorder->corrections.size(), 1);
        QVERIFY(m_recorder->corrections.last().dBAMaxRoom.isEmpty());
    }

    // A repeated console run cuts the old console section off at once and writes its title again
    // with its first second; leaving a console run keeps its section until the next run cuts it.
    void repeatedConsoleRunReplacesTheOldSection()
    {
        reach(M::ConsoleCalibrationDone, "normal");
        const QString path = m_module->calibrationFileName();
        const QByteArray full = readFile(path);
        // Everything before the console title is the room part, which must end its last line and
        // hold 10 line breaks.
        const QByteArray roomPart = full.left(full.indexOf("CONSOLE CALIBRATION DATA"));
        QVERIFY(roomPart.endsWith("\r\n"));
        QCOMPARE(roomPart.count('\n'), 10);

        // Starting again cuts the file back to the room part at once, before any second arrives.
        m_module->startConsoleCalibration();
        QCOMPARE(readFile(path), roomPart);
        feed(1);
        QByteArray withOneSecond = readFile(path);
        QVERIFY(withOneSecond.startsWith(roomPart + "CONSOLE CALIBRATION DATA\r\n" + semicolonHeader()));
        // One second adds the title, the header and one data line: 10 + 3 = 13 line breaks.
        QCOMPARE(withOneSecond.count('\n'), 13);

        // Leaving the console run keeps the half-written section; the next run cuts it.
        m_module->validateRoomCalibration();
        QCOMPARE(m_module->state(), M::RoomCalibrationValidated);
        QCOMPARE(readFile(path), withOneSecond);
        m_module->startConsoleCalibration();
        // The next start cuts the half-written section away again.
        QCOMPARE(readFile(path), roomPart);
    }

    // Cancelling deletes the run's file; a load for the room then falls back to the older
    // calibration that the run would have replaced.
    void cancelDeletesTheFileAndFallsBackToAnOlderCalibration()
    {
        const QVector<double> older(10, 1.5);
        // Older calibration of the same room, dated thirty days back, with every correction at
        // 1.5.
        writeFile(calibrationPath("musiccalibration_2024_02_01_18_30_00.txt"),
                  completeCalibration("Club", "Room1", "DEV-1", {80}, older, older, older),
                  QDateTime::currentDateTime().addDays(-30));
        reach(M::RoomCalibrationValidated, "normal");
        const QString path = m_module->calibrationFileName();
        QVERIFY(QFile::exists(path));

        m_module->cancelCalibration();
        QCOMPARE(m_module->state(), M::Idle);
        QVERIFY(!QFile::exists(path));
        QVERIFY(m_module->loadCalibration(roomName));
        // The fallback is the older file, and the reported date matches the one written in its
        // name.
        QCOMPARE(QFileInfo(m_module->calibrationFileName()).fileName(),
                 QStringLiteral("musiccalibration_2024_02_01_18_30_00.txt"));
        QCOMPARE(m_module->dBACorrection(), older);
        QCOMPARE(m_recorder->corrections.last().date, QDateTime(QDate(2024, 2, 1), QTime(18, 30)));

        // Without the older one, the load fails.
        m_module.reset(new MusicLevelProcessingModule);
        // An empty folder leaves no fallback once the new run's file is deleted.
        clearCalibrationFolder();
        reach(M::RoomCalibrationValidated, "normal");
        m_module->cancelCalibration();
        QVERIFY(!m_module->loadCalibration(roomName));
    }

    // A new room run discards the file of the previous run when it is unfinished, and keeps it when
    // it holds a validated calibration.
    void newRunDiscardsOnlyAnUnfinishedFile()
    {
        reach(M::ReadyForMeasurement, "normal");
        const QString validated = m_module->calibrationFileName();
        // Moving the clock ten minutes on must give the next run a file of its own, which the next
        // check requires.
        setClock(clockTime().addSecs(600));
        m_module->startRoomCalibration(deviceId, venue, roomName);
        QVERIFY(m_module->calibrationFileName() != validated);
        QVERIFY(QFile::exists(validated));

        // A run whose room section was lost ends in Idle and leaves an unfinished file behind.
        const QString unfinished = m_module->calibrationFileName();
        QFile file(unfinished);
        // Cutting the file to its first five lines drops the room section, so the stop fails into
        // Idle.
        QVERIFY(file.resize(firstLines(readFile(unfinished), 5).size()));
        m_module->stop();
        QCOMPARE(m_module->state(), M::Idle);
        QVERIFY(QFile::exists(unfinished));
        setClock(clockTime().addSecs(600));
        m_module->startRoomCalibration(deviceId, venue, roomName);
        // Only the unfinished file is removed by the new start; the validated one from the first
        // run stays.
        QVERIFY(!QFile::exists(unfinished));
        QVERIFY(QFile::exists(validated));
    }

    // A refused load touches no file, not even for thinning the folder out.
    void refusedLoadTouchesNoFile()
    {
        const QVector<double> zeros(10, 0.0);
        writeFile(calibrationPath("musiccalibration_2024_01_01_18_30_00.txt"),
                  completeCalibration("Club", "Room1", "DEV-1", {80}, zeros, zeros, zeros),
                  QDateTime::currentDateTime().addDays(-2));
        writeFile(calibrationPath("musiccalibration_2024_02_01_18_30_00.txt"),
                  completeCalibration("Club", "Room1", "DEV-1", {80}, zeros, zeros, zeros),
                  QDateTime::currentDateTime().addDays(-1));
        m_module->startRoomCalibration(deviceId, venue, roomName);
        const QMap<QString, QByteArray> before = calibrationFolderSnapshot();
        // Two stored calibrations plus the file that the running room calibration created.
        QCOMPARE(before.size(), 3);
        // A load is not accepted during RoomCalibration, and the snapshot shows that none of the
        // three files changed or went away.
        QVERIFY(!m_module->loadCalibration(roomName));
        QCOMPARE(calibrationFolderSnapshot(), before);
        QCOMPARE(m_module->state(), M::RoomCalibration);
    }

    // A load puts the file's corrections in force and reports the file's room seconds and results.
    void loadReportsTheFile()
    {
        const QVector<double> dB{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        const QVector<double> dBA{-1, -2, -3, -4, -5, -6, -7, -8, -9, -10.5};
        const QVector<double> dBC{0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.25};
        writeFile(calibrationPath("musiccalibration_2024_02_01_18_30_00.txt"),
                  completeCalibration("Club", "Room1", "USB-MIC-7", {80, 82.5, 79}, dB, dBA, dBC),
                  QDateTime::currentDateTime().addDays(-1));

        QVERIFY(m_module->loadCalibration(roomName));
        QCOMPARE(m_module->dBCorrection(), dB);
        QCOMPARE(m_module->dBACorrection(), dBA);
        QCOMPARE(m_module->dBCCorrection(), dBC);
        QCOMPARE(m_module->id(), QStringLiteral("USB-MIC-7"));
        QCOMPARE(m_module->etb(), venue);
        QCOMPARE(m_module->location(), roomName);
        // The three stored room seconds come out as one measure list, and the expected dBC list is
        // one above each dBA value.
        QCOMPARE(m_recorder->measureDBAs, (QVector<QVector<double>>{{80, 82.5, 79}}));
        QCOMPARE(m_recorder->measureDBCs, (QVector<QVector<double>>{{81, 83.5, 80}}));
        const MusicCorrectionResults& loaded = m_recorder->corrections.last();
        QCOMPARE(loaded.fileName, QStringLiteral("musiccalibration_2024_02_01_18_30_00.txt"));
        QCOMPARE(loaded.date, QDateTime(QDate(2024, 2, 1), QTime(18, 30)));
        QCOMPARE(loaded.id, QStringLiteral("USB-MIC-7"));
        QCOMPARE(loaded.dBAMaxRoom, QVector<double>(10, 80.0));
        QCOMPARE(loaded.dBACorrection, dBA);
        // 90 dB is 80 + 10·log10(10), the energy sum of ten bands at 80 dB each, as in dBAMaxRoom
        // above.
        QVERIFY(near(loaded.dBAMaxRoomTotal, 90.0));
        QVERIFY(near(loaded.dBACorrectionTotal, 0.0));
    }
};

VELMIRA_TEST_MAIN(TestMusicLevelModule)
#include "tst_musiclevelmodule.moc"
