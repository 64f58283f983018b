// The concert window: which window a choice of the concert mode concerns, and the facade starting
// and ending the concert on time, driven through the time seam (hours pass in no time). The test
// runs in the Paris time zone, so that the nights the clocks change are real ones: in 2025 the
// clock jumps from 02:00 to 03:00 on 30 March and goes back from 03:00 to 02:00 on 26 October.
#include "FacadeFixture.h"
#include "ManualTime.h"
#include "TestEnvironment.h"
#include "audio/ConcertWindow.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

#include <ctime>

using M = MusicLevelProcessingModule;
using Mode = QMLAudioInterface::RecordMode;

namespace {

const QDate day(2025, 3, 5);
constexpr qint64 hourMs = 3600 * 1000;
const QString windowError =
    QStringLiteral("Concert timer not valid : Ensure that the start and end times are valid and different.");

QDateTime at(int p_dayOffset, int p_hour, int p_minute = 0)
{
    return QDateTime(day.addDays(p_dayOffset), QTime(p_hour, p_minute));
}

const QDate springChange(2025, 3, 30);
const QDate autumnChange(2025, 10, 26);

// A time shown by a Paris clock in winter (UTC+1) or summer time (UTC+2), as a local time.
QDateTime paris(const QDate& p_date, int p_hour, int p_minute, int p_utcOffsetHours)
{
    return QDateTime(p_date, QTime(p_hour, p_minute), Qt::OffsetFromUTC, p_utcOffsetHours * 3600)
        .toLocalTime();
}
QDateTime cet(const QDate& p_date, int p_hour, int p_minute = 0)
{
    return paris(p_date, p_hour, p_minute, 1);
}
QDateTime cest(const QDate& p_date, int p_hour, int p_minute = 0)
{
    return paris(p_date, p_hour, p_minute, 2);
}

void enableWindow(const QString& p_start, const QString& p_end)
{
    ApplicationSettings* settings = ApplicationSettings::instance();
    settings->setRecordTimerEnabled(true);
    settings->setRecordTimerStartTime(p_start);
    settings->setRecordTimerEndTime(p_end);
}

QString eventFile(const QDate& p_date)
{
    return FreshStore::desktop() + QStringLiteral("/VELMIRA/events/%1/%2/%3/Gala/Measurements_%4_Gala.txt")
                                       .arg(p_date.year())
                                       .arg(p_date.month())
                                       .arg(p_date.day())
                                       .arg(p_date.toString(QStringLiteral("yyyyMMdd")));
}

} // namespace

class TestConcertWindow : public QObject
{
    Q_OBJECT

    FacadeFixture fixture;

    std::unique_ptr<QMLAudioInterface> concertFacade()
    {
        auto facade = fixture.makeFacade();
        facade->setEventName(QStringLiteral("Gala"));
        return facade;
    }

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Paris");
        tzset();
        // Without the zone's data the nights below would be ordinary ones.
        QCOMPARE(cet(springChange.addDays(-1), 12).offsetFromUtc(), 3600);
        QCOMPARE(cest(springChange, 12).offsetFromUtc(), 7200);
        QCOMPARE(cet(autumnChange, 12).offsetFromUtc(), 3600);
        FakeAudioDevices::useOnlyFakeDevices();
    }
    void init()
    {
        fixture.prepare();
        FacadeFixture::storeCalibration();
    }

    void window_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("startTime");
        QTest::addColumn<QString>("endTime");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");

        QTest::newRow("20-23 at 19:00") << at(0, 19) << "20:00"
                                        << "23:00" << at(0, 20) << at(0, 23);
        QTest::newRow("20-23 at 21:00: inside") << at(0, 21) << "20:00"
                                                << "23:00" << at(0, 20) << at(0, 23);
        QTest::newRow("20-23 at 23:00: ended") << at(0, 23) << "20:00"
                                               << "23:00" << at(1, 20) << at(1, 23);
        QTest::newRow("20-23 at 23:30: tomorrow's") << at(0, 23, 30) << "20:00"
                                                    << "23:00" << at(1, 20) << at(1, 23);
        QTest::newRow("22-01 at 19:00") << at(0, 19) << "22:00"
                                        << "01:00" << at(0, 22) << at(1, 1);
        QTest::newRow("22-01 at 21:00") << at(0, 21) << "22:00"
                                        << "01:00" << at(0, 22) << at(1, 1);
        QTest::newRow("22-01 at 23:00: inside") << at(0, 23) << "22:00"
                                                << "01:00" << at(0, 22) << at(1, 1);
        QTest::newRow("22-01 at 00:30: inside yesterday's") << at(0, 0, 30) << "22:00"
                                                            << "01:00" << at(-1, 22) << at(0, 1);
        QTest::newRow("22-01 at 01:30") << at(0, 1, 30) << "22:00"
                                        << "01:00" << at(0, 22) << at(1, 1);

        // The spring night: 02:00 to 02:59 never shows. A time in that hour stands for the first
        // instant after it, 03:00 summer time.
        const QDate springEve = springChange.addDays(-1);
        QTest::newRow("spring: 22-02 at 21:00") << cet(springEve, 21) << "22:00"
                                                << "02:00" << cet(springEve, 22) << cest(springChange, 3);
        QTest::newRow("spring: 22-02 at 23:00, inside")
            << cet(springEve, 23) << "22:00"
            << "02:00" << cet(springEve, 22) << cest(springChange, 3);
        QTest::newRow("spring: 22-02:30 at 01:30, inside")
            << cet(springChange, 1, 30) << "22:00"
            << "02:30" << cet(springEve, 22) << cest(springChange, 3);
        QTest::newRow("spring: 01:30-02:30 at 01:00")
            << cet(springChange, 1) << "01:30"
            << "02:30" << cet(springChange, 1, 30) << cest(springChange, 3);
        QTest::newRow("spring: 02:30-04 at 01:00")
            << cet(springChange, 1) << "02:30"
            << "04:00" << cest(springChange, 3) << cest(springChange, 4);
        QTest::newRow("spring: 02:30-04 at 03:15, inside")
            << cest(springChange, 3, 15) << "02:30"
            << "04:00" << cest(springChange, 3) << cest(springChange, 4);
        // A window inside the missing hour has no instant that night: the next night's.
        QTest::newRow("spring: 02:10-02:50 at 01:00, none that night")
            << cet(springChange, 1) << "02:10"
            << "02:50" << cest(springChange.addDays(1), 2, 10) << cest(springChange.addDays(1), 2, 50);

        // The autumn night: 02:00 to 02:59 shows twice, in summer time, then in winter time. A
        // start takes the first of the two, an end the second: the window holds every instant at
        // which the clock shows a time inside it.
        const QDate autumnEve = autumnChange.addDays(-1);
        QTest::newRow("autumn: 22-02:30 at 21:00")
            << cest(autumnEve, 21) << "22:00"
            << "02:30" << cest(autumnEve, 22) << cet(autumnChange, 2, 30);
        QTest::newRow("autumn: 22-02:30 at 02:45 summer time, inside")
            << cest(autumnChange, 2, 45) << "22:00"
            << "02:30" << cest(autumnEve, 22) << cet(autumnChange, 2, 30);
        QTest::newRow("autumn: 22-02:30 at 02:45 winter time, ended")
            << cet(autumnChange, 2, 45) << "22:00"
            << "02:30" << cet(autumnChange, 22) << cet(autumnChange.addDays(1), 2, 30);
        QTest::newRow("autumn: 22-02 at 21:00") << cest(autumnEve, 21) << "22:00"
                                                << "02:00" << cest(autumnEve, 22) << cet(autumnChange, 2);
        QTest::newRow("autumn: 02:30-04 at 01:00")
            << cest(autumnChange, 1) << "02:30"
            << "04:00" << cest(autumnChange, 2, 30) << cet(autumnChange, 4);
        QTest::newRow("autumn: 02:30-04 at 02:15 winter time, inside")
            << cet(autumnChange, 2, 15) << "02:30"
            << "04:00" << cest(autumnChange, 2, 30) << cet(autumnChange, 4);
        QTest::newRow("autumn: 02:10-02:50 at 01:00")
            << cest(autumnChange, 1) << "02:10"
            << "02:50" << cest(autumnChange, 2, 10) << cet(autumnChange, 2, 50);

        QTest::newRow("with seconds") << at(0, 19) << "20:00:30"
                                      << "23:00:00" << at(0, 20).addSecs(30) << at(0, 23);
        QTest::newRow("equal times") << at(0, 19) << "00:00"
                                     << "00:00" << QDateTime() << QDateTime();
        QTest::newRow("start not a time") << at(0, 19) << "25:99"
                                          << "23:00" << QDateTime() << QDateTime();
        QTest::newRow("end empty") << at(0, 19) << "20:00"
                                   << "" << QDateTime() << QDateTime();
    }

    void window()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, startTime);
        QFETCH(QString, endTime);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        const std::optional<ConcertWindow> window = ConcertWindow::at(now, startTime, endTime);
        QCOMPARE(window.has_value(), start.isValid());
        if (!window)
            return;
        // Compared as instants: on the autumn night one clock time names two of them.
        QCOMPARE(window->start.toUTC(), start.toUTC());
        QCOMPARE(window->end.toUTC(), end.toUTC());
    }

    void concert_data()
    {
        QTest::addColumn<QString>("startTime");
        QTest::addColumn<QString>("endTime");
        QTest::addColumn<QDateTime>("chosen");
        QTest::addColumn<qint64>("startAfterMs"); // 0: at once
        QTest::addColumn<qint64>("endAfterMs");

        QTest::newRow("20-23 chosen at 19:00") << "20:00"
                                               << "23:00" << at(0, 19) << hourMs << 4 * hourMs;
        QTest::newRow("20-23 chosen at 21:00") << "20:00"
                                               << "23:00" << at(0, 21) << qint64(0) << 2 * hourMs;
        QTest::newRow("20-23 chosen at 23:30")
            << "20:00"
            << "23:00" << at(0, 23, 30) << 41 * hourMs / 2 << 47 * hourMs / 2;
        QTest::newRow("22-01 chosen at 19:00") << "22:00"
                                               << "01:00" << at(0, 19) << 3 * hourMs << 6 * hourMs;
        QTest::newRow("22-01 chosen at 21:00") << "22:00"
                                               << "01:00" << at(0, 21) << hourMs << 4 * hourMs;
        QTest::newRow("22-01 chosen at 00:30") << "22:00"
                                               << "01:00" << at(0, 0, 30) << qint64(0) << hourMs / 2;

        // The nights the clocks change; the delays are real time.
        const QDate springEve = springChange.addDays(-1);
        QTest::newRow("spring: 22-02 chosen at 21:00")
            << "22:00"
            << "02:00" << cet(springEve, 21) << hourMs << 5 * hourMs;
        QTest::newRow("spring: 22-02 chosen at 23:00")
            << "22:00"
            << "02:00" << cet(springEve, 23) << qint64(0) << 3 * hourMs;
        QTest::newRow("spring: 02:30-04 chosen at 01:00")
            << "02:30"
            << "04:00" << cet(springChange, 1) << hourMs << 2 * hourMs;
        const QDate autumnEve = autumnChange.addDays(-1);
        QTest::newRow("autumn: 22-02:30 chosen at 21:00")
            << "22:00"
            << "02:30" << cest(autumnEve, 21) << hourMs << 13 * hourMs / 2;
        QTest::newRow("autumn: 22-02:30 chosen at 02:45 summer time")
            << "22:00"
            << "02:30" << cest(autumnChange, 2, 45) << qint64(0) << 3 * hourMs / 4;
        QTest::newRow("autumn: 02:30-04 chosen at 01:00")
            << "02:30"
            << "04:00" << cest(autumnChange, 1) << 3 * hourMs / 2 << 4 * hourMs;
    }

    // Measurement and recording start once, at the window's start (or at once inside it), and end
    // once, at its end: state back to ReadyForMeasurement, mode Undefined, nothing armed.
    void concert()
    {
        QFETCH(QString, startTime);
        QFETCH(QString, endTime);
        QFETCH(QDateTime, chosen);
        QFETCH(qint64, startAfterMs);
        QFETCH(qint64, endAfterMs);
        enableWindow(startTime, endTime);
        ManualTime time(chosen);
        auto facade = concertFacade();
        QSignalSpy recording(facade.get(), &QMLAudioInterface::audioRecordingChanged);

        facade->setRecordMode(Mode::Concert);
        QCOMPARE(facade->recordMode(), Mode::Concert);
        QVERIFY(facade->isConcertEndArmed());
        if (startAfterMs > 0) {
            QVERIFY(facade->isConcertStartArmed());
            QVERIFY(!facade->audioMeasuring());
            QCOMPARE(facade->recordState(), M::ReadyForMeasurement);
            time.advanceMs(startAfterMs - 1);
            QVERIFY(!facade->audioRecording());
            time.advanceMs(1);
        }
        QVERIFY(facade->audioRecording());
        QVERIFY(facade->audioMeasuring());
        QCOMPARE(facade->recordState(), M::Measurement);
        QVERIFY(QFile::exists(eventFile(chosen.addMSecs(startAfterMs).date())));

        time.advanceMs(endAfterMs - startAfterMs - 1);
        QVERIFY(facade->audioRecording());
        QCOMPARE(facade->recordMode(), Mode::Concert);
        time.advanceMs(1);
        QVERIFY(!facade->audioRecording());
        QVERIFY(!facade->audioMeasuring());
        QCOMPARE(facade->recordMode(), Mode::Undefined);
        QCOMPARE(facade->recordState(), M::ReadyForMeasurement);
        QVERIFY(!facade->isConcertStartArmed());
        QVERIFY(!facade->isConcertEndArmed());

        // Two days later nothing else has happened.
        time.advanceMs(48 * hourMs);
        QCOMPARE(recording.count(), 2);
        QCOMPARE(facade->recordMode(), Mode::Undefined);
    }

    void clockSet_data()
    {
        QTest::addColumn<QDateTime>("chosen");
        QTest::addColumn<qint64>("stepAfterMs");  // real time from the choice to the step
        QTest::addColumn<qint64>("stepMs");       // how far the wall clock is set
        QTest::addColumn<qint64>("startAfterMs"); // real time from the choice to the start; -1: none
        QTest::addColumn<qint64>("endAfterMs");   // and to the end
        // Window 22:00 to 23:00.
        QTest::newRow("forward an hour while waiting: starts on the set clock")
            << at(0, 21, 58).addSecs(55) << qint64(8000) << hourMs << qint64(8000) << qint64(65000);
        QTest::newRow("back an hour while recording: ends at 23:00 on the set clock")
            << at(0, 21, 58).addSecs(55) << qint64(5 * 60000 + 10000) << -hourMs << qint64(65000)
            << qint64(65000) + 2 * hourMs;
        QTest::newRow("back an hour while waiting: starts at 22:00 on the set clock")
            << at(0, 21, 30) << qint64(60000) << -hourMs << hourMs / 2 + hourMs << 5 * hourMs / 2;
        QTest::newRow("forward while recording: ends at 23:00 on the set clock")
            << at(0, 22) << qint64(60000) << hourMs / 2 << qint64(0) << qint64(60000) + hourMs / 2 - 60000;
        QTest::newRow("forward past the end while waiting: never starts")
            << at(0, 21) << qint64(60000) << 3 * hourMs << qint64(-1) << qint64(60000);
    }

    // The wall clock set while the concert waits or records (a technician fixing the time, a
    // network coming up late): the window follows the clock, within a second.
    void clockSet()
    {
        QFETCH(QDateTime, chosen);
        QFETCH(qint64, stepAfterMs);
        QFETCH(qint64, stepMs);
        QFETCH(qint64, startAfterMs);
        QFETCH(qint64, endAfterMs);
        enableWindow(QStringLiteral("22:00"), QStringLiteral("23:00"));
        ManualTime time(chosen);
        auto facade = concertFacade();
        QSignalSpy recording(facade.get(), &QMLAudioInterface::audioRecordingChanged);
        QSignalSpy errors(facade.get(), &QMLAudioInterface::error);
        facade->setRecordMode(Mode::Concert);

        // The real time at which the recording is seen on and off, to the second.
        qint64 startedAt = -1;
        qint64 endedAt = -1;
        qint64 elapsed = 0;
        const auto step = [&](qint64 p_ms) {
            time.advanceMs(p_ms);
            elapsed += p_ms;
            if (startedAt < 0 && facade->audioRecording())
                startedAt = elapsed;
            if (startedAt >= 0 && endedAt < 0 && !facade->audioRecording())
                endedAt = elapsed;
            if (startedAt < 0 && endedAt < 0 && facade->recordMode() == Mode::Undefined)
                endedAt = elapsed;
        };
        if (facade->audioRecording())
            startedAt = 0;
        while (elapsed < stepAfterMs)
            step(1000);
        time.stepWallClockMs(stepMs);
        while (elapsed < 3 * hourMs && endedAt < 0)
            step(1000);

        if (startAfterMs < 0) {
            QCOMPARE(startedAt, qint64(-1));
            QCOMPARE(recording.count(), 0);
            QCOMPARE(errors.count(), 1);
            QVERIFY(errors.at(0).at(0).toString().startsWith(QStringLiteral("Concert window passed")));
        } else {
            QVERIFY2(startedAt >= startAfterMs && startedAt <= startAfterMs + 1000,
                     qPrintable(QString::number(startedAt)));
            QCOMPARE(recording.count(), 2);
            QCOMPARE(errors.count(), 0);
        }
        QVERIFY2(endedAt >= endAfterMs && endedAt <= endAfterMs + 1000, qPrintable(QString::number(endedAt)));
        QCOMPARE(facade->recordMode(), Mode::Undefined);
        QVERIFY(!facade->isConcertStartArmed());
        QVERIFY(!facade->isConcertEndArmed());
    }

    void unusableWindow_data()
    {
        QTest::addColumn<QString>("startTime");
        QTest::addColumn<QString>("endTime");
        QTest::newRow("the defaults 00:00 and 00:00") << "00:00"
                                                      << "00:00";
        QTest::newRow("the same time written two ways") << "21:00"
                                                        << "21:00:00";
        QTest::newRow("a start that is no time") << "8 pm"
                                                 << "23:00";
    }

    // Refused with a clear error instead of a concert that never records.
    void unusableWindow()
    {
        QFETCH(QString, startTime);
        QFETCH(QString, endTime);
        enableWindow(startTime, endTime);
        ManualTime time(at(0, 19));
        auto facade = concertFacade();
        QSignalSpy errors(facade.get(), &QMLAudioInterface::error);
        QSignalSpy modes(facade.get(), &QMLAudioInterface::recordModeChanged);

        facade->setRecordMode(Mode::Concert);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), windowError);
        QCOMPARE(facade->recordMode(), Mode::Undefined);
        QCOMPARE(modes.count(), 0);
        QVERIFY(!facade->isConcertStartArmed());
        QVERIFY(!facade->isConcertEndArmed());
        time.advanceMs(48 * hourMs);
        QVERIFY(!facade->audioMeasuring());
    }

    void leavingTheMode_data()
    {
        QTest::addColumn<QDateTime>("chosen");
        QTest::addColumn<Mode>("next");
        QTest::newRow("before the start") << at(0, 19) << Mode::Undefined;
        QTest::newRow("inside the window") << at(0, 21) << Mode::Undefined;
        QTest::newRow("for rehearsals before the start") << at(0, 19) << Mode::Rehearsals;
    }

    // Leaving the concert mode disarms both ends: an abandoned window never starts or stops a later
    // measurement.
    void leavingTheMode()
    {
        QFETCH(QDateTime, chosen);
        QFETCH(Mode, next);
        enableWindow(QStringLiteral("20:00"), QStringLiteral("23:00"));
        ManualTime time(chosen);
        auto facade = concertFacade();
        facade->setRecordMode(Mode::Concert);
        time.advanceMs(hourMs / 2);
        const bool inside = facade->audioRecording();
        QSignalSpy recording(facade.get(), &QMLAudioInterface::audioRecordingChanged);
        QSignalSpy measuring(facade.get(), &QMLAudioInterface::audioMeasuringChanged);

        if (inside)
            facade->setRecordMode(Mode::Undefined);
        facade->setRecordMode(next);
        QVERIFY(!facade->isConcertStartArmed());
        QVERIFY(!facade->isConcertEndArmed());
        const bool measuringAfter = facade->audioMeasuring();
        recording.clear();
        measuring.clear();
        time.advanceMs(48 * hourMs);
        QCOMPARE(recording.count(), 0);
        QCOMPARE(measuring.count(), 0);
        QCOMPARE(facade->audioMeasuring(), measuringAfter);
        QCOMPARE(facade->recordMode(), next);
    }

    // A concert whose start finds no device ends there: the error, the mode Undefined, nothing
    // armed any more.
    void startWithoutDevice()
    {
        enableWindow(QStringLiteral("20:00"), QStringLiteral("23:00"));
        ManualTime time(at(0, 19));
        auto facade = concertFacade();
        facade->setRecordMode(Mode::Concert);
        facade->setCurrentDeviceSource(nullptr);
        QSignalSpy errors(facade.get(), &QMLAudioInterface::error);
        time.advanceMs(hourMs);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(facade->recordMode(), Mode::Undefined);
        QVERIFY(!facade->audioMeasuring());
        QVERIFY(!facade->audioRecording());
        QVERIFY(!facade->isConcertEndArmed());
    }

    void refusedStartRecordsNothing_data()
    {
        QTest::addColumn<bool>("window");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("message");
        const QString otherVenue =
            QStringLiteral("Measurement refused : The loaded calibration was made for another venue or room. "
                           "Run the correction procedure for this room.");
        const QString noCalibration = QStringLiteral(
            "Wrong device : Ensure that the calibrated device is the same as the current one.");
        QTest::newRow("at once, calibration of another venue") << false << "venue renamed" << otherVenue;
        QTest::newRow("at once, no calibration") << false << "no calibration" << noCalibration;
        QTest::newRow("window start, calibration of another venue") << true << "venue renamed" << otherVenue;
        QTest::newRow("window start, no calibration") << true << "no calibration" << noCalibration;
    }

    // A concert whose measurement the level module refuses opens no record and writes nothing,
    // not even after an evening of rehearsals: the refusal is shown (when the concert is chosen,
    // also for a later window), the concert mode left (the user may choose it again once the
    // room's calibration is right), measuring off, nothing armed.
    void refusedStartRecordsNothing()
    {
        QFETCH(bool, window);
        QFETCH(QString, refusal);
        QFETCH(QString, message);
        if (window)
            enableWindow(QStringLiteral("20:00"), QStringLiteral("23:00"));
        else
            ApplicationSettings::instance()->setRecordTimerEnabled(false);
        ManualTime time(at(0, 19));
        auto facade = concertFacade();
        // A rehearsal first: its last second must not reach a record.
        facade->setRecordMode(Mode::Rehearsals);
        FacadeFixture::feed(*facade, FacadeFixture::second(time.now(), 97.0, 110.0));
        facade->setRecordMode(Mode::Undefined);
        QCOMPARE(facade->recordState(), M::ReadyForMeasurement);
        if (refusal == "venue renamed") {
            ApplicationSettings::instance()->setEstablishment(QStringLiteral("Other club"));
        } else {
            // The room's calibration gone and the room loaded again: nothing to measure with.
            LevelTest::clearCalibrationFolder();
            facade->setRecordState(M::Undefined);
        }
        const M::State stateBefore = facade->recordState();
        QSignalSpy errors(facade.get(), &QMLAudioInterface::error);
        QSignalSpy recording(facade.get(), &QMLAudioInterface::audioRecordingChanged);

        facade->setRecordMode(Mode::Concert);
        // Certain already when the concert is chosen for its window: said then, nothing armed, and
        // the window's start changes nothing.
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), message);
        QVERIFY(!facade->concertArmed());
        if (window)
            time.advanceMs(hourMs);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(facade->recordMode(), Mode::Undefined);
        QVERIFY(!facade->audioMeasuring());
        QVERIFY(!facade->audioRecording());
        QCOMPARE(recording.count(), 0);
        QCOMPARE(facade->recordState(), stateBefore);
        QVERIFY(!facade->concertArmed());
        QVERIFY(!facade->isConcertStartArmed());
        QVERIFY(!facade->isConcertEndArmed());
        DataMusicRecordMgr* records = DataMusicRecordMgr::instance();
        QVERIFY(!records->isRecordFileOpen());
        QVERIFY(!records->isRecordTimerActive());
        QVERIFY(!QFileInfo::exists(FreshStore::desktop() + QStringLiteral("/VELMIRA")));

        // The rest of the evening and the window's end change nothing.
        time.advanceMs(6 * hourMs);
        QCOMPARE(recording.count(), 0);
        QCOMPARE(errors.count(), 1);
        QVERIFY(!QFileInfo::exists(FreshStore::desktop() + QStringLiteral("/VELMIRA")));
    }

    void roomChangeWhileArmed_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("another room chosen") << "choose" << true;
        QTest::newRow("a room added, the same one chosen") << "add" << false;
    }

    // The concert starts in the room it was chosen in: another room chosen while it waits leaves
    // the concert mode, with a message; adding a room (the same one still chosen) changes nothing.
    void roomChangeWhileArmed()
    {
        QFETCH(QString, change);
        QFETCH(bool, cancelled);
        enableWindow(QStringLiteral("20:00"), QStringLiteral("23:00"));
        ManualTime time(at(0, 19));
        auto facade = concertFacade();
        QSignalSpy armed(facade.get(), &QMLAudioInterface::concertArmedChanged);
        facade->setRecordMode(Mode::Concert);
        QVERIFY(facade->concertArmed());
        QCOMPARE(armed.count(), 1);
        QSignalSpy errors(facade.get(), &QMLAudioInterface::error);

        ApplicationSettings* settings = ApplicationSettings::instance();
        settings->addRoom(QStringLiteral("A cellar"));
        if (change == "choose")
            settings->setRoomIndex(settings->roomIndex() == 0 ? 1 : 0);
        QCOMPARE(settings->currentRoom() == FacadeFixture::room(), !cancelled);
        QCOMPARE(facade->concertArmed(), !cancelled);
        QCOMPARE(facade->recordMode(), cancelled ? Mode::Undefined : Mode::Concert);
        QCOMPARE(errors.count(), cancelled ? 1 : 0);
        if (cancelled) {
            QCOMPARE(
                errors.at(0).at(0).toString(),
                QStringLiteral("Concert cancelled : The room was changed while the concert waited for its "
                               "start time. Choose the concert mode again."));
            QCOMPARE(armed.count(), 2);
            QVERIFY(!facade->isConcertEndArmed());
            QCOMPARE(facade->recordState(), M::Idle); // the new room has no calibration
        }

        time.advanceMs(hourMs);
        QCOMPARE(facade->audioRecording(), !cancelled);
        QCOMPARE(facade->audioMeasuring(), !cancelled);
        QCOMPARE(QFile::exists(eventFile(day)), !cancelled);
        QCOMPARE(errors.count(), cancelled ? 1 : 0);
    }

    // While a concert waits, no room step starts: it would replace the calibration the concert is
    // to measure with, and the concert's start would break into it. The concert then starts and
    // ends as planned.
    void roomStepRefusedWhileArmed()
    {
        enableWindow(QStringLiteral("20:00"), QStringLiteral("23:00"));
        ManualTime time(at(0, 19));
        auto facade = concertFacade();
        facade->setRecordMode(Mode::Concert);
        QVERIFY(facade->concertArmed());
        const QMap<QString, QByteArray> calibrations = LevelTest::calibrationFolderSnapshot();
        QSignalSpy errors(facade.get(), &QMLAudioInterface::error);

        facade->setRecordState(M::RoomCalibration);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(
            errors.at(0).at(0).toString(),
            QStringLiteral("Concert planned : The room measuring cannot start while a concert waits for its "
                           "start time. Leave the concert mode first."));
        QCOMPARE(facade->recordState(), M::ReadyForMeasurement);
        QVERIFY(!facade->audioMeasuring());
        QCOMPARE(LevelTest::calibrationFolderSnapshot(), calibrations);
        QVERIFY(DataMusicRecordMgr::instance()->correctionDateTime().isValid());

        time.advanceMs(hourMs);
        QVERIFY(!facade->concertArmed());
        QCOMPARE(facade->recordState(), M::Measurement);
        QVERIFY(facade->audioRecording());
        time.advanceMs(3 * hourMs);
        QCOMPARE(facade->recordMode(), Mode::Undefined);
        QCOMPARE(facade->recordState(), M::ReadyForMeasurement);
        QCOMPARE(errors.count(), 1);

        // With no concert waiting, the room step starts again.
        facade->setRecordState(M::RoomCalibration);
        QCOMPARE(facade->recordState(), M::RoomCalibration);
    }

    // Without the window the concert starts at once and nothing is armed.
    void withoutWindow()
    {
        ApplicationSettings::instance()->setRecordTimerEnabled(false);
        ManualTime time(at(0, 19));
        auto facade = concertFacade();
        facade->setRecordMode(Mode::Concert);
        QVERIFY(facade->audioRecording());
        QCOMPARE(facade->recordState(), M::Measurement);
        QVERIFY(!facade->isConcertStartArmed());
        QVERIFY(!facade->isConcertEndArmed());
        QVERIFY(QFile::exists(eventFile(day)));
    }
};

VELMIRA_TEST_MAIN(TestConcertWindow)
#include "tst_concertwindow.moc"
