// The wall clock really set under the measurement facade while the monotonic clock runs on. The
// facade runs in a child process of this test (the same executable, one of its child functions)
// under libfaketime, whose offset the test changes while the child runs: FAKETIME_TIMESTAMP_FILE is
// read again at every call (FAKETIME_NO_CACHE), and CLOCK_MONOTONIC, which Qt's timers and the
// engine's MonotonicClock read, is left alone (FAKETIME_DONT_FAKE_MONOTONIC). The child measures a
// second of 99.6 dB(A) every second, as the filter bank delivers it, against the child limit of
// 94 dB(A), and reports what the facade and the record manager show.
#include "FacadeFixture.h"
#include "FakeAudioDevices.h"
#include "TestEnvironment.h"
#include "models/QMLRealTimeModel.h"
#include "time/Clock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <memory>

using Mode = QMLAudioInterface::RecordMode;

namespace {

const char childFolderVariable[] = "VELMIRA_CLOCKSTEP_CHILD";

bool isChild()
{
    return qEnvironmentVariableIsSet(childFolderVariable);
}

QString childFolder()
{
    return QString::fromLocal8Bit(qgetenv(childFolderVariable));
}

// libfaketime's library for programs with threads, where Debian puts it.
QString faketimeLibrary()
{
    for (const QString& folder :
         {QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime"),
          QStringLiteral("/usr/lib/aarch64-linux-gnu/faketime"), QStringLiteral("/usr/lib/faketime")}) {
        const QString library = folder + QStringLiteral("/libfaketimeMT.so.1");
        if (QFile::exists(library))
            return library;
    }
    return QString();
}

// ---- the child: the facade under the faked clock -------------------------------------------------

void say(const QString& p_line)
{
    std::fputs(qPrintable(p_line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The overrun flags of the record's minute lines, in their order.
QString lineFlags(const QString& p_file)
{
    QString flags;
    for (const QByteArray& line : LevelTest::readFile(p_file).split('\n')) {
        const QList<QByteArray> fields = line.split(';');
        if (fields.size() > 2 && QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                                     .match(QString::fromLatin1(fields.at(0)))
                                     .hasMatch())
            flags += QString::fromLatin1(fields.at(1));
    }
    return flags;
}

// Chooses the concert with the window [now + p_startSeconds, now + p_endSeconds] and reports once
// every 200 ms until the test asks it to stop (a file "stop" in its folder) or the concert ends.
void runChild(int p_startSeconds, int p_endSeconds)
{
    FacadeFixture fixture;
    fixture.prepare();
    FacadeFixture::storeCalibration();
    ApplicationSettings* settings = ApplicationSettings::instance();
    settings->setAdultModeEnabled(false);
    settings->setChildMaxdBA(94);
    // Overruns tested from the 61st second of the record on; a minute line every five seconds.
    settings->setSlowIntegrationTime(0);
    DataMusicRecordMgr::setRecordIntervalForTesting(5000);
    const QDateTime now = Clock::now();
    const QString format = QStringLiteral("hh:mm:ss");
    settings->setRecordTimerEnabled(true);
    settings->setRecordTimerStartTime(now.addSecs(p_startSeconds).toString(format));
    settings->setRecordTimerEndTime(now.addSecs(p_endSeconds).toString(format));

    auto facade = fixture.makeFacade();
    DataMusicRecordMgr* records = DataMusicRecordMgr::instance();
    QObject::connect(facade.get(), &QMLAudioInterface::error,
                     [](const QString& p_message) { say(QStringLiteral("error ") + p_message); });
    // What the page's legend shows: the overrun time as last announced.
    qint64 shownOverrunMs = 0;
    QObject::connect(records, &DataMusicRecordMgr::lAeqOverrunTimeChanged,
                     [&] { shownOverrunMs = records->lAeqOverrunTime().msecsSinceStartOfDay(); });
    facade->setEventName(QStringLiteral("Clock"));
    facade->setRecordMode(Mode::Concert);

    bool recorded = false;
    QString file;
    QEventLoop loop;
    QTimer seconds;
    QObject::connect(&seconds, &QTimer::timeout, [&] {
        // Held by the test, so that a step of the clock comes after the last second measured.
        if (facade->audioMeasuring() && !QFile::exists(childFolder() + QStringLiteral("/hold")))
            FacadeFixture::feed(*facade, FacadeFixture::second(Clock::now(), 99.6, 100.0));
    });
    seconds.start(1000);
    QTimer reports;
    QObject::connect(&reports, &QTimer::timeout, [&] {
        if (facade->audioRecording()) {
            recorded = true;
            file = records->recordFileName();
        }
        say(QStringLiteral("status armed=%1 rec=%2 mode=%3 count=%4 shown=%5 points=%6 flags=%7 wall=%8")
                .arg(int(facade->concertArmed()))
                .arg(int(facade->audioRecording()))
                .arg(int(facade->recordMode()))
                .arg(records->lAeqOverrunCount())
                .arg(shownOverrunMs)
                .arg(facade->realTimeChart()->pointCount())
                .arg(file.isEmpty() ? QString() : lineFlags(file))
                .arg(Clock::now().toString(format)));
        const bool stopAsked = QFile::exists(childFolder() + QStringLiteral("/stop"));
        if (stopAsked || (recorded && facade->recordMode() == Mode::Undefined)) {
            facade->setRecordMode(Mode::Undefined);
            for (const QByteArray& line : LevelTest::readFile(file).split('\n')) {
                if (line.startsWith("Debut;") || line.startsWith("Fin;"))
                    say(QStringLiteral("summary ") + QString::fromLatin1(line.trimmed()));
            }
            say(QStringLiteral("ended"));
            loop.quit();
        }
    });
    reports.start(200);
    loop.exec();
}

// ---- the test: a child run and its clock -----------------------------------------------------------

class ChildRun
{
public:
    bool start(const QString& p_function)
    {
        m_offsetFile = m_folder.filePath(QStringLiteral("faketime"));
        if (!setOffset(QStringLiteral("+0")))
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), faketimeLibrary());
        environment.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), m_offsetFile);
        environment.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        environment.insert(QString::fromLatin1(childFolderVariable), m_folder.path());
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine()) {
                const QString line = QString::fromLocal8Bit(m_process.readLine()).trimmed();
                m_lines.append(line);
                if (line.startsWith(QStringLiteral("status "))) {
                    for (const QString& pair : line.mid(7).split(QLatin1Char(' '))) {
                        const int equals = pair.indexOf(QLatin1Char('='));
                        m_status.insert(pair.left(equals), pair.mid(equals + 1));
                    }
                }
            }
        });
        m_process.start(QCoreApplication::applicationFilePath(), {p_function});
        return m_process.waitForStarted(10000);
    }

    ~ChildRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The faked clock's offset from the real one, as libfaketime reads it ("+0", "-3600").
    bool setOffset(const QString& p_offset)
    {
        QSaveFile file(m_offsetFile);
        return file.open(QIODevice::WriteOnly) && file.write(p_offset.toLatin1() + '\n') > 0 && file.commit();
    }

    QString status(const QString& p_key) const { return m_status.value(p_key); }
    qint64 number(const QString& p_key) const { return m_status.value(p_key).toLongLong(); }
    bool waitFor(const std::function<bool()>& p_condition, int p_timeoutMs)
    {
        return QTest::qWaitFor([&] { return p_condition() || m_process.state() == QProcess::NotRunning; },
                               p_timeoutMs) &&
               p_condition();
    }
    void requestStop() { QFile(m_folder.filePath(QStringLiteral("stop"))).open(QIODevice::WriteOnly); }
    // No second is measured any more: the next step of the clock comes after the last one.
    void holdSeconds() { QFile(m_folder.filePath(QStringLiteral("hold"))).open(QIODevice::WriteOnly); }
    bool waitForEnd()
    {
        return waitFor([this] { return m_lines.contains(QStringLiteral("ended")); }, 20000);
    }
    QString summary(const QString& p_key) const
    {
        for (const QString& line : m_lines) {
            if (line.startsWith(QStringLiteral("summary ") + p_key + QLatin1Char(';')))
                return line.mid(9 + p_key.size());
        }
        return QString();
    }
    QString transcript() const
    {
        return m_lines.mid(std::max(0, m_lines.size() - 8)).join(QLatin1Char('\n'));
    }

private:
    QTemporaryDir m_folder;
    QString m_offsetFile;
    QProcess m_process;
    QStringList m_lines;
    QHash<QString, QString> m_status;
};

} // namespace

class TestClockStep : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        FakeAudioDevices::useOnlyFakeDevices();
        if (isChild())
            return;
        if (faketimeLibrary().isEmpty())
            VELMIRA_SKIP_UNLESS_CI("libfaketime is not installed (Debian package libfaketime)");
        // The faked clock moves, the monotonic one does not.
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), faketimeLibrary());
        environment.insert(QStringLiteral("FAKETIME"), QStringLiteral("-3600"));
        environment.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"), QStringLiteral("date +%s; cut -d' ' -f1 /proc/uptime")});
        QVERIFY(probe.waitForFinished(10000));
        const QList<QByteArray> out = probe.readAllStandardOutput().split('\n');
        QVERIFY(qAbs(out.value(0).toLongLong() - (QDateTime::currentSecsSinceEpoch() - 3600)) < 5);
    }

    // A concert waits for its window, ten minutes ahead; the clock is set forward into it: the
    // concert starts at once and ends at the window's end as the set clock shows it, twenty
    // seconds later.
    void clockSetForwardWhileWaiting()
    {
        if (isChild())
            QSKIP("the child's own function runs");
        ChildRun child;
        QVERIFY(child.start(QStringLiteral("childWaiting")));
        QVERIFY2(child.waitFor([&] { return child.status("armed") == "1"; }, 20000),
                 qPrintable(child.transcript()));
        QVERIFY(child.setOffset(QStringLiteral("+600")));
        QElapsedTimer sinceStep;
        sinceStep.start();
        QVERIFY2(child.waitFor([&] { return child.status("rec") == "1"; }, 5000),
                 qPrintable(child.transcript()));
        QVERIFY2(child.waitFor([&] { return child.status("rec") == "0"; }, 40000),
                 qPrintable(child.transcript()));
        QVERIFY2(sinceStep.elapsed() > 10000, qPrintable(QString::number(sinceStep.elapsed())));
        QCOMPARE(child.status("mode"), QStringLiteral("-1"));
        QVERIFY(child.waitForEnd());
    }

    // A concert records in overrun; the clock is set back an hour: the overrun goes on being
    // counted and shown, the minute lines after it still flag it, the chart takes its points, and
    // the record stopped then has its end after its start.
    void clockSetBackWhileRecording()
    {
        if (isChild())
            QSKIP("the child's own function runs");
        ChildRun child;
        QVERIFY(child.start(QStringLiteral("childRecording")));
        QVERIFY2(child.waitFor([&] { return child.status("rec") == "1"; }, 20000),
                 qPrintable(child.transcript()));
        QVERIFY2(child.waitFor([&] { return child.number("count") == 1; }, 90000),
                 qPrintable(child.transcript()));
        QVERIFY(child.waitFor([&] { return child.number("shown") >= 3000; }, 10000));
        const qint64 shownAtStep = child.number("shown");
        const qint64 pointsAtStep = child.number("points");
        const int linesAtStep = child.status("flags").size();
        QVERIFY(child.setOffset(QStringLiteral("-3600")));

        // Sixty-five seconds later: a chart point more, the overrun time shown a minute longer.
        QVERIFY2(child.waitFor([&] { return child.number("points") > pointsAtStep; }, 70000),
                 qPrintable(child.transcript()));
        QVERIFY2(child.waitFor([&] { return child.number("shown") >= shownAtStep + 55000; }, 10000),
                 qPrintable(child.transcript()));
        QCOMPARE(child.status("rec"), QStringLiteral("1"));
        QCOMPARE(child.number("count"), 1);
        const QString flags = child.status("flags");
        QVERIFY2(flags.size() >= linesAtStep + 10, qPrintable(flags));
        QCOMPARE(flags.mid(linesAtStep + 1), QString(flags.size() - linesAtStep - 1, QLatin1Char('1')));

        child.requestStop();
        QVERIFY(child.waitForEnd());
        const QTime start = QTime::fromString(child.summary("Debut"), QStringLiteral("hh:mm:ss"));
        const QTime end = QTime::fromString(child.summary("Fin"), QStringLiteral("hh:mm:ss"));
        QVERIFY2(start.isValid() && end.isValid(), qPrintable(child.transcript()));
        // The time it ran, measured on the clock as set (whatever the hour's end): at least the
        // minute waited for after the step, about two minutes on an idle machine and more on a busy
        // one; a start taken on the clock before the step would put the end 23 hours after it.
        const int seconds = (start.secsTo(end) + 24 * 3600) % (24 * 3600);
        QVERIFY2(seconds >= 60 && seconds < 300,
                 qPrintable(child.summary("Debut") + " " + child.summary("Fin")));
    }

    // A concert window an hour ahead, reached by setting the clock forward an hour; the clock set
    // back while it records, then past the window's end: the concert ends at once, and its summary
    // gives the start and the end on one clock, the start before the end, the span it measured.
    void clockStepsAroundAWindowedConcert()
    {
        if (isChild())
            QSKIP("the child's own function runs");
        ChildRun child;
        QVERIFY(child.start(QStringLiteral("childWindowAnHourAhead")));
        QVERIFY2(child.waitFor([&] { return child.status("armed") == "1"; }, 20000),
                 qPrintable(child.transcript()));
        QVERIFY(child.setOffset(QStringLiteral("+3600")));
        QVERIFY2(child.waitFor([&] { return child.status("rec") == "1"; }, 5000),
                 qPrintable(child.transcript()));
        QTest::qWait(6000);
        QVERIFY(child.setOffset(QStringLiteral("+0")));
        QTest::qWait(6000);
        QCOMPARE(child.status("rec"), QStringLiteral("1"));
        child.holdSeconds();
        QTest::qWait(1500);
        QVERIFY(child.setOffset(QStringLiteral("+5220")));
        QVERIFY(child.waitForEnd());
        const QTime start = QTime::fromString(child.summary("Debut"), QStringLiteral("hh:mm:ss"));
        const QTime end = QTime::fromString(child.summary("Fin"), QStringLiteral("hh:mm:ss"));
        QVERIFY2(start.isValid() && end.isValid(), qPrintable(child.transcript()));
        // About twelve seconds measured; the start on another clock than the end would put them an
        // hour and a half apart, either way.
        const int seconds = (start.secsTo(end) + 24 * 3600) % (24 * 3600);
        QVERIFY2(seconds >= 8 && seconds < 60,
                 qPrintable(child.summary("Debut") + " " + child.summary("Fin")));
    }

    // The child's functions.
    void childWindowAnHourAhead()
    {
        if (!isChild())
            QSKIP("runs in the child process under libfaketime");
        runChild(3600, 4800);
    }
    void childWaiting()
    {
        if (!isChild())
            QSKIP("runs in the child process under libfaketime");
        runChild(600, 620);
    }
    void childRecording()
    {
        if (!isChild())
            QSKIP("runs in the child process under libfaketime");
        runChild(-60, 600);
    }
};

VELMIRA_TEST_MAIN(TestClockStep)
#include "tst_clockstep.moc"
