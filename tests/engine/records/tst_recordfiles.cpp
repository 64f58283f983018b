#include "FileSystemFaults.h"
#include "RecordTestSupport.h"
#include "TestEnvironment.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

using namespace RecordTest;

namespace {

constexpr qint64 day = 24 * 3600 * 1000;

const QString continuousFile = QStringLiteral("VELMIRA/continuous/2025/3/7/20250307.txt");
const QString continuousFolder = QStringLiteral("VELMIRA/continuous/2025/3/7");

const QFile::Permissions readOnlyFolder = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
const QFile::Permissions writableFolder = readOnlyFolder | QFile::WriteOwner;

// p_text without the p_count lines that start at line p_first (1-based).
QByteArray withoutLines(const QByteArray& p_text, int p_first, int p_count)
{
    QList<QByteArray> lines = p_text.split('\n');
    lines.erase(lines.begin() + p_first - 1, lines.begin() + p_first - 1 + p_count);
    return lines.join('\n');
}

// Saves p_text as p_path the way editors and spreadsheets do: a new file beside it, renamed over it.
bool saveFile(const QString& p_path, const QByteArray& p_text)
{
    const QString temporary = p_path + QStringLiteral(".tmp");
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly) || out.write(p_text) != p_text.size())
        return false;
    out.close();
    return ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(p_path).constData()) == 0;
}

int summaryCount(const QList<QByteArray>& p_lines)
{
    int count = 0;
    for (const QByteArray& line : p_lines)
        count += line.startsWith("NbLignes;") ? 1 : 0;
    return count;
}

QList<QByteArray> linesOf(const QByteArray& p_text)
{
    QList<QByteArray> lines = p_text.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

} // namespace

// Steps of the wall clock during a record: (after the record's n-th second, by so many seconds).
using ClockSteps = QList<QPair<int, int>>;

class TestRecordFiles : public QObject
{
    Q_OBJECT

    DataMusicRecordMgr* m_manager = nullptr;
    QString m_base;
    qint64 m_measurementStartMs = 0; // monotonic time of the measurement's first results

    // Results of a measurement that began with the record and gave a second every second since, as
    // the level module counts them.
    void deliver(const MusicLevelResults& p_results)
    {
        const qint64 sinceStartMs = RecordTest::monotonicMs() - m_measurementStartMs;
        m_manager->onMusicLevelResultsReady(measuredFor(p_results, int(sinceStartMs / 1000)));
    }

    // A fresh manager under p_locale, connected as the facade connects it, recording below a new
    // base folder.
    void prepare(const QLocale& p_locale, const QString& p_name)
    {
        QLocale::setDefault(p_locale);
        m_manager = freshManager();
        m_manager->resetCorrections(-1);
        m_base = newFolder(p_name);
        m_manager->setBaseDir(QDir(m_base));
        setLimits(102, 115.5);
        m_measurementStartMs = RecordTest::monotonicMs();
    }

    void setLimits(double p_lAeq, double p_lCeq, int p_recordSeconds = 60, int p_slowSeconds = 900)
    {
        m_manager->setLAeqLimit(p_lAeq);
        m_manager->setLCeqLimit(p_lCeq);
        m_manager->setIntegrationTimes(p_recordSeconds, p_slowSeconds);
    }

    QString path(const QString& p_relative) const { return m_base + QLatin1Char('/') + p_relative; }

    // The record's minute lines, each by its time stamp and overrun flag.
    QList<QByteArray> minuteLinesOf(const QString& p_file) const
    {
        QList<QByteArray> stamps;
        for (const QByteArray& line : linesOf(readFile(p_file))) {
            if (QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3};"))
                    .match(QString::fromLatin1(line))
                    .hasMatch())
                stamps.append(line.left(14));
        }
        return stamps;
    }

    void lineAt(const QDateTime& p_time)
    {
        deliver(levels(p_time, 80, 90));
        m_manager->onRecordTimerTimeout();
    }

    // The newest summary of a continuous file: the 14 lines below "Resultats".
    QList<QByteArray> newestSummary(const QString& p_file) const
    {
        const QList<QByteArray> lines = linesOf(readFile(p_file));
        return lines.mid(lines.indexOf("Resultats") + 1, 14);
    }

    // A record whose first results come at p_start, on the wall clock as well.
    void startWithResults(const QDateTime& p_start)
    {
        setClock(p_start);
        m_manager->startRecord();
        m_measurementStartMs = RecordTest::monotonicMs();
        deliver(levels(p_start, 80, 90));
    }

private slots:
    void initTestCase() { driveMonotonicClock(); }

    void cleanupTestCase()
    {
        DataMusicRecordMgr::destroyInstance();
        QLocale::setDefault(QLocale::c());
        MonotonicClock::setNowFunction(nullptr);
        Clock::setNowFunction(nullptr);
    }

    // A new continuous file in French: header, two minute lines, summary; then a second record of
    // the same day appends its lines and puts its summary above the first, with overruns, one of
    // which has lasted 24 hours at the stop.
    void continuousRecordsOfOneDay()
    {
        prepare(french(), QStringLiteral("continuous"));
        m_manager->onMusicCorrectionResultsReady(loadedCalibration());
        setClock(at(14, 0, 0));
        m_manager->startRecord();
        const QString file = path(continuousFile);
        QCOMPARE(m_manager->recordFileName(), file);
        QCOMPARE(m_manager->recordDir().absolutePath(), path(QStringLiteral("VELMIRA/continuous/2025/3/7")));
        QVERIFY(m_manager->isRecordFileOpen());
        QVERIFY(m_manager->isRecordTimerActive());
        QCOMPARE(m_manager->recordTimerInterval(), 60000);

        setClock(at(14, 0, 1));
        deliver(levels(at(14, 0, 1), 80, 90));
        deliver(levels(at(14, 1, 0, 250), 95.456, 94.2, 108.004, 107.5, 110.26,
                       {68.1, 75.33, 80, 85.5, 90.25, 92.75, 88.4, 81.9, 72.06, 60.5}));
        m_manager->onRecordTimerTimeout();
        deliver(levels(at(14, 2, 0, 500), 96.1, 94.9, 109.75, 108.2, 111,
                       {69, 76, 81.2, 86.1, 91, 93.5, 89, 82.3, 73.1, 61.4}));
        m_manager->onRecordTimerTimeout();
        // Header and lines are in the file while the record runs; only the summary is missing.
        QCOMPARE(readFile(file), withoutLines(fixture(QStringLiteral("continuous-first.txt")), 8, 14));

        m_manager->stopRecord();
        QCOMPARE(readFile(file), fixture(QStringLiteral("continuous-first.txt")));
        QVERIFY(!m_manager->isRecordFileOpen());
        QVERIFY(!m_manager->isRecordTimerActive());
        QCOMPARE(m_manager->lineCount(), 0);

        setLimits(100, 112);
        startWithResults(at(21, 0, 0));
        setClock(at(21, 16, 1));
        deliver(levels(at(21, 16, 1), 101.2, 100.51, 113.4, 112.5, 115.8,
                       {70.2, 77.9, 83.4, 88.8, 93.6, 96.2, 91.7, 84.5, 75.5, 63.9}));
        m_manager->onRecordTimerTimeout();
        // Measured every second: the LCeq overrun lasts 90 s.
        for (QDateTime second = at(21, 16, 2); second < at(21, 17, 32); second = second.addSecs(1)) {
            setClock(second);
            deliver(levels(second, 100.6, 113));
        }
        setClock(at(21, 17, 32));
        deliver(levels(at(21, 17, 32), 101.9, 100.7, 112.8, 112, 116.1,
                       {71, 78.5, 84, 89.2, 94, 96.8, 92.1, 85, 76, 64.3}));
        m_manager->onRecordTimerTimeout();
        // The LAeq overrun goes on for a day, measured to its last second, without another line.
        const QDateTime dayLater = at(21, 17, 32).addSecs(day / 1000);
        for (QDateTime second = at(21, 17, 33); second <= dayLater; second = second.addSecs(1)) {
            setClock(second);
            deliver(levels(second, 100.7, 112));
        }
        QVERIFY(!m_manager->lAeqOverrunTime().isValid());
        QCOMPARE(m_manager->lCeqOverrunTime(), QTime(0, 1, 30));
        m_manager->stopRecord();

        QCOMPARE(readFile(file), fixture(QStringLiteral("continuous-second.txt")));
        QCOMPARE(filesBelow(m_base), QStringList({continuousFile}));
    }

    // An English event file with RecordIntegrationTime 300 and SlowIntegrationTime 600 and no
    // calibration: a record without results (its summary runs from its start to its stop), then one
    // stopped within its first minute (its summary ends with its last results).
    void eventRecordsStoppedInTheirFirstMinute()
    {
        prepare(english(), QStringLiteral("event"));
        setLimits(102.5, 115, 300, 600);
        m_manager->setEventName(QStringLiteral("Fete d'ete"));
        setClock(at(9, 5, 0));
        m_manager->startRecord();
        m_manager->stopRecord();
        startWithResults(at(9, 30, 0));
        m_manager->stopRecord();

        const QString file =
            QStringLiteral("VELMIRA/events/2025/3/7/Fete d'ete/Measurements_20250307_Fete d'ete.txt");
        QCOMPARE(filesBelow(m_base), QStringList({file}));
        QCOMPARE(readFile(path(file)), fixture(QStringLiteral("event-english.txt")));
        QCOMPARE(m_manager->recordDir().absolutePath(),
                 path(QStringLiteral("VELMIRA/events/2025/3/7/Fete d'ete")));
    }

    // A record after another that gets no results of its own (the capture stopped delivering)
    // writes no minute line, rather than the last second of the record before; its summary still
    // tells when it ran. A later record writes from its own first results on.
    void recordHoldsOnlyItsOwnSeconds()
    {
        prepare(french(), QStringLiteral("own-seconds"));
        const QString file = path(continuousFile);
        startWithResults(at(18, 0, 0));
        lineAt(at(18, 53, 14, 177));
        m_manager->stopRecord();
        const QList<QByteArray> earlierLines = minuteLinesOf(file);
        QCOMPARE(earlierLines, QList<QByteArray>{"18:53:14.177;0"});

        setClock(at(19, 0, 0));
        m_manager->startRecord();
        for (int minute = 1; minute <= 28; ++minute) {
            setClock(at(19, minute, 0));
            m_manager->onRecordTimerTimeout();
        }
        QCOMPARE(minuteLinesOf(file), earlierLines);
        QCOMPARE(m_manager->lineCount(), 0);
        QCOMPARE(m_manager->pendingLineCount(), 0);
        setClock(at(19, 28, 30));
        m_manager->stopRecord();
        QList<QByteArray> summary = newestSummary(file);
        QCOMPARE(summary.at(0), QByteArray("Date;07/03/2025"));
        QCOMPARE(summary.at(2), QByteArray("Debut;19:00:00"));
        QCOMPARE(summary.at(3), QByteArray("Fin;19:28:30"));
        QCOMPARE(summary.at(12), QByteArray("NbLignes;0"));

        // Results come only in the second minute of the next record.
        setClock(at(20, 0, 0));
        m_manager->startRecord();
        m_manager->onRecordTimerTimeout();
        setClock(at(20, 1, 30));
        deliver(levels(at(20, 1, 30), 81, 91));
        setClock(at(20, 2, 0));
        m_manager->onRecordTimerTimeout();
        m_manager->onRecordTimerTimeout(); // no new results: the record's own latest again
        m_manager->stopRecord();
        const QList<QByteArray> ownLines{"20:01:30.000;0", "20:01:30.000;0"};
        QCOMPARE(minuteLinesOf(file), earlierLines + ownLines);
        summary = newestSummary(file);
        QCOMPARE(summary.at(2), QByteArray("Debut;20:01:30"));
        QCOMPARE(summary.at(3), QByteArray("Fin;20:01:30"));
        QCOMPARE(summary.at(12), QByteArray("NbLignes;2"));
    }

    void recordPastMidnightStaysInItsDay()
    {
        prepare(french(), QStringLiteral("midnight"));
        startWithResults(at(23, 59, 30));
        const QDateTime afterMidnight(QDate(2025, 3, 8), QTime(0, 0, 30));
        setClock(afterMidnight);
        deliver(levels(afterMidnight, 80, 90));
        m_manager->onRecordTimerTimeout();
        m_manager->onRecordTimerTimeout(); // no new results: the same line again
        m_manager->stopRecord();

        QCOMPARE(filesBelow(m_base), QStringList({continuousFile}));
        const QList<QByteArray> lines = linesOf(readFile(path(continuousFile)));
        // A continuous header has 20 lines (no "Concert" line), the summary 14.
        QCOMPARE(lines.at(7), QByteArray("Date;07/03/2025"));
        QCOMPARE(lines.at(10), QByteArray("Fin;00:00:30"));
        QCOMPARE(lines.at(19), QByteArray("NbLignes;2"));
        QCOMPARE(lines.size(), 20 + 14 + 2 + 1);
        QVERIFY(lines.at(34).startsWith("00:00:30.000;0;"));
        QCOMPARE(lines.at(35), lines.at(34));
    }

    // A record whose minute lines fall due every two seconds, with its first second measured
    // half a second after its start; the capture horizon is p_horizon. Its start on the
    // monotonic clock.
    qint64 startHeldThreadRecord(const QString& p_name, const std::optional<qint64>* p_horizon)
    {
        prepare(french(), p_name);
        DataMusicRecordMgr::setRecordIntervalForTesting(2000);
        m_manager->setCaptureHorizon([p_horizon] { return *p_horizon; });
        setClock(at(20, 0, 0));
        m_manager->startRecord();
        const qint64 startMs = monotonicMs();
        capturedSecond(startMs, 500, 80);
        return startMs;
    }

    // The results of the second captured p_ms after the record's start, whenever they come: a
    // one-minute LAeq of p_level.
    void capturedSecond(qint64 p_startMs, int p_ms, double p_level)
    {
        MusicLevelResults results =
            levels(at(20, 0, 0).addMSecs(p_ms), p_level, 90, 100, 110, 95, QVector<double>(10, 70));
        results.capturedMs = p_startMs + p_ms;
        m_manager->onMusicLevelResultsReady(results);
    }

    // The thread held for five seconds while its input captures: the line timer, held as well,
    // fires once, past two lines.
    void holdThread(qint64 p_startMs, std::optional<qint64>& p_horizon)
    {
        setClock(at(20, 0, 5));
        p_horizon = p_startMs + 5000;
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->awaitedLineCount(), 2, 10000);
        QVERIFY(minuteLinesOf(m_manager->recordFileName()).isEmpty());
    }

    // Once the thread that writes the lines runs again, the seconds captured while it was held come
    // all at once: each line waits for them and is cut at its own due time, with the last second
    // captured before it; a line the timer has not come to yet is cut by them too.
    void linesOfAHeldThreadWaitForTheirResults()
    {
        auto interval = qScopeGuard([] { DataMusicRecordMgr::setRecordIntervalForTesting(0); });
        std::optional<qint64> horizon;
        const qint64 startMs = startHeldThreadRecord(QStringLiteral("held-thread"), &horizon);
        holdThread(startMs, horizon);
        for (int ms = 1500; ms <= 4500; ms += 1000)
            capturedSecond(startMs, ms, 80 + ms / 1000);
        QCOMPARE(m_manager->awaitedLineCount(), 0);
        // The thread runs on; before its timer comes again, seconds past the next line.
        setClock(at(20, 0, 7));
        capturedSecond(startMs, 5500, 85);
        capturedSecond(startMs, 6500, 86);
        const QString file = m_manager->recordFileName();
        QCOMPARE(minuteLinesOf(file),
                 (QList<QByteArray>{"20:00:01.500;0", "20:00:03.500;0", "20:00:05.500;0"}));
        const QList<QByteArray> lines = linesOf(readFile(file));
        QVERIFY(lines.contains("20:00:01.500;0;81,00;90,00;100,00;110,00;95,00;;70,00;70,00;70,00;70,00;"
                               "70,00;70,00;70,00;70,00;70,00;70,00"));
        m_manager->stopRecord();
        QCOMPARE(newestSummary(file).at(12), QByteArray("NbLignes;3"));
    }

    // Lines that waited for sound that then became no results: they repeat the last second
    // measured, no overrun, as every minute without results does, once the input no longer holds
    // such sound (it stopped) or when the record stops.
    void linesWhoseResultsNeverCome_data()
    {
        QTest::addColumn<bool>("recordStopped");
        QTest::newRow("input stopped") << false;
        QTest::newRow("record stopped") << true;
    }

    void linesWhoseResultsNeverCome()
    {
        QFETCH(bool, recordStopped);
        auto interval = qScopeGuard([] { DataMusicRecordMgr::setRecordIntervalForTesting(0); });
        std::optional<qint64> horizon;
        const qint64 startMs = startHeldThreadRecord(QStringLiteral("never-measured"), &horizon);
        holdThread(startMs, horizon);
        const QString file = m_manager->recordFileName();
        if (recordStopped) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Record stopped while sound captured"));
            m_manager->stopRecord();
            QCOMPARE(newestSummary(file).at(12), QByteArray("NbLignes;2"));
        } else {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("minute lines written without results"));
            horizon.reset();
            QTRY_VERIFY_WITH_TIMEOUT(minuteLinesOf(file).size() >= 2, 10000);
            m_manager->stopRecord();
        }
        const QList<QByteArray> lines = minuteLinesOf(file);
        QVERIFY(lines.size() >= 2);
        for (const QByteArray& line : lines)
            QCOMPARE(line, QByteArray("20:00:00.500;0"));
    }

    // Measured every second from p_first to p_last (inclusive) at the given slow levels, the
    // minute lines written at every whole minute of the wall clock.
    void measureEverySecond(const QDateTime& p_first, const QDateTime& p_last, double p_slowLAeq,
                            double p_slowLCeq)
    {
        for (QDateTime second = p_first; second <= p_last; second = second.addSecs(1)) {
            setClock(second);
            deliver(levels(second, p_slowLAeq, p_slowLCeq));
            if (second.time().second() == 0)
                m_manager->onRecordTimerTimeout();
        }
    }

    // The microphone lost during an overrun, the record stopped while it is still lost: the time
    // without results is in no overrun, the lines written meanwhile flag none, and the summary ends
    // with the last measured second.
    void lossIsNoOverrunTime()
    {
        prepare(french(), QStringLiteral("loss"));
        setLimits(94, 115);
        startWithResults(at(20, 0, 0));
        // Over the limit from the first tested second, 20:16:01, to 20:20:30.
        measureEverySecond(at(20, 0, 1), at(20, 20, 30), 99.6, 100);
        QCOMPARE(m_manager->lAeqOverrunCount(), 1);
        QCOMPARE(m_manager->lAeqOverrunTime(), QTime(0, 4, 29));
        // Lost: five minute lines without results, then the stop.
        for (int minute = 21; minute <= 25; ++minute) {
            setClock(at(20, minute, 0));
            m_manager->onRecordTimerTimeout();
        }
        setClock(at(20, 25, 42));
        QCOMPARE(m_manager->lAeqOverrunTime(), QTime(0, 4, 29));
        m_manager->stopRecord();

        const QString file = path(continuousFile);
        const QList<QByteArray> lines = minuteLinesOf(file);
        QCOMPARE(lines.size(), 25);
        QCOMPARE(lines.at(15), QByteArray("20:16:00.000;0"));
        for (const QByteArray& line : lines.mid(16, 4))
            QVERIFY2(line.endsWith(";1"), line.constData());
        QCOMPARE(lines.mid(20), QVector<QByteArray>(5, "20:20:30.000;0").toList());
        const QList<QByteArray> summary = newestSummary(file);
        QCOMPARE(summary.at(2), QByteArray("Debut;20:00:00"));
        QCOMPARE(summary.at(3), QByteArray("Fin;20:20:30"));
        QCOMPARE(summary.at(6), QByteArray("Depassement;Nombre;1"));
        QCOMPARE(summary.at(7), QByteArray(";Duree;00:04:29"));
        QCOMPARE(summary.at(12), QByteArray("NbLignes;25"));
    }

    // A concert started while no result comes (no audio server yet): its summary starts with its
    // first measured second, and the log says how long it waited for it.
    void recordThatWaitsForItsFirstResults()
    {
        prepare(french(), QStringLiteral("waits"));
        setClock(at(3, 6, 14));
        m_manager->startRecord();
        m_manager->onRecordTimerTimeout();
        m_manager->onRecordTimerTimeout();
        setClock(at(3, 8, 40));
        QTest::ignoreMessage(
            QtInfoMsg, "Record measured from 03:08:40 : started 03:06:14, nothing measured for 146 s before");
        deliver(levels(at(3, 8, 40), 80, 90));
        measureEverySecond(at(3, 8, 41), at(3, 10, 5), 80, 90);
        m_manager->stopRecord();
        const QList<QByteArray> summary = newestSummary(path(continuousFile));
        QCOMPARE(summary.at(2), QByteArray("Debut;03:08:40"));
        QCOMPARE(summary.at(3), QByteArray("Fin;03:10:05"));
        QCOMPARE(summary.at(12), QByteArray("NbLignes;2"));
    }

    // The wall clock set back an hour in the middle of an overrun: the lines after it still flag
    // the overrun, the overrun's time is the monotonic clock's, and the summary gives the start on
    // the clock of the end.
    void wallClockSetBackDuringARecord()
    {
        prepare(french(), QStringLiteral("clock-back"));
        setLimits(94, 115);
        startWithResults(at(22, 0, 3));
        measureEverySecond(at(22, 0, 4), at(22, 17, 10), 99.58, 100);
        QCOMPARE(m_manager->lAeqOverrunTime(), QTime(0, 1, 6));
        // 22:17:10 becomes 21:17:11 for the next second.
        stepWallClock(at(21, 17, 10));
        measureEverySecond(at(21, 17, 11), at(21, 48, 30), 99.58, 100);
        QCOMPARE(m_manager->lAeqOverrunCount(), 1);
        QCOMPARE(m_manager->lAeqOverrunTime(), QTime(0, 32, 26));
        m_manager->stopRecord();

        const QString file = path(continuousFile);
        const QList<QByteArray> lines = minuteLinesOf(file);
        QCOMPARE(lines.size(), 17 + 31);
        for (const QByteArray& line : lines.mid(16))
            QVERIFY2(line.endsWith(";1"), line.constData());
        const QList<QByteArray> summary = newestSummary(file);
        QCOMPARE(summary.at(2), QByteArray("Debut;21:00:03"));
        QCOMPARE(summary.at(3), QByteArray("Fin;21:48:30"));
        QCOMPARE(summary.at(7), QByteArray(";Duree;00:32:26"));
    }

    // The wall clock set during a record, and after its last second: the summary gives its start
    // and its end on one clock, the clock of its last second, the start never after the end. The
    // record's first second comes at p_first on the wall clock; after its n-th second the clock
    // jumps by the seconds given; it measures 120 seconds, then is stopped.
    void summaryOnOneClock_data()
    {
        QTest::addColumn<QTime>("first");
        QTest::addColumn<ClockSteps>("steps");
        QTest::addColumn<bool>("stepped"); // said in the log
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        using Steps = ClockSteps;
        QTest::newRow("no step") << QTime(15, 0) << Steps() << false << "15:00:00"
                                 << "15:02:00";
        QTest::newRow("+1 h 27 min after the last second")
            << QTime(15, 0) << Steps{{120, 5220}} << false << "15:00:00"
            << "15:02:00";
        // A concert window's start reached by a step of +1 h, the clock set back, then past the end.
        QTest::newRow("-1 h, then +1 h 27 min after the last second")
            << QTime(16, 0) << Steps{{20, -3600}, {120, 5220}} << true << "15:00:00"
            << "15:02:00";
        QTest::newRow("+2 h before the last second")
            << QTime(15, 0) << Steps{{119, 7200}} << true << "17:00:00"
            << "17:02:00";
    }

    void summaryOnOneClock()
    {
        QFETCH(QTime, first);
        QFETCH(ClockSteps, steps);
        QFETCH(bool, stepped);
        QFETCH(QString, start);
        QFETCH(QString, end);
        prepare(french(), QStringLiteral("one-clock"));
        QDateTime wall = at(first.hour(), first.minute(), first.second());
        startWithResults(wall);
        for (int second = 1; second <= 121; ++second) {
            for (const QPair<int, int>& step : steps) {
                if (step.first == second - 1) {
                    wall = wall.addSecs(step.second);
                    stepWallClock(wall);
                }
            }
            if (second > 120)
                break;
            wall = wall.addSecs(1);
            setClock(wall);
            deliver(levels(wall, 80, 90));
        }
        if (stepped)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^Wall clock set during the record : ")));
        m_manager->stopRecord();
        const QList<QByteArray> summary = newestSummary(path(continuousFile));
        QCOMPARE(summary.at(2), QByteArray("Debut;") + start.toLatin1());
        QCOMPARE(summary.at(3), QByteArray("Fin;") + end.toLatin1());
    }

    void startWhileOpenResetsAndKeepsTheFile()
    {
        prepare(french(), QStringLiteral("restart"));
        startWithResults(at(10, 0, 0));
        m_manager->onRecordTimerTimeout();
        const QByteArray before = readFile(path(continuousFile));

        m_manager->startRecord();
        QVERIFY(m_manager->isRecordFileOpen());
        QVERIFY(!m_manager->isRecordTimerActive());
        QCOMPARE(m_manager->lineCount(), 0);
        QVERIFY(!m_manager->recordStart().isValid());
        QCOMPARE(readFile(path(continuousFile)), before);

        m_manager->stopRecord();
        QVERIFY(linesOf(readFile(path(continuousFile))).contains("NbLignes;0"));
    }

    // At program exit an open record file is closed as it is, without a summary.
    void managerDestroyedDuringARecord()
    {
        prepare(french(), QStringLiteral("exit"));
        startWithResults(at(10, 0, 0));
        m_manager->onRecordTimerTimeout();
        const QByteArray before = readFile(path(continuousFile));
        DataMusicRecordMgr::destroyInstance();
        m_manager = nullptr;
        QCOMPARE(readFile(path(continuousFile)), before);
        QVERIFY(!before.contains("NbLignes"));
        QVERIFY(before.endsWith("\r\n"));
    }

    // The summary goes into a new file that replaces the record file: the old file is never
    // rewritten in place, so an interrupted stop leaves it whole.
    void summaryReplacesTheFileWhole()
    {
#if defined(Q_OS_UNIX)
        prepare(french(), QStringLiteral("replace"));
        startWithResults(at(10, 0, 0));
        m_manager->onRecordTimerTimeout();
        const QString file = path(continuousFile);
        const QString oldFile = file + QStringLiteral(".old");
        QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(oldFile).constData()), 0);
        const QByteArray before = readFile(file);

        m_manager->stopRecord();
        QCOMPARE(readFile(oldFile), before);
        QByteArray expected = before;
        QVERIFY(RecordFormat::insertBelowResults(expected, QByteArray()));
        const QByteArray after = readFile(file);
        QVERIFY(after.size() > before.size());
        QVERIFY(after.contains("NbLignes;1\r\n"));
        QVERIFY(after.endsWith(before.mid(before.indexOf("Correction\r\n"))));
        QCOMPARE(filesBelow(m_base), QStringList({continuousFile, continuousFile + QStringLiteral(".old")}));
#else
        QSKIP("needs hard links");
#endif
    }

    // Another program saves the record while it runs, as editors, spreadsheets, `sed -i` and sync
    // tools do: a new file written beside it and renamed over it (or the file deleted). The record
    // goes on in the file now at the path, with every minute line once, and the user is told once.
    void recordSavedByAnotherProgramWhileRunning_data()
    {
        QTest::addColumn<QString>("how");
        // The other program's copy was read after the record's second line.
        QTest::newRow("renamed over, up to date") << QStringLiteral("rename");
        // Read before the second line, saved after it: its copy lacks that line.
        QTest::newRow("renamed over, read a minute earlier") << QStringLiteral("stale");
        QTest::newRow("sed -i") << QStringLiteral("sed");
        QTest::newRow("deleted") << QStringLiteral("delete");
    }

    void recordSavedByAnotherProgramWhileRunning()
    {
#if defined(Q_OS_UNIX)
        QFETCH(QString, how);
        prepare(french(), QStringLiteral("saved-") + how);
        const QString file = path(continuousFile);
        QSignalSpy told(m_manager, &DataMusicRecordMgr::error);
        const auto saveOver = [&](const QByteArray& p_text) { QVERIFY(saveFile(file, p_text)); };
        const QByteArray note = "Note;micro deplace a la console\r\n";

        startWithResults(at(14, 0, 0));
        lineAt(at(14, 1, 0));
        const QByteArray earlyCopy = readFile(file);
        lineAt(at(14, 2, 0));
        if (how == QLatin1String("rename")) {
            saveOver(readFile(file) + note);
        } else if (how == QLatin1String("stale")) {
            saveOver(earlyCopy + note);
        } else if (how == QLatin1String("sed")) {
            QCOMPARE(QProcess::execute(QStringLiteral("sed"),
                                       {QStringLiteral("-i"), QStringLiteral("s/^Reglages/Reglages/"), file}),
                     0);
        } else {
            QVERIFY(QFile::remove(file));
        }
        lineAt(at(14, 3, 0));
        QCOMPARE(told.count(), 1);
        QVERIFY(told.first().first().toString().contains(QDir::toNativeSeparators(file)));
        if (how == QLatin1String("rename") || how == QLatin1String("stale")) {
            // A second save is carried over as well, and not told again.
            saveOver(readFile(file));
        }
        lineAt(at(14, 4, 0));
        m_manager->stopRecord();

        const QByteArray text = readFile(file);
        const QList<QByteArray> lines = linesOf(text);
        QCOMPARE(minuteLinesOf(file),
                 QList<QByteArray>({"14:01:00.000;0", "14:02:00.000;0", "14:03:00.000;0", "14:04:00.000;0"}));
        QCOMPARE(summaryCount(lines), 1);
        QCOMPARE(newestSummary(file).at(12), QByteArray("NbLignes;4"));
        QCOMPARE(lines.count("Reglages"), 1);
        if (how == QLatin1String("rename") || how == QLatin1String("stale"))
            QVERIFY(text.contains(note));
        QCOMPARE(told.count(), 1);
        QCOMPARE(filesBelow(m_base), QStringList({continuousFile}));
#else
        QSKIP("needs rename(2) over an open file");
#endif
    }

    // A spreadsheet that saves the record as CSV pads every line to its widest with empty fields,
    // the "Resultats" heading too; a file whose heading is gone gets its summary at the end.
    void summaryOfAFileSavedByASpreadsheet_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("belowResults");
        QTest::newRow("semicolons") << QStringLiteral("pad;") << true;
        QTest::newRow("quoted, commas") << QStringLiteral("quote,") << true;
        QTest::newRow("heading gone") << QStringLiteral("remove") << false;
    }

    void summaryOfAFileSavedByASpreadsheet()
    {
        QFETCH(QString, how);
        QFETCH(bool, belowResults);
        prepare(french(), QStringLiteral("spreadsheet-") + how.left(4));
        const QString file = path(continuousFile);
        startWithResults(at(9, 0, 0));
        lineAt(at(9, 1, 0));
        m_manager->stopRecord();

        // The spreadsheet's save, between two records of the day.
        QList<QByteArray> lines = linesOf(readFile(file));
        QList<QByteArray> saved;
        for (QByteArray line : lines) {
            if (line == "Resultats" && how == QLatin1String("remove"))
                continue;
            if (how == QLatin1String("quote,") && line == "Resultats")
                line = "\"Resultats\",,,,";
            else if (how == QLatin1String("pad;"))
                line += QByteArray(qMax(0, 17 - line.count(';')), ';');
            saved.append(line);
        }
        const QByteArray savedText = saved.join("\r\n");
        QVERIFY(saveFile(file, savedText));

        startWithResults(at(21, 0, 0));
        lineAt(at(21, 1, 0));
        lineAt(at(21, 2, 0));
        m_manager->stopRecord();

        const QList<QByteArray> after = linesOf(readFile(file));
        QCOMPARE(summaryCount(after), 2);
        QVERIFY(after.contains("NbLignes;2"));
        const int heading =
            int(std::find_if(after.begin(), after.end(),
                             [](const QByteArray& p_line) { return RecordFormat::isResultsLine(p_line); }) -
                after.begin());
        if (belowResults) {
            QCOMPARE(after.at(heading + 1), QByteArray("Date;07/03/2025"));
            QCOMPARE(after.at(heading + 3), QByteArray("Debut;21:00:00"));
            QCOMPARE(after.at(heading + 13), QByteArray("NbLignes;2"));
        } else {
            QCOMPARE(heading, after.size());
            QVERIFY(readFile(file).startsWith(savedText));
            QVERIFY(after.at(after.size() - 16).startsWith("21:02:00.000;"));
            QCOMPARE(after.at(after.size() - 15), QByteArray("Date;07/03/2025"));
            QCOMPARE(after.at(after.size() - 3), QByteArray("NbLignes;2"));
        }
    }

    void eventNamedResultatsGetsNoSummary()
    {
        prepare(french(), QStringLiteral("resultats"));
        m_manager->setEventName(QStringLiteral("Resultats"));
        startWithResults(at(10, 0, 0));
        m_manager->stopRecord();
        const QList<QByteArray> lines = linesOf(readFile(
            path(QStringLiteral("VELMIRA/events/2025/3/7/Resultats/Measurements_20250307_Resultats.txt"))));
        QCOMPARE(lines.at(4), QByteArray("Concert;Resultats"));
        QCOMPARE(lines.at(7), QByteArray("Resultats"));
        QCOMPARE(lines.at(8), QByteArray("Date;07/03/2025"));
        QCOMPARE(lines.count("NbLignes;0"), 1);
        QCOMPARE(lines.at(22), QByteArray("Correction"));
    }

    void eventNamesStayInTheRecordsTree_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::newRow("allowed characters")
            << QStringLiteral("Fête d'été_2-1") << QStringLiteral("Fête d'été_2-1");
        QTest::newRow("parent folders") << QStringLiteral("../../outside") << QStringLiteral(".._.._outside");
        QTest::newRow("absolute") << QStringLiteral("/tmp/x") << QStringLiteral("_tmp_x");
        QTest::newRow("backslashes") << QStringLiteral("..\\..\\x") << QStringLiteral(".._.._x");
        QTest::newRow("parent") << QStringLiteral("..") << QStringLiteral("__");
        QTest::newRow("current") << QStringLiteral(".") << QStringLiteral("_");
        QTest::newRow("dots and spaces") << QStringLiteral(" .. ") << QStringLiteral(" __ ");
        QTest::newRow("control characters") << QStringLiteral("Bal\r\ndu\t soir\x01") + QChar(0) + QChar(0x85)
                                            << QStringLiteral("Baldu soir");
        QTest::newRow("only control characters") << QStringLiteral("\n") << QString();
    }

    void eventNamesStayInTheRecordsTree()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        prepare(french(), QStringLiteral("names"));
        m_manager->setEventName(name);
        QCOMPARE(m_manager->eventName(), stored);
        startWithResults(at(10, 0, 0));
        m_manager->stopRecord();

        if (stored.isEmpty()) {
            // Nothing left of the name: a continuous record.
            QCOMPARE(filesBelow(m_base), QStringList({continuousFile}));
            return;
        }
        const QString file =
            QStringLiteral("VELMIRA/events/2025/3/7/%1/Measurements_20250307_%1.txt").arg(stored);
        QCOMPARE(filesBelow(m_base), QStringList({file}));
        const QList<QByteArray> lines = linesOf(readFile(path(file)));
        QCOMPARE(lines.at(4), QByteArray("Concert;") + stored.toUtf8());
        QCOMPARE(lines.at(5), QByteArray("TempsIntegration(min);15"));
    }

    // ---- failures ----------------------------------------------------------------------------------

    void recordsFolderCannotBeCreated()
    {
        prepare(french(), QStringLiteral("no-folder"));
        // A record that works first, so that the file object already has a name.
        startWithResults(at(9, 0, 0));
        m_manager->stopRecord();
        const QString earlierFile = m_manager->recordFileName();
        const QByteArray earlierText = readFile(earlierFile);
        const QString earlierDir = m_manager->recordDir().absolutePath();

        QFile blocker(path(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m_manager->setBaseDir(QDir(blocker.fileName()));
        QSignalSpy errors(m_manager, &DataMusicRecordMgr::error);
        startWithResults(at(10, 0, 0));
        QVERIFY(!m_manager->isRecordFileOpen());
        QVERIFY(m_manager->isRecordTimerActive());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(
            errors.at(0).at(0).toString(),
            QStringLiteral("The record is not being saved: the folder \"%1\" cannot be created. "
                           "Trying again every minute.")
                .arg(QDir::toNativeSeparators(blocker.fileName() + QStringLiteral("/") + continuousFolder)));
        setClock(at(10, 20, 0));
        deliver(levels(at(10, 20, 0), 120, 130));
        m_manager->onRecordTimerTimeout();
        QCOMPARE(errors.count(), 1); // once for the whole failure
        QCOMPARE(m_manager->lastLineTime(), at(10, 20, 0));
        QCOMPARE(m_manager->lineCount(), 0);
        QCOMPARE(m_manager->lAeqOverrunCount(), 1); // the counters still run
        QCOMPARE(m_manager->recordDir().absolutePath(), earlierDir);
        m_manager->stopRecord();

        QCOMPARE(m_manager->lAeqOverrunCount(), 0);
        QVERIFY(!m_manager->isRecordTimerActive());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(readFile(earlierFile), earlierText);
        QCOMPARE(filesBelow(m_base), QStringList({QStringLiteral("VELMIRA/continuous/2025/3/7/20250307.txt"),
                                                  QStringLiteral("blocker")}));
    }

    void recordFileCannotBeOpened()
    {
        prepare(french(), QStringLiteral("no-file"));
        QVERIFY(QDir().mkpath(path(continuousFile))); // a folder where the file should be
        QSignalSpy errors(m_manager, &DataMusicRecordMgr::error);
        startWithResults(at(10, 0, 0));
        QVERIFY(!m_manager->isRecordFileOpen());
        QVERIFY(m_manager->isRecordTimerActive());
        QCOMPARE(errors.count(), 1);
        QVERIFY(errors.at(0).at(0).toString().startsWith(
            QStringLiteral("The record is not being saved: the file \"%1\" cannot be opened (")
                .arg(QDir::toNativeSeparators(path(continuousFile)))));
        m_manager->onRecordTimerTimeout();
        QCOMPARE(errors.count(), 1);
        QCOMPARE(m_manager->lastLineTime(), at(10, 0, 0));
        QCOMPARE(m_manager->lineCount(), 0);
        m_manager->stopRecord();
        QVERIFY(!m_manager->recordStart().isValid());
        QVERIFY(QFileInfo(path(continuousFile)).isDir());
        QCOMPARE(filesBelow(m_base), QStringList());
    }

    // The record file moved away while it runs and a folder made at its path: the record goes on
    // at its path, where nothing can be written; its lines and summary wait, and go into a new
    // file there once the folder is gone, the line already in the moved file included.
    void recordFileCannotBeReopenedAtTheStop()
    {
        prepare(french(), QStringLiteral("no-reopen"));
        startWithResults(at(10, 0, 0));
        m_manager->onRecordTimerTimeout();
        const QString file = path(continuousFile);
        const QString moved = file + QStringLiteral(".moved");
        QVERIFY(QFile::rename(file, moved)); // the open file follows; its path becomes a folder
        QVERIFY(QDir().mkpath(file));
        QSignalSpy errors(m_manager, &DataMusicRecordMgr::error);
        deliver(levels(at(10, 1, 0), 80, 90));
        m_manager->onRecordTimerTimeout();
        QCOMPARE(errors.count(), 1);
        QVERIFY(errors.at(0).at(0).toString().startsWith(
            QStringLiteral("The record is not being saved: the file \"%1\" cannot be opened (")
                .arg(QDir::toNativeSeparators(file))));
        QCOMPARE(m_manager->pendingLineCount(), 1);

        // Tried again every 20 ms from the stop on.
        DataMusicRecordMgr::setRecordIntervalForTesting(20);
        m_manager->stopRecord();
        QCOMPARE(errors.count(), 1);
        QVERIFY(!m_manager->isRecordFileOpen());
        QCOMPARE(m_manager->lineCount(), 0);
        QVERIFY(!m_manager->recordStart().isValid());
        QVERIFY(QFileInfo(file).isDir());
        QCOMPARE(m_manager->unfinishedRecordCount(), 1);
        const QList<QByteArray> lines = linesOf(readFile(moved));
        QCOMPARE(lines.size(), 20 + 1 + 1);
        QCOMPARE(lines.at(6), QByteArray("Resultats"));
        QCOMPARE(lines.at(7), QByteArray("Correction"));
        QVERIFY(lines.at(20).startsWith("10:00:00.000;0;"));

        QVERIFY(QDir(file).removeRecursively());
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->unfinishedRecordCount(), 0, 30000);
        DataMusicRecordMgr::setRecordIntervalForTesting(0);
        QCOMPARE(minuteLinesOf(file), QList<QByteArray>({"10:00:00.000;0", "10:01:00.000;0"}));
        QCOMPARE(newestSummary(file).at(12), QByteArray("NbLignes;2"));
        QCOMPARE(linesOf(readFile(file)).count("Reglages"), 1);
    }

    // The lines of a record whose folder cannot be made wait; once it can, the header and every
    // waiting line are written, in order.
    void linesWaitForTheFolder()
    {
        prepare(french(), QStringLiteral("late-folder"));
        QSignalSpy errors(m_manager, &DataMusicRecordMgr::error);
        const QString blocker = path(QStringLiteral("VELMIRA")); // a file where a folder should be
        QVERIFY(QFile(blocker).open(QIODevice::WriteOnly));
        startWithResults(at(10, 0, 0));
        lineAt(at(10, 1, 0));
        lineAt(at(10, 2, 0));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(m_manager->lineCount(), 0);
        QCOMPARE(m_manager->pendingLineCount(), 2);

        QVERIFY(QFile::remove(blocker));
        lineAt(at(10, 3, 0));
        QCOMPARE(m_manager->lineCount(), 3);
        QCOMPARE(m_manager->pendingLineCount(), 0);
        QCOMPARE(m_manager->recordDir().absolutePath(), path(continuousFolder));
        const QString file = path(continuousFile);
        QVERIFY(readFile(file).startsWith("Reglages\r\n"));
        QCOMPARE(minuteLinesOf(file),
                 (QList<QByteArray>{"10:01:00.000;0", "10:02:00.000;0", "10:03:00.000;0"}));
        m_manager->stopRecord();
        QVERIFY(linesOf(readFile(file)).contains("NbLignes;3"));
        QCOMPARE(errors.count(), 1);
    }

    // A folder that refuses new files: said once; the lines follow as soon as it accepts them.
    void recordsFolderNotWritable()
    {
#if defined(Q_OS_LINUX)
        prepare(french(), QStringLiteral("closed-folder"));
        const QString folder = path(continuousFolder);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, readOnlyFolder));
        QSignalSpy errors(m_manager, &DataMusicRecordMgr::error);
        {
            PermissionsEnforced enforced;
            QVERIFY(enforced.isActive());
            startWithResults(at(10, 0, 0));
            lineAt(at(10, 1, 0));
        }
        QCOMPARE(errors.count(), 1);
        QVERIFY(errors.at(0).at(0).toString().startsWith(
            QStringLiteral("The record is not being saved: the file \"%1\" cannot be opened (")
                .arg(QDir::toNativeSeparators(path(continuousFile)))));
        QVERIFY(!m_manager->isRecordFileOpen());
        QCOMPARE(filesBelow(m_base), QStringList());

        QVERIFY(QFile::setPermissions(folder, writableFolder));
        lineAt(at(10, 2, 0));
        QVERIFY(m_manager->isRecordFileOpen());
        QCOMPARE(m_manager->lineCount(), 2);
        QVERIFY(readFile(path(continuousFile)).startsWith("Reglages\r\n"));
        QCOMPARE(minuteLinesOf(path(continuousFile)),
                 (QList<QByteArray>{"10:01:00.000;0", "10:02:00.000;0"}));
        m_manager->stopRecord();
        QCOMPARE(errors.count(), 1);
#else
        QSKIP("needs Linux capabilities to enforce permissions for root");
#endif
    }

    // A full disk when the header is written: the file is left empty and the failure said once;
    // with room again the header comes first, then the waiting lines.
    void diskFullAtTheStart()
    {
#if defined(Q_OS_UNIX)
        prepare(french(), QStringLiteral("full-at-start"));
        QSignalSpy errors(m_manager, &DataMusicRecordMgr::error);
        const QString file = path(continuousFile);
        {
            FileSizeLimit full(0);
            QVERIFY(full.isActive());
            startWithResults(at(10, 0, 0));
            lineAt(at(10, 1, 0));
        }
        QCOMPARE(errors.count(), 1);
        QVERIFY(errors.at(0).at(0).toString().startsWith(
            QStringLiteral("The record is not being saved: writing to the file \"%1\" failed (")
                .arg(QDir::toNativeSeparators(file))));
        QVERIFY(errors.at(0).at(0).toString().endsWith(
            QStringLiteral("). The disk may be full. Trying again every minute.")));
        QCOMPARE(readFile(file), QByteArray());
        QCOMPARE(m_manager->lineCount(), 0);

        lineAt(at(10, 2, 0));
        QCOMPARE(m_manager->lineCount(), 2);
        const QList<QByteArray> lines = linesOf(readFile(file));
        QCOMPARE(lines.first(), QByteArray("Reglages"));
        QCOMPARE(lines.size(), 20 + 2 + 1);
        QCOMPARE(minuteLinesOf(file), (QList<QByteArray>{"10:01:00.000;0", "10:02:00.000;0"}));
        QCOMPARE(errors.count(), 1);
#else
        QSKIP("needs a file-size limit");
#endif
    }

    // A full disk at a minute line: no half line stays in the file, the failure is said once, and
    // the line is written with the next one when there is room again. A later failure is said
    // again.
    void diskFullAtAMinuteLine()
    {
#if defined(Q_OS_UNIX)
        prepare(french(), QStringLiteral("full-at-line"));
        QSignalSpy errors(m_manager, &DataMusicRecordMgr::error);
        startWithResults(at(10, 0, 0));
        lineAt(at(10, 1, 0));
        const QString file = path(continuousFile);
        const QByteArray before = readFile(file);
        {
            FileSizeLimit full(before.size() + 10); // the next line would stop after 10 bytes
            QVERIFY(full.isActive());
            lineAt(at(10, 2, 0));
            lineAt(at(10, 3, 0));
        }
        QCOMPARE(errors.count(), 1);
        QCOMPARE(readFile(file), before);
        QCOMPARE(m_manager->lineCount(), 1);
        QCOMPARE(m_manager->pendingLineCount(), 2);

        lineAt(at(10, 4, 0));
        QCOMPARE(m_manager->lineCount(), 4);
        QCOMPARE(m_manager->pendingLineCount(), 0);
        QCOMPARE(minuteLinesOf(file),
                 (QList<QByteArray>{"10:01:00.000;0", "10:02:00.000;0", "10:03:00.000;0", "10:04:00.000;0"}));

        {
            FileSizeLimit full(readFile(file).size());
            QVERIFY(full.isActive());
            lineAt(at(10, 5, 0));
        }
        QCOMPARE(errors.count(), 2);
        // The stop writes the waiting line before the summary.
        m_manager->stopRecord();
        QCOMPARE(minuteLinesOf(file).size(), 5);
        QVERIFY(linesOf(readFile(file)).contains("NbLignes;5"));
        QCOMPARE(errors.count(), 2);
#else
        QSKIP("needs a file-size limit");
#endif
    }

    // A full disk at the stop leaves the record file exactly as it was (no empty or cut file),
    // removes the new file and says that the summary is missing.
    void summaryOnAFullDisk_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("room"); // bytes a file may hold; -1: as many as the record file has
        QTest::newRow("no room") << 1 << 0;
        QTest::newRow("room for one block") << 100 << 4096;
        QTest::newRow("room for the old file") << 1 << -1;
    }

    void summaryOnAFullDisk()
    {
#if defined(Q_OS_UNIX)
        QFETCH(int, lines);
        QFETCH(int, room);
        prepare(french(), QStringLiteral("full-at-stop"));
        QSignalSpy errors(m_manager, &DataMusicRecordMgr::error);
        startWithResults(at(10, 0, 0));
        for (int i = 0; i < lines; ++i)
            m_manager->onRecordTimerTimeout();
        const QString file = path(continuousFile);
        const QByteArray before = readFile(file);
        QVERIFY(before.size() > room);
        {
            FileSizeLimit full(room < 0 ? before.size() : room);
            QVERIFY(full.isActive());
            m_manager->stopRecord();
        }
        QCOMPARE(readFile(file), before);
        QCOMPARE(filesBelow(m_base), QStringList({continuousFile}));
        QVERIFY(!m_manager->isRecordFileOpen());
        QCOMPARE(errors.count(), 1);
        QVERIFY(errors.at(0).at(0).toString().startsWith(
            QStringLiteral("The summary of the record could not be written into the file \"%1\" (")
                .arg(QDir::toNativeSeparators(file))));
        QVERIFY(errors.at(0).at(0).toString().endsWith(
            QStringLiteral("). The file was left as it was; trying again every minute.")));
#else
        QSKIP("needs a file-size limit");
#endif
    }

    // A folder that refuses new files (no temporary file can be made beside the record file)
    // while the record file itself can be written: the summary goes in all the same.
    void summaryWhenTheFolderRefusesNewFiles()
    {
#if defined(Q_OS_LINUX)
        prepare(french(), QStringLiteral("closed-at-stop"));
        QSignalSpy errors(m_manager, &DataMusicRecordMgr::error);
        startWithResults(at(10, 0, 0));
        m_manager->onRecordTimerTimeout();
        const QString file = path(continuousFile);
        const QByteArray before = readFile(file);
        QVERIFY(QFile::setPermissions(path(continuousFolder), readOnlyFolder));
        {
            PermissionsEnforced enforced;
            QVERIFY(enforced.isActive());
            m_manager->stopRecord();
        }
        QVERIFY(QFile::setPermissions(path(continuousFolder), writableFolder));
        QCOMPARE(errors.count(), 0);
        const QByteArray after = readFile(file);
        const int below = before.indexOf("Resultats\r\n") + 11;
        QCOMPARE(after.left(below), before.left(below));
        QVERIFY(after.mid(below).startsWith("Date;07/03/2025\r\n"));
        QVERIFY(after.contains("NbLignes;1\r\n\r\nCorrection\r\n"));
        QVERIFY(after.endsWith(before.mid(below)));
        QCOMPARE(filesBelow(m_base), QStringList({continuousFile}));
#else
        QSKIP("needs Linux capabilities to enforce permissions for root");
#endif
    }

    // Both at once: the room for the summary is made before any byte of the file is rewritten, so
    // the full disk is found while the file is still whole.
    void summaryWhenTheFolderRefusesNewFilesOnAFullDisk()
    {
#if defined(Q_OS_LINUX)
        prepare(french(), QStringLiteral("closed-and-full"));
        QSignalSpy errors(m_manager, &DataMusicRecordMgr::error);
        startWithResults(at(10, 0, 0));
        m_manager->onRecordTimerTimeout();
        const QString file = path(continuousFile);
        const QByteArray before = readFile(file);
        QVERIFY(QFile::setPermissions(path(continuousFolder), readOnlyFolder));
        {
            PermissionsEnforced enforced;
            QVERIFY(enforced.isActive());
            FileSizeLimit full(before.size() + 10);
            QVERIFY(full.isActive());
            m_manager->stopRecord();
        }
        QVERIFY(QFile::setPermissions(path(continuousFolder), writableFolder));
        QCOMPARE(readFile(file), before);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(filesBelow(m_base), QStringList({continuousFile}));
#else
        QSKIP("needs Linux capabilities to enforce permissions for root");
#endif
    }

    // ---- a disk that fills and is freed again ----------------------------------------------------

    // Mounts a small disk below the test's base folder and records below it. Returns false when
    // this process may not mount one.
    bool recordOnSmallDisk(std::unique_ptr<SmallDisk>& p_disk)
    {
#if defined(Q_OS_LINUX)
        p_disk = std::make_unique<SmallDisk>(m_base + QStringLiteral("/disk"), 64 * 1024);
        if (!p_disk->isActive())
            return false;
        m_base = p_disk->folder() + QStringLiteral("/desktop");
        m_manager->setBaseDir(QDir(m_base));
        return true;
#else
        Q_UNUSED(p_disk)
        return false;
#endif
    }

    // The time of the p_minute-th minute line of the records that meet a full disk.
    static QDateTime minuteOfFullDisk(int p_minute)
    {
        return at(21, 0, 0).addSecs(60 * p_minute);
    }

    // Minute lines, one a minute from the p_minute-th on, until one finds the disk full; returns
    // the number of the next one.
    int linesUntilTheDiskIsFull(QSignalSpy& p_errors, int p_minute)
    {
        while (p_errors.isEmpty() && p_minute < 2000)
            lineAt(minuteOfFullDisk(p_minute++));
        return p_minute;
    }

    // The reason in the French message is French for the common failures, on a real full disk and
    // a folder that refuses the file; the log keeps the system's words. It read "(No space left on
    // device)" in the middle of a French sentence.
    void reasonInTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged");
        QTest::newRow("full disk")
            << QStringLiteral("full")
            << QStringLiteral("l'écriture dans le fichier « %1 » a échoué (le disque est plein).")
            << QStringLiteral("Record file cannot be written : %1 (No space left on device)");
        QTest::newRow("no right to the folder")
            << QStringLiteral("closed")
            << QStringLiteral("le fichier « %1 » ne peut pas être ouvert (accès refusé).")
            << QStringLiteral("Record file cannot be opened : %1 (Permission denied)");
    }

    void reasonInTheUsersLanguage()
    {
#if defined(Q_OS_LINUX)
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(QString, logged);
        QTranslator catalogue;
        QVERIFY(catalogue.load(QStringLiteral(":/translations/velmira_fr.qm")));
        QCoreApplication::installTranslator(&catalogue);
        auto uninstall = qScopeGuard([&] { QCoreApplication::removeTranslator(&catalogue); });
        prepare(french(), QStringLiteral("reason-") + fault);
        std::unique_ptr<SmallDisk> disk;
        QSignalSpy errors(m_manager, &DataMusicRecordMgr::error);
        if (fault == QLatin1String("full")) {
            if (!recordOnSmallDisk(disk))
                VELMIRA_SKIP_UNLESS_CI(
                    qPrintable(QStringLiteral("needs a small disk: ") + (disk ? disk->whyNot() : QString())));
            startWithResults(at(21, 0, 0));
            lineAt(at(21, 1, 0));
            QVERIFY(disk->fill());
            QTest::ignoreMessage(QtWarningMsg, qPrintable(logged.arg(path(continuousFile))));
            linesUntilTheDiskIsFull(errors, 2);
        } else {
            const QString folder = path(continuousFolder);
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, readOnlyFolder));
            QTest::ignoreMessage(QtWarningMsg, qPrintable(logged.arg(path(continuousFile))));
            {
                PermissionsEnforced enforced;
                QVERIFY(enforced.isActive());
                startWithResults(at(10, 0, 0));
                lineAt(at(10, 1, 0));
            }
            QVERIFY(QFile::setPermissions(folder, writableFolder));
        }
        QCOMPARE(errors.count(), 1);
        const QString shown = errors.at(0).at(0).toString();
        QVERIFY2(shown.contains(message.arg(QDir::toNativeSeparators(path(continuousFile)))),
                 qPrintable(shown));
        m_manager->stopRecord();
#else
        VELMIRA_SKIP_UNLESS_CI("needs a small disk and Linux capabilities");
#endif
    }

    // A disk that fills during a record and is freed only after its stop: the failure is said
    // once, the lines and the summary wait, and the manager's own timer writes them, once, as soon
    // as there is room. Then the user is told that it works again.
    void recordStoppedOnAFullDiskIsFinishedWhenThereIsRoom()
    {
        prepare(french(), QStringLiteral("finished-later"));
        std::unique_ptr<SmallDisk> disk;
        if (!recordOnSmallDisk(disk))
            VELMIRA_SKIP_UNLESS_CI(
                qPrintable(QStringLiteral("needs a small disk: ") + (disk ? disk->whyNot() : QString())));
        QSignalSpy errors(m_manager, &DataMusicRecordMgr::error);
        QSignalSpy resumed(m_manager, &DataMusicRecordMgr::writingResumed);
        const QString file = path(continuousFile);
        startWithResults(at(21, 0, 0));
        lineAt(at(21, 1, 0));
        QCOMPARE(minuteLinesOf(file).size(), 1);

        QVERIFY(disk->fill());
        // The lines go on into what the file's last block has left, then find the disk full.
        int minute = linesUntilTheDiskIsFull(errors, 2);
        QCOMPARE(errors.count(), 1);
        QVERIFY2(
            errors.at(0).at(0).toString().startsWith(
                QStringLiteral("The record is not being saved: writing to the file \"%1\" failed (the disk "
                               "is full).")
                    .arg(QDir::toNativeSeparators(file))),
            qPrintable(errors.at(0).at(0).toString()));
        lineAt(minuteOfFullDisk(minute++));
        const int lines = minute - 1;
        QCOMPARE(m_manager->pendingLineCount(), 2);
        const QByteArray before = readFile(file);

        // Tried again every 20 ms from the stop on.
        DataMusicRecordMgr::setRecordIntervalForTesting(20);
        setClock(minuteOfFullDisk(minute));
        m_manager->stopRecord();
        QCOMPARE(readFile(file), before);
        QCOMPARE(m_manager->unfinishedRecordCount(), 1);
        QVERIFY(m_manager->isRetryTimerActive());
        QCOMPARE(errors.count(), 1);

        QVERIFY(disk->makeRoom());
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->unfinishedRecordCount(), 0, 30000);
        QVERIFY(!m_manager->isRetryTimerActive());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(resumed.count(), 1);
        QCOMPARE(resumed.at(0).at(0).toString(),
                 QStringLiteral("Records are being saved again: everything kept while writing failed is now "
                                "in the files."));
        QList<QByteArray> expected;
        for (int i = 1; i <= lines; ++i)
            expected.append(minuteOfFullDisk(i).toString(QStringLiteral("hh:mm:ss.zzz")).toLatin1() + ";0");
        QCOMPARE(minuteLinesOf(file), expected);
        const QByteArray text = readFile(file);
        QCOMPARE(text.count("NbLignes;"), 1);
        const QList<QByteArray> summary = newestSummary(file);
        QCOMPARE(summary.at(2), QByteArray("Debut;21:00:00"));
        QCOMPARE(summary.at(3), QByteArray("Fin;") + expected.last().left(8));
        QCOMPARE(summary.at(12), QByteArray("NbLignes;") + QByteArray::number(lines));
        QVERIFY(text.contains("NbLignes;" + QByteArray::number(lines) + "\r\n\r\nCorrection\r\n"));
        QCOMPARE(filesBelow(m_base), QStringList({continuousFile}));
        DataMusicRecordMgr::setRecordIntervalForTesting(0);
    }

    // The program ends before the next try: the space that came back meanwhile still gets the
    // record's summary.
    void recordStoppedOnAFullDiskIsFinishedAtExit()
    {
        prepare(french(), QStringLiteral("finished-at-exit"));
        std::unique_ptr<SmallDisk> disk;
        if (!recordOnSmallDisk(disk))
            VELMIRA_SKIP_UNLESS_CI(
                qPrintable(QStringLiteral("needs a small disk: ") + (disk ? disk->whyNot() : QString())));
        QSignalSpy errors(m_manager, &DataMusicRecordMgr::error);
        startWithResults(at(21, 0, 0));
        lineAt(at(21, 1, 0));
        QVERIFY(disk->fill());
        const int lines = linesUntilTheDiskIsFull(errors, 2) - 1;
        m_manager->stopRecord();
        QCOMPARE(m_manager->unfinishedRecordCount(), 1);
        const QString file = path(continuousFile);
        QVERIFY(!readFile(file).contains("NbLignes"));

        QVERIFY(disk->makeRoom());
        DataMusicRecordMgr::destroyInstance();
        m_manager = nullptr;
        QCOMPARE(minuteLinesOf(file).size(), lines);
        QCOMPARE(newestSummary(file).at(12), QByteArray("NbLignes;") + QByteArray::number(lines));
    }

    void laterRecordWhileAnEarlierWaits_data()
    {
        QTest::addColumn<QString>("event"); // of the later record; none: the same continuous file
        QTest::newRow("into the same file") << QString();
        QTest::newRow("into a file of its own") << QStringLiteral("Gala");
    }

    // The earlier record, stopped on the full disk, is finished at the later record's first minute
    // line with room, before that line: in a shared file its lines come first and its summary
    // below the later one's; a file of its own never gets the earlier record's summary.
    void laterRecordWhileAnEarlierWaits()
    {
        QFETCH(QString, event);
        prepare(french(), QStringLiteral("later-record"));
        std::unique_ptr<SmallDisk> disk;
        if (!recordOnSmallDisk(disk))
            VELMIRA_SKIP_UNLESS_CI(
                qPrintable(QStringLiteral("needs a small disk: ") + (disk ? disk->whyNot() : QString())));
        QSignalSpy errors(m_manager, &DataMusicRecordMgr::error);
        QSignalSpy resumed(m_manager, &DataMusicRecordMgr::writingResumed);
        const QString earlierFile = path(continuousFile);
        startWithResults(at(21, 0, 0));
        lineAt(at(21, 1, 0));
        QVERIFY(disk->fill());
        const int earlierLines = linesUntilTheDiskIsFull(errors, 2) - 1;
        setClock(minuteOfFullDisk(earlierLines + 1));
        m_manager->stopRecord();
        QCOMPARE(m_manager->unfinishedRecordCount(), 1);

        m_manager->setEventName(event);
        startWithResults(at(23, 0, 0));
        lineAt(at(23, 1, 0));
        QCOMPARE(m_manager->unfinishedRecordCount(), 1);
        QCOMPARE(m_manager->lineCount(), 0);
        QVERIFY(disk->makeRoom());
        lineAt(at(23, 2, 0));
        QCOMPARE(m_manager->unfinishedRecordCount(), 0);
        QCOMPARE(m_manager->lineCount(), 2);
        QCOMPARE(resumed.count(), 1);
        QCOMPARE(errors.count(), 1);
        m_manager->stopRecord();

        QList<QByteArray> earlierStamps;
        for (int i = 1; i <= earlierLines; ++i)
            earlierStamps.append(minuteOfFullDisk(i).toString(QStringLiteral("hh:mm:ss.zzz")).toLatin1() +
                                 ";0");
        const QList<QByteArray> laterStamps{"23:01:00.000;0", "23:02:00.000;0"};
        const QString laterFile =
            event.isEmpty()
                ? earlierFile
                : path(QStringLiteral("VELMIRA/events/2025/3/7/Gala/Measurements_20250307_Gala.txt"));
        QList<QByteArray> earlier = linesOf(readFile(earlierFile));
        QList<QByteArray> later = linesOf(readFile(laterFile));
        if (event.isEmpty()) {
            QCOMPARE(minuteLinesOf(earlierFile), earlierStamps + laterStamps);
            // Newest summary first.
            const int results = earlier.indexOf("Resultats");
            QCOMPARE(earlier.at(results + 3), QByteArray("Debut;23:00:00"));
            QCOMPARE(earlier.at(results + 14 + 3), QByteArray("Debut;21:00:00"));
            QCOMPARE(earlier.at(results + 14 + 14 + 1), QByteArray("Correction"));
        } else {
            QCOMPARE(minuteLinesOf(earlierFile), earlierStamps);
            QCOMPARE(minuteLinesOf(laterFile), laterStamps);
            QCOMPARE(earlier.count("Debut;21:00:00"), 1);
            QCOMPARE(later.count("Debut;23:00:00"), 1);
            QCOMPARE(summaryCount(later), 1);
        }
        QCOMPARE(summaryCount(earlier), event.isEmpty() ? 2 : 1);
    }

    // A process killed during a record keeps every minute line that it had written.
    void processKilledDuringARecord()
    {
#if defined(Q_OS_UNIX)
        const QString base = newFolder(QStringLiteral("killed"));
        QProcess child;
        child.start(QStringLiteral(RECORD_CHILD), {base});
        QVERIFY(child.waitForStarted(30000));
        QMap<int, QByteArray> reported;
        const QRegularExpression report(QStringLiteral("^line (\\d+) (\\S+)$"));
        while (reported.size() < 5 && child.waitForReadyRead(30000)) {
            while (child.canReadLine()) {
                const QRegularExpressionMatch match =
                    report.match(QString::fromLatin1(child.readLine().trimmed()));
                QVERIFY(match.hasMatch());
                reported.insert(match.captured(1).toInt(), match.captured(2).toLatin1());
            }
        }
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY(reported.size() >= 5);

        const QByteArray text = readFile(base + QLatin1Char('/') + continuousFile);
        QVERIFY(text.startsWith("Reglages\r\n"));
        QVERIFY(text.endsWith("\r\n"));
        QVERIFY(!text.contains("NbLignes"));
        const QList<QByteArray> lines = linesOf(text);
        // 20 header lines, the column titles last; then the minute lines.
        QVERIFY(lines.at(19).startsWith("Heure,Depassement,"));
        const int written = lines.size() - 1 - 20;
        QVERIFY(written >= reported.lastKey());
        for (auto it = reported.cbegin(); it != reported.cend(); ++it)
            QVERIFY2(
                lines.at(19 + it.key()).startsWith(it.value() + ",0,0.00,90.00,0.00,100.00,0.00,,70.00,"),
                lines.at(19 + it.key()).constData());
#else
        QSKIP("needs a process that can be killed with SIGKILL");
#endif
    }
};

VELMIRA_TEST_MAIN_WITH_SMALL_DISKS(TestRecordFiles)
#include "tst_recordfiles.moc"
