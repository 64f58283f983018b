/*
 * Tests the record manager singleton: the correction rows it shows as CorrectionResult objects,
 * its record clock, and how it counts and times LAeq and LCeq overruns. Each test starts from a
 * fresh manager, with the monotonic clock moved only by the test and a recorder on the manager's
 * signals, so both the values and the order of the change signals are checked. Overrun tests first
 * call startCounting, which sets limits of 100 and 110 dB and feeds the first results at 20:00:00;
 * feed then sets the monotonic clock to record start plus the given seconds before it hands over
 * results, so overrun time follows that clock and not the results' time stamps.
 */
#include "RecordTestSupport.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>

#include <limits>

using namespace RecordTest;

namespace {

// Labels indexed by correction key: 0 is the header row, 1 to 3 are room, console and correction
// in dBA, 4 to 6 the same in dBC.
const QStringList rowLabels = {
    QStringLiteral("Octave ( Hz )"),
    QStringLiteral("Mesures salle ( dBA )"),
    QStringLiteral("Mesures console ( dBA )"),
    QStringLiteral("Correction appliquee ( dBA )"),
    QStringLiteral("Mesures salle ( dBC )"),
    QStringLiteral("Mesures console ( dBC )"),
    QStringLiteral("Correction appliquee ( dBC )"),
};

// A blanked row has twelve cells: ten octave bands, then the LAeq and LCeq columns.
QVariantList twelveEmptyTexts()
{
    QVariantList list;
    for (int i = 0; i < 12; ++i)
        list << QString();
    return list;
}

const QVariantList blankRow = twelveEmptyTexts();

// Starting at propertyOffset leaves out what QObject itself declares, such as objectName, and
// keeps declaration order.
QStringList ownProperties(const QMetaObject& p_meta)
{
    QStringList names;
    for (int i = p_meta.propertyOffset(); i < p_meta.propertyCount(); ++i)
        names << QString::fromLatin1(p_meta.property(i).name());
    return names;
}

QStringList ownMethods(const QMetaObject& p_meta)
{
    QStringList signatures;
    for (int i = p_meta.methodOffset(); i < p_meta.methodCount(); ++i)
        signatures << QString::fromLatin1(p_meta.method(i).methodSignature());
    return signatures;
}

// One row as the manager lays it out: the ten band values, then the LAeq cell, then the LCeq cell.
QVariantList values(const QVector<double>& p_bands, const QVariant& p_lAeq, const QVariant& p_lCeq)
{
    QVariantList list;
    for (double value : p_bands)
        list << value;
    return list << p_lAeq << p_lCeq;
}

// The rows a loaded calibration gives, keys 1 to 6.
QVector<QVariantList> calibrationRows(const MusicCorrectionResults& c)
{
    // The dBA rows put their total in the LAeq cell and 0 in the LCeq cell, the dBC rows the other
    // way round; row 1, for example, ends with 89.37 and 0.
    return {
        values(c.dBAMaxRoom, c.dBAMaxRoomTotal, 0),       values(c.dBAMaxConsole, c.dBAMaxConsoleTotal, 0),
        values(c.dBACorrection, c.dBACorrectionTotal, 0), values(c.dBCMaxRoom, 0, c.dBCMaxRoomTotal),
        values(c.dBCMaxConsole, 0, c.dBCMaxConsoleTotal), values(c.dBCCorrection, 0, c.dBCCorrectionTotal)};
}

} // namespace

class TestDataMusicRecordMgr : public QObject
{
    Q_OBJECT

    DataMusicRecordMgr* m_manager = nullptr;
    // Made again in each init, so it listens to the manager of that test; cleanup drops it before
    // the next init destroys that manager.
    std::unique_ptr<SignalRecorder> m_recorder;

    // A manager in its counting phase, with the default integration times and limits of 100 dB(A) and
    // 110 dB(C); its record started at 20:00:00.
    void startCounting(int p_slowSeconds = 900)
    {
        // Integration times are given as 60 and the slow window in seconds; the slow window
        // decides when overruns begin to be tested.
        m_manager->setIntegrationTimes(60, p_slowSeconds);
        m_manager->setLAeqLimit(100);
        m_manager->setLCeqLimit(110);
        setClock(at(20, 0, 0));
        // Read after setClock has moved the monotonic clock, so feed measures every arrival from
        // the moment the record started.
        m_startMs = RecordTest::monotonicMs();
        // Results measured for 0 s start the record; clearing the events afterwards leaves each
        // test only the signals of its own steps.
        m_manager->onMusicLevelResultsReady(measuredFor(levels(at(20, 0, 0), 80, 90), 0));
        m_recorder->events.clear();
    }

    // Results p_seconds after the record start, arriving then on the monotonic clock, of a
    // measurement that began with the record.
    void feed(int p_seconds, double p_slowLAeq, double p_slowLCeq)
    {
        // The clock is set outright, not advanced, so a result for second N always arrives at
        // start plus N seconds, whatever advance() calls came before.
        RecordTest::monotonicMs() = m_startMs + qint64(p_seconds) * 1000;
        m_manager->onMusicLevelResultsReady(
            measuredFor(levels(at(20, 0, 0).addSecs(p_seconds), p_slowLAeq, p_slowLCeq), p_seconds));
    }

    // Results every second from p_first to p_last seconds after the record start.
    void feedEverySecond(int p_first, int p_last, double p_slowLAeq, double p_slowLCeq)
    {
        for (int second = p_first; second <= p_last; ++second)
            feed(second, p_slowLAeq, p_slowLCeq);
    }

    // Monotonic milliseconds at the record start, set by startCounting.
    qint64 m_startMs = 0;

private slots:
    void init()
    {
        // The test clock must be in place before setClock, whose step forward is passed on to it,
        // and before the manager is built.
        driveMonotonicClock();
        setClock(at(12, 0, 0));
        m_manager = freshManager();
        m_recorder = std::make_unique<SignalRecorder>(m_manager);
    }

    void cleanup() { m_recorder.reset(); }

    void cleanupTestCase()
    {
        DataMusicRecordMgr::destroyInstance();
        // Clears the now functions these tests installed on both clocks.
        MonotonicClock::setNowFunction(nullptr);
        Clock::setNowFunction(nullptr);
    }

    void metaObjectOrder()
    {
        // Names and order must match exactly, so adding, renaming or moving a property, signal or
        // slot fails here.
        QCOMPARE(ownProperties(DataMusicRecordMgr::staticMetaObject),
                 QStringList({"correctionName", "correctionDateTime", "recordTime", "lAeqOverrunTime",
                              "lAeqOverrunCount", "lCeqOverrunTime", "lCeqOverrunCount"}));
        QCOMPARE(
            ownMethods(DataMusicRecordMgr::staticMetaObject),
            QStringList({"correctionNameChanged()", "correctionDateTimeChanged()", "recordTimeChanged()",
                         "lAeqOverrunTimeChanged()", "lAeqOverrunCountChanged()", "lCeqOverrunTimeChanged()",
                         "lCeqOverrunCountChanged()", "error(QString)", "writingResumed(QString)",
                         "onMusicLevelResultsReady(MusicLevelResults)", "onRecordTimerTimeout()",
                         "onMusicCorrectionResultsReady(MusicCorrectionResults)"}));
        QCOMPARE(ownProperties(CorrectionResult::staticMetaObject), QStringList({"label", "measureList"}));
        QCOMPARE(ownMethods(CorrectionResult::staticMetaObject),
                 QStringList({"labelChanged()", "measureListChanged()", "label()", "setLabel(QString)",
                              "measureList()", "setMeasureList(QVariantList)"}));
        // Every property is read only: a value can change only through the manager's own methods.
        for (int i = DataMusicRecordMgr::staticMetaObject.propertyOffset();
             i < DataMusicRecordMgr::staticMetaObject.propertyCount(); ++i)
            QVERIFY(!DataMusicRecordMgr::staticMetaObject.property(i).isWritable());
    }

    void correctionResultSignalsOnlyOnChange()
    {
        // Setting a label or list equal to the current one emits nothing; only real changes emit,
        // once each.
        CorrectionResult row(QStringLiteral("a"), {1, 2});
        QSignalSpy labels(&row, &CorrectionResult::labelChanged);
        QSignalSpy lists(&row, &CorrectionResult::measureListChanged);
        row.setLabel(QStringLiteral("a"));
        row.setMeasureList({1, 2});
        QCOMPARE(labels.count(), 0);
        QCOMPARE(lists.count(), 0);
        row.setLabel(QStringLiteral("b"));
        row.setMeasureList({1, 3});
        QCOMPARE(labels.count(), 1);
        QCOMPARE(lists.count(), 1);
        QCOMPARE(row.label(), QStringLiteral("b"));
        QCOMPARE(row.measureList(), QVariantList({1, 3}));
    }

    void freshManagerShowsRowZero()
    {
        // A new manager has only the header row, with the octave centres and the two column names;
        // it has no QObject parent, and the record is at zero and stopped.
        QCOMPARE(m_manager->correctionCount(), 1);
        QCOMPARE(m_manager->correction(0)->label(), rowLabels.at(0));
        QCOMPARE(m_manager->correction(0)->measureList(),
                 QVariantList({31, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000, QStringLiteral("LAeq"),
                               QStringLiteral("LCeq")}));
        QCOMPARE(m_manager->correction(0)->parent(), nullptr);
        QCOMPARE(m_manager->recordTime(), QTime(0, 0));
        QCOMPARE(m_manager->lAeqOverrunTime(), QTime(0, 0));
        QCOMPARE(m_manager->lAeqOverrunCount(), 0);
        QCOMPARE(m_manager->lCeqOverrunTime(), QTime(0, 0));
        QCOMPARE(m_manager->lCeqOverrunCount(), 0);
        QVERIFY(!m_manager->recordStart().isValid());
        QCOMPARE(m_manager->recordElapsedMs(), 0);
        QVERIFY(!m_manager->isRecordTimerActive());
        QCOMPARE(m_manager->baseDir().absolutePath(), QDir::current().absolutePath());

        // On a new manager, resetting with -1 adds rows 1 to 6, all blank, and announces the date
        // before the name.
        m_manager->resetCorrections(-1);
        QCOMPARE(m_manager->correctionCount(), 7);
        for (int key = 1; key <= 6; ++key) {
            QCOMPARE(m_manager->correction(key)->label(), rowLabels.at(key));
            QCOMPARE(m_manager->correction(key)->measureList(), blankRow);
        }
        QCOMPARE(m_recorder->take(), QStringList({"correctionDateTimeChanged", "correctionNameChanged"}));
    }

    void correctionResultsFillTheRows()
    {
        m_manager->resetCorrections(-1);
        m_recorder->events.clear();
        const MusicCorrectionResults c = loadedCalibration();
        m_manager->onMusicCorrectionResultsReady(c);
        const QVector<QVariantList> expected = calibrationRows(c);
        for (int key = 1; key <= 6; ++key)
            QCOMPARE(m_manager->correction(key)->measureList(), expected.at(key - 1));
        QCOMPARE(m_manager->correctionName(), c.fileName);
        QCOMPARE(m_manager->correctionDateTime(), c.date);
        // Loading a calibration emits the name before the date, the reverse of the order a reset
        // uses.
        QCOMPARE(m_recorder->take(), QStringList({"correctionNameChanged", "correctionDateTimeChanged"}));
    }

    // A finished room step: console and correction vectors empty, totals infinite, no file.
    void roomOnlyResultsUpdateRoomRowsAndClearNameAndDate()
    {
        m_manager->resetCorrections(-1);
        m_manager->onMusicCorrectionResultsReady(loadedCalibration());
        QVector<CorrectionResult*> before;
        for (int key = 0; key <= 6; ++key)
            before << m_manager->correction(key);

        // Only the room vectors are filled; console and correction stay empty.
        MusicCorrectionResults room;
        room.dBMaxRoom = {70, 71, 72, 73, 74, 75, 76, 77, 78, 79};
        room.dBAMaxRoom = {30, 41, 52, 63, 74, 75, 76, 77, 78, 79};
        room.dBCMaxRoom = {67, 70, 72, 73, 74, 75, 76, 76, 75, 73};
        // With no console values computeTotals leaves the console total infinite, which the check
        // below confirms.
        room.computeTotals();
        QVERIFY(std::isinf(room.dBAMaxConsoleTotal));
        m_recorder->events.clear();
        m_manager->onMusicCorrectionResultsReady(room);

        // Rows 1 and 4 take the room values, and the console and correction rows keep those of the
        // calibration loaded before.
        const QVector<QVariantList> old = calibrationRows(loadedCalibration());
        QCOMPARE(m_manager->correction(1)->measureList(), values(room.dBAMaxRoom, room.dBAMaxRoomTotal, 0));
        QCOMPARE(m_manager->correction(4)->measureList(), values(room.dBCMaxRoom, 0, room.dBCMaxRoomTotal));
        for (int key : {2, 3, 5, 6})
            QCOMPARE(m_manager->correction(key)->measureList(), old.at(key - 1));
        for (int key = 0; key <= 6; ++key)
            QCOMPARE(m_manager->correction(key), before.at(key)); // filled in place
        QCOMPARE(m_manager->correctionName(), QString());
        QVERIFY(!m_manager->correctionDateTime().isValid());
        QCOMPARE(m_recorder->take(), QStringList({"correctionNameChanged", "correctionDateTimeChanged"}));
    }

    void resetCorrections_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QList<int>>("blanked");
        QTest::addColumn<bool>("keepsName");
        QTest::addColumn<bool>("keepsDate");
        QTest::addColumn<QStringList>("signalOrder");
        const QList<int> all = {1, 2, 3, 4, 5, 6};
        // State -1 blanks every row and clears name and date; 1 and 7 blank every row but keep the
        // name; 5 blanks only console and correction rows, 2, 3, 5 and 6; 0, 3 and 8 change
        // nothing and emit nothing.
        QTest::newRow("undefined") << -1 << all << false << false
                                   << QStringList({"correctionDateTimeChanged", "correctionNameChanged"});
        QTest::newRow("room calibration")
            << 1 << all << true << false << QStringList({"correctionDateTimeChanged"});
        QTest::newRow("console calibration")
            << 5 << QList<int>({2, 3, 5, 6}) << true << true << QStringList();
        QTest::newRow("ready for measurement")
            << 7 << all << true << false << QStringList({"correctionDateTimeChanged"});
        QTest::newRow("idle") << 0 << QList<int>() << true << true << QStringList();
        QTest::newRow("room calibration done") << 3 << QList<int>() << true << true << QStringList();
        QTest::newRow("measurement") << 8 << QList<int>() << true << true << QStringList();
    }

    void resetCorrections()
    {
        QFETCH(int, state);
        QFETCH(QList<int>, blanked);
        QFETCH(bool, keepsName);
        QFETCH(bool, keepsDate);
        QFETCH(QStringList, signalOrder);

        m_manager->resetCorrections(-1);
        const MusicCorrectionResults c = loadedCalibration();
        m_manager->onMusicCorrectionResultsReady(c);
        // QPointer turns null when a row is deleted, so the test can tell a replaced row that
        // still lives from one that was destroyed.
        QVector<QPointer<CorrectionResult>> before;
        for (int key = 0; key <= 6; ++key)
            before << m_manager->correction(key);
        m_recorder->events.clear();

        m_manager->resetCorrections(state);

        QCOMPARE(m_recorder->take(), signalOrder);
        QCOMPARE(m_manager->correctionCount(), 7);
        // The header row is never replaced.
        QCOMPARE(m_manager->correction(0), before.at(0).data());
        const QVector<QVariantList> filled = calibrationRows(c);
        for (int key = 1; key <= 6; ++key) {
            CorrectionResult* row = m_manager->correction(key);
            QCOMPARE(row->label(), rowLabels.at(key));
            if (blanked.contains(key)) {
                QCOMPARE(row->measureList(), blankRow);
                // A new object; the replaced one stays alive for whoever still shows it.
                QVERIFY(row != before.at(key));
                QVERIFY(!before.at(key).isNull());
                QCOMPARE(before.at(key)->measureList(), filled.at(key - 1));
            } else {
                QCOMPARE(row, before.at(key).data());
                QCOMPARE(row->measureList(), filled.at(key - 1));
            }
        }
        QCOMPARE(m_manager->correctionName(), keepsName ? c.fileName : QString());
        QCOMPARE(m_manager->correctionDateTime(), keepsDate ? c.date : QDateTime());
    }

    void recordClockStartsWithTheFirstResults()
    {
        m_manager->setIntegrationTimes(60, 900);
        setClock(at(20, 0, 0));
        // The time stamp is 19:59:58.900 while the wall clock shows 20:00:00; the record start
        // takes the wall clock.
        m_manager->onMusicLevelResultsReady(levels(at(19, 59, 58, 900), 80, 90));
        QCOMPARE(m_recorder->take(), QStringList({"recordTimeChanged"}));
        QCOMPARE(m_manager->recordStart(), at(20, 0, 0)); // the wall clock, not the time stamp
        QCOMPARE(m_manager->recordTime(), QTime(0, 0));
        // 61500 ms on the monotonic clock reads as 00:01:01.500, even though the wall clock then
        // jumps five minutes.
        advance(61500);
        stepWallClock(at(20, 5, 0)); // a wall clock that jumps changes nothing
        QCOMPARE(m_manager->recordElapsedMs(), 61500);
        QCOMPARE(m_manager->recordTime(), QTime(0, 1, 1, 500));
        // Later results leave the start where it was and only announce the record time again.
        m_manager->onMusicLevelResultsReady(levels(at(20, 1, 1), 80, 90));
        QCOMPARE(m_manager->recordStart(), at(20, 0, 0));
        QCOMPARE(m_recorder->take(), QStringList({"recordTimeChanged"}));

        // Brings the elapsed time to exactly 24 hours, 86400000 ms, which QTime cannot hold.
        advance(24 * 3600 * 1000 - 61500);
        QVERIFY(!m_manager->recordTime().isValid()); // 24 hours is no time of day
        QCOMPARE(m_manager->recordElapsedMs(), qint64(24) * 3600 * 1000);
    }

    // Overruns are tested once the measurement behind the slow level has run the slow window and a
    // minute, however long the record itself has run: an automatic record that starts again after a
    // pause between two songs meets a slow level that has long been full.
    void testingStartsOnceTheMeasurementFilledTheSlowWindow_data()
    {
        QTest::addColumn<int>("slowSeconds");
        QTest::addColumn<int>("recordSeconds");  // how long the record has run
        QTest::addColumn<int>("measuredBefore"); // the seconds measured before the results
        QTest::addColumn<bool>("tested");
        // measuredFor adds one to the seconds measured before: with a 900 s window, 960 before is
        // not yet tested and 961 is, whatever the record time; with 600 s the edge moves to 660
        // and 661.
        QTest::newRow("900 s + 60 s") << 900 << 960 << 960 << false;
        QTest::newRow("900 s + 61 s") << 900 << 961 << 961 << true;
        QTest::newRow("600 s + 60 s") << 600 << 660 << 660 << false;
        QTest::newRow("600 s + 61 s") << 600 << 661 << 661 << true;
        QTest::newRow("record restarted, window full") << 900 << 0 << 5000 << true;
        QTest::newRow("record restarted 3 s ago, window full") << 900 << 3 << 961 << true;
        QTest::newRow("record of an hour, measurement of 960 s") << 900 << 3600 << 960 << false;
    }

    void testingStartsOnceTheMeasurementFilledTheSlowWindow()
    {
        QFETCH(int, slowSeconds);
        QFETCH(int, recordSeconds);
        QFETCH(int, measuredBefore);
        QFETCH(bool, tested);
        // Results of 120 and 130 dB lie far above 100 and 110, so any result that is tested counts
        // one overrun of each kind.
        startCounting(slowSeconds);
        advance(qint64(recordSeconds) * 1000);
        m_manager->onMusicLevelResultsReady(
            measuredFor(levels(at(20, 0, 0).addSecs(recordSeconds), 120, 130), measuredBefore));
        QCOMPARE(m_manager->lAeqOverrunCount(), tested ? 1 : 0);
        QCOMPARE(m_manager->lCeqOverrunCount(), tested ? 1 : 0);
    }

    void resultsWithoutTimeStampAreNeverTested()
    {
        startCounting();
        feed(2000, 80, 90);
        // More than enough seconds measured, but with no valid time stamp the results are not
        // tested.
        m_manager->onMusicLevelResultsReady(measuredFor(levels(QDateTime(), 120, 130), 2001));
        QCOMPARE(m_manager->lAeqOverrunCount(), 0);
        QCOMPARE(m_manager->lCeqOverrunCount(), 0);
    }

    void overrunIsMoreThanHalfADecibelAbove_data()
    {
        QTest::addColumn<double>("lAeqAboveLimit");
        QTest::addColumn<double>("lCeqAboveLimit");
        QTest::addColumn<int>("lAeqCount");
        QTest::addColumn<int>("lCeqCount");
        // The level must exceed the limit by more than 0.5 dB: 100.5 is no overrun, 100.51 is, and
        // LAeq and LCeq are judged apart.
        QTest::newRow("exactly +0.5") << 0.5 << 0.5 << 0 << 0;
        QTest::newRow("+0.51") << 0.51 << 0.51 << 1 << 1;
        QTest::newRow("only LAeq") << 0.51 << 0.5 << 1 << 0;
        QTest::newRow("only LCeq") << -10.0 << 3.0 << 0 << 1;
    }

    void overrunIsMoreThanHalfADecibelAbove()
    {
        QFETCH(double, lAeqAboveLimit);
        QFETCH(double, lCeqAboveLimit);
        QFETCH(int, lAeqCount);
        QFETCH(int, lCeqCount);
        startCounting();
        feed(961, 100 + lAeqAboveLimit, 110 + lCeqAboveLimit);
        QCOMPARE(m_manager->lAeqOverrunCount(), lAeqCount);
        QCOMPARE(m_manager->lCeqOverrunCount(), lCeqCount);
        // Record time first, then for each level its count before its time, LAeq before LCeq.
        QStringList expected = {"recordTimeChanged"};
        if (lAeqCount)
            expected << "lAeqOverrunCountChanged"
                     << "lAeqOverrunTimeChanged";
        if (lCeqCount)
            expected << "lCeqOverrunCountChanged"
                     << "lCeqOverrunTimeChanged";
        QCOMPARE(m_recorder->take(), expected);
    }

    void overrunTimeCountsUpWhileItLasts()
    {
        startCounting();
        // The first second of an overrun counts it and shows a time of 0 s; each later result adds
        // its second.
        feed(961, 101, 100);
        QCOMPARE(m_recorder->take(),
                 QStringList({"recordTimeChanged", "lAeqOverrunCountChanged", "lAeqOverrunTimeChanged"}));
        for (int i = 1; i <= 3; ++i) {
            advance(1000);
            feed(961 + i, 101, 100);
            QCOMPARE(m_recorder->take(), QStringList({"recordTimeChanged", "lAeqOverrunTimeChanged"}));
            QCOMPARE(m_manager->lAeqOverrunTime(), QTime(0, 0, i));
        }
        QCOMPARE(m_manager->lAeqOverrunCount(), 1);
        advance(1000);
        // 100.5 is no longer an overrun, but this result still adds the last second, bringing the
        // time to 4 s.
        feed(965, 100.5, 100); // the end: its last second
        QCOMPARE(m_recorder->take(), QStringList({"recordTimeChanged", "lAeqOverrunTimeChanged"}));
        // Time passing with no results adds nothing to the overrun.
        advance(5000);
        QCOMPARE(m_manager->lAeqOverrunTime(), QTime(0, 0, 4));
        QCOMPARE(m_manager->lCeqOverrunTime(), QTime(0, 0));
    }

    void overrunThatStartsEndsAndStartsAgain()
    {
        startCounting();
        // Thirty results over, then one at exactly 110 that ends it: 30 s. The 13 results from
        // 1040 make a second overrun of 12 s, 42 s in all.
        feedEverySecond(1000, 1029, 100, 111); // LCeq over
        feed(1030, 100, 110);                  // ends after 30 s
        feedEverySecond(1031, 1039, 100, 110);
        feedEverySecond(1040, 1052, 100, 115); // and starts again
        QCOMPARE(m_manager->lCeqOverrunCount(), 2);
        QCOMPARE(m_manager->lCeqOverrunTime(), QTime(0, 0, 42));
        // The result below the limit adds the second overrun's last second, 43 s, and the minute
        // after it adds none.
        feed(1053, 100, 109);
        advance(60000);
        QCOMPARE(m_manager->lCeqOverrunTime(), QTime(0, 0, 43));
        QCOMPARE(m_manager->lAeqOverrunCount(), 0);
        QCOMPARE(m_manager->lAeqOverrunTime(), QTime(0, 0));
    }

    // The time between results counts as it passes on the monotonic clock, a late second and the
    // quick one after it included.
    void overrunTimeFollowsTheMonotonicClock()
    {
        startCounting();
        feed(1000, 101, 100);
        // Gaps of 1250, 2700 and 50 ms sum to 4000 ms after the first result, read as 4 s however
        // the single gaps fall.
        advance(1250);
        m_manager->onMusicLevelResultsReady(measuredFor(levels(at(20, 16, 41), 101, 100), 1001));
        advance(2700);
        m_manager->onMusicLevelResultsReady(measuredFor(levels(at(20, 16, 42), 101, 100), 1002));
        advance(50);
        m_manager->onMusicLevelResultsReady(measuredFor(levels(at(20, 16, 43), 101, 100), 1003));
        QCOMPARE(m_manager->lAeqOverrunTime(), QTime(0, 0, 4));
    }

    // Seconds measured late, all at once (the thread that measures them was held while the input
    // went on capturing): each counts for the time between its sound and the sound before it.
    void overrunTimeOfLateResults()
    {
        startCounting();
        feedEverySecond(1000, 1009, 103, 100);
        // Held for two minutes; then the seconds captured meanwhile come within the same moment.
        RecordTest::monotonicMs() = m_startMs + 1130 * 1000;
        for (int second = 1010; second <= 1129; ++second) {
            MusicLevelResults results = measuredFor(levels(at(20, 0, 0).addSecs(second), 103, 100), second);
            results.capturedMs = m_startMs + qint64(second) * 1000;
            m_manager->onMusicLevelResultsReady(results);
        }
        // Each late result counts from the capture of the one before, 120 s more than the 9 s: 2
        // min 9 s, still one overrun.
        QCOMPARE(m_manager->lAeqOverrunTime(), QTime(0, 2, 9));
        QCOMPARE(m_manager->lAeqOverrunCount(), 1);
    }

    // Nothing measured (a lost microphone, measuring switched off): the overrun's time stops with
    // the last results, and results after the gap add only their own second.
    void overrunTimeStopsWithoutResults()
    {
        startCounting();
        feedEverySecond(1000, 1009, 103, 100);
        QSignalSpy times(m_manager, &DataMusicRecordMgr::lAeqOverrunTimeChanged);
        // Three hours with no results: the time stays at 9 s, no time signal is emitted, and the
        // manager no longer counts as measuring.
        advance(3 * 3600 * 1000);
        QCOMPARE(m_manager->lAeqOverrunTime(), QTime(0, 0, 9));
        QVERIFY(!m_manager->isMeasuring());
        QCOMPARE(times.count(), 0);
        // The seconds measured go on from where they stopped: the gap adds none.
        RecordTest::monotonicMs() = m_startMs + qint64(1009 + 3 * 3600) * 1000;
        m_manager->onMusicLevelResultsReady(measuredFor(levels(at(23, 16, 49), 103, 100), 1010));
        advance(1000);
        m_manager->onMusicLevelResultsReady(measuredFor(levels(at(23, 16, 50), 103, 100), 1011));
        // The first result after the gap adds one second, not three hours, and the next another:
        // 11 s.
        QCOMPARE(m_manager->lAeqOverrunTime(), QTime(0, 0, 11));
        QCOMPARE(m_manager->lAeqOverrunCount(), 1);
        QVERIFY(m_manager->isMeasuring());
    }

    // A whole day in overrun has no time of day.
    void overrunOfADayHasNoTimeOfDay()
    {
        startCounting();
        // 86400 results from second 1000 give 86399 s, shown as 23:59:59; one more reaches 24
        // hours, which has no QTime.
        feedEverySecond(1000, 1000 + 24 * 3600 - 1, 103, 100);
        QCOMPARE(m_manager->lAeqOverrunTime(), QTime(23, 59, 59));
        feed(1000 + 24 * 3600, 103, 100);
        QVERIFY(!m_manager->lAeqOverrunTime().isValid());
        QCOMPARE(m_manager->lAeqOverrunCount(), 1);
    }

    // The wall clock set back an hour, or forward, while the overrun lasts: the seconds of the
    // record and of the overrun are the monotonic clock's.
    void wallClockSetDuringAnOverrun_data()
    {
        QTest::addColumn<int>("stepSeconds");
        QTest::newRow("back an hour") << -3600;
        QTest::newRow("forward an hour") << 3600;
    }
    void wallClockSetDuringAnOverrun()
    {
        QFETCH(int, stepSeconds);
        startCounting();
        // Results every second; from second 981 the wall clock is shifted by an hour.
        for (int second = 1; second <= 1000; ++second) {
            advance(1000);
            const QDateTime wall = at(20, 0, 0).addSecs(second + (second > 980 ? stepSeconds : 0));
            stepWallClock(wall);
            m_manager->onMusicLevelResultsReady(measuredFor(levels(wall, 101, 100), second));
        }
        QCOMPARE(m_manager->lAeqOverrunCount(), 1);
        // Results from second 961 on are tested, 40 of them, which give 39 s; the record time is
        // 1000 s on the monotonic clock, unaffected by the shift.
        QCOMPARE(m_manager->lAeqOverrunTime(), QTime(0, 0, 39));
        QCOMPARE(m_manager->recordElapsedMs(), 1000000);
    }

    void resetCountersStartsANewPeriod()
    {
        startCounting();
        feed(1000, 103, 113);
        advance(7000);
        m_recorder->events.clear();

        m_manager->resetCounters();
        // A reset clears both overrun pairs, each count before its time, then the record time, and
        // leaves no record start.
        QCOMPARE(m_recorder->take(),
                 QStringList({"lAeqOverrunCountChanged", "lAeqOverrunTimeChanged", "lCeqOverrunCountChanged",
                              "lCeqOverrunTimeChanged", "recordTimeChanged"}));
        QCOMPARE(m_manager->lAeqOverrunCount(), 0);
        QCOMPARE(m_manager->lCeqOverrunCount(), 0);
        QCOMPARE(m_manager->lAeqOverrunTime(), QTime(0, 0));
        QCOMPARE(m_manager->lCeqOverrunTime(), QTime(0, 0));
        QCOMPARE(m_manager->recordTime(), QTime(0, 0));
        QVERIFY(!m_manager->recordStart().isValid());

        // The next results start the new period. Those of a fresh measurement are tested only once it
        // has filled the window; those of the measurement that goes on (an automatic record started
        // again) at once.
        setClock(at(21, 0, 0));
        // Results measured for 0 s start the new period at 21:00; results measured for 960 s are
        // not tested yet, those for 961 s are.
        m_manager->onMusicLevelResultsReady(measuredFor(levels(at(21, 0, 0), 103, 113), 0));
        setClock(at(21, 16, 0));
        advance(960000);
        m_manager->onMusicLevelResultsReady(measuredFor(levels(at(21, 16, 0), 103, 113), 960));
        QCOMPARE(m_manager->lAeqOverrunCount(), 0);
        setClock(at(21, 16, 1));
        advance(1000);
        m_manager->onMusicLevelResultsReady(measuredFor(levels(at(21, 16, 1), 103, 113), 961));
        QCOMPARE(m_manager->lAeqOverrunCount(), 1);
        QCOMPARE(m_manager->recordStart(), at(21, 0, 0));

        m_manager->resetCounters();
        setClock(at(21, 20, 0));
        advance(239000);
        // After another reset, results of a measurement already 1200 s long are tested at once,
        // and the record restarts at the wall time they arrive, 21:20.
        m_manager->onMusicLevelResultsReady(measuredFor(levels(at(21, 20, 0), 103, 113), 1200));
        QCOMPARE(m_manager->lAeqOverrunCount(), 1);
        QCOMPARE(m_manager->lCeqOverrunCount(), 1);
        QCOMPARE(m_manager->recordStart(), at(21, 20, 0));
    }
};

VELMIRA_TEST_MAIN(TestDataMusicRecordMgr)
#include "tst_datamusicrecordmgr.moc"
