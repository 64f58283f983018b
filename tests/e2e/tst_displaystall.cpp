// The whole program during a concert whose display stops for two minutes (its X server stopped
// with SIGSTOP, as a remote-mode Xvnc or a desktop's server that hangs): the window's thread waits
// on the display meanwhile, while the microphone goes on capturing. The record must still get the
// minute lines of those two minutes, each with the levels of its own minute, stamped with the time
// its sound was captured; the program says nothing of sound missing, since none was.
#include "AutomationClient.h"
#include "LevelTestSupport.h"
#include "PrivateDisplay.h"
#include "ProgramRun.h"
#include "PulseTestDaemon.h"
#include "ReadyVenue.h"
#include "TestEnvironment.h"

#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <cmath>

class TestDisplayStall : public QObject
{
    Q_OBJECT

private:
    // The tone of the first minute, then one 20 dB louder.
    static constexpr double firstAmplitude = 0.05;
    static constexpr double secondAmplitude = 0.5;
    static constexpr qint64 stallMs = 120000;

    PrivateDisplay m_display;
    ProgramRun::Home m_home;
    std::unique_ptr<QProcess> m_program;
    AutomationClient m_driver;
    PulseTestDaemon::TonePlayer m_tone;

    QString path(const QString& p_relative) const { return m_home.path(p_relative); }

    // The test daemon's microphone calibrated so that a full-scale sine reads 100 dB, the venue
    // "Club" with its room "Main hall" and the room's calibration (no correction), concert
    // recording chosen: the program can record a concert at once.
    void prepareVenue()
    {
        ReadyVenue::write(m_home, QStringLiteral("testmic"), -6.0);
        QSettings settings(m_home.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("ConcertMode/Enabled"), true);
    }

    QString recordFile() const
    {
        QDirIterator it(path("home/Desktop/VELMIRA/events"), {"Measurements_*.txt"}, QDir::Files,
                        QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }

    // The record's minute lines: they begin with their time stamp.
    QList<QByteArray> minuteLines() const
    {
        static const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3};"));
        QList<QByteArray> lines;
        for (const QByteArray& line : LevelTest::readFile(recordFile()).split('\n')) {
            if (stamp.match(QString::fromLatin1(line)).hasMatch())
                lines.append(line.trimmed());
        }
        return lines;
    }

    // A minute line's time stamp on the day the concert started (the test does not run at midnight).
    static QDateTime stampOf(const QByteArray& p_line, const QDate& p_day)
    {
        return QDateTime(p_day, QTime::fromString(QString::fromLatin1(p_line.left(12)), "hh:mm:ss.zzz"));
    }

    // Its one-minute LAeq (third column, decimal comma).
    static double minuteLAeqOf(const QByteArray& p_line)
    {
        return QByteArray(p_line.split(';').value(2)).replace(',', '.').toDouble();
    }

    QByteArray log() const
    {
        const QStringList logs = m_home.logFiles();
        return logs.isEmpty() ? QByteArray() : LevelTest::readFile(m_home.logs() + "/" + logs.first());
    }

    // Waits, the test's own event loop running, until p_ms have passed on p_clock.
    static void waitUntil(const QElapsedTimer& p_clock, qint64 p_ms)
    {
        while (p_clock.elapsed() < p_ms)
            QTest::qWait(int(std::min<qint64>(200, p_ms - p_clock.elapsed())));
    }

private slots:
    void initTestCase()
    {
        VELMIRA_REQUIRE_PULSE_DAEMON();
        QVERIFY(PulseTestDaemon::resetVolumes());
        if (!PrivateDisplay::installed())
            VELMIRA_SKIP_UNLESS_CI("Xvfb is not installed; ./scripts/test.sh installs it");
        QVERIFY2(m_display.start(), "the test's own X server did not start");
        QVERIFY(m_home.root.isValid());
        QVERIFY(m_home.makeFolders({"share/VELMIRA", "share/Orvane"}));
        QDir(SCREENSHOT_DIR).removeRecursively();
        QVERIFY(QDir().mkpath(SCREENSHOT_DIR));
        prepareVenue();
    }

    void cleanupTestCase()
    {
        qInfo("The program's log:\n%s", log().constData());
        m_display.thaw();
        m_tone.stop();
        if (m_program && m_program->state() != QProcess::NotRunning) {
            m_program->kill();
            m_program->waitForFinished();
        }
    }

    void concertRecordedThroughAStoppedDisplay()
    {
        QVERIFY(m_tone.start(1000, firstAmplitude, 600));
        QProcessEnvironment environment = m_home.automatedEnvironment();
        environment.insert("DISPLAY", m_display.name());
        m_program = ProgramRun::start(environment);
        QVERIFY(m_program->waitForStarted(10000));
        QVERIFY2(m_driver.connectTo(m_home.automationSocket(), 60000), "the program did not listen");
        QVERIFY(AutomationClient::waitFor([&] { return m_driver.item("mainSwipeView")["visible"].toBool(); },
                                          60000));
        QVERIFY(AutomationClient::waitFor(
            [&] { return m_driver.context("QMLAudio", "recordState").toInt() == 7; }, 30000));

        m_driver.click("concertButton");
        QVERIFY(AutomationClient::waitFor([&] { return m_driver.read("eventNameDialog", "opened").toBool(); },
                                          10000));
        m_driver.click("eventNameField");
        m_driver.type(QStringLiteral("Stall"));
        const QDateTime typed = QDateTime::currentDateTime();
        m_driver.key("Return");
        QElapsedTimer sinceStart;
        sinceStart.start();
        // The record started between the key and its answer: its minute lines fall due a minute,
        // then two minutes, after that.
        const QDateTime started = typed.addMSecs(typed.msecsTo(QDateTime::currentDateTime()) / 2);
        QVERIFY(m_driver.context("QMLAudio", "audioRecording").toBool());
        QVERIFY(AutomationClient::waitFor(
            [&] { return m_driver.context("QMLAudio", "fastLAeq").toDouble() > 0; }, 20000));
        QTest::qWait(2000);
        const double firstLevel = m_driver.context("QMLAudio", "fastLAeq").toDouble();
        m_driver.grab(QStringLiteral(SCREENSHOT_DIR "/stall-1-before.png"));

        // The display stops; the window's thread waits on it from its next frame on.
        QVERIFY(m_display.freeze());
        QElapsedTimer sinceFreeze;
        sinceFreeze.start();
        waitUntil(sinceStart, 63000);
        QVERIFY(m_tone.start(1000, secondAmplitude, 600));
        waitUntil(sinceStart, 100000);
        // The first line was due 40 s ago: the program really was held.
        QVERIFY2(minuteLines().isEmpty(),
                 "a minute line came while the display was stopped: it held nothing");
        waitUntil(sinceFreeze, stallMs);
        QVERIFY(m_display.thaw());

        // Both lines come, late, each stamped at the end of its minute, each with its minute's level.
        QVERIFY2(AutomationClient::waitFor([&] { return minuteLines().size() >= 2; }, 45000),
                 LevelTest::readFile(recordFile()).constData());
        const QList<QByteArray> lines = minuteLines();
        for (int minute = 1; minute <= 2; ++minute) {
            const QDateTime stamp = stampOf(lines.at(minute - 1), started.date());
            const qint64 offMs = started.addSecs(60 * minute).msecsTo(stamp);
            QVERIFY2(std::abs(offMs) <= 3000,
                     qPrintable(QString("line %1 stamped %2, %3 ms from its minute's end")
                                    .arg(minute)
                                    .arg(stamp.toString("hh:mm:ss.zzz"))
                                    .arg(offMs)));
        }
        QVERIFY2(std::abs(minuteLAeqOf(lines.at(0)) - firstLevel) < 0.2, lines.at(0).constData());
        const double louder = firstLevel + 20.0 * std::log10(secondAmplitude / firstAmplitude);
        QVERIFY2(minuteLAeqOf(lines.at(1)) > louder - 0.7 && minuteLAeqOf(lines.at(1)) < louder + 0.2,
                 lines.at(1).constData());
        // The sound never stopped: nothing says it did.
        QVERIFY(AutomationClient::waitFor(
            [&] { return std::abs(m_driver.context("QMLAudio", "fastLAeq").toDouble() - louder) < 0.3; },
            10000));
        QVERIFY2(!log().contains("No sound received"), log().constData());
        QVERIFY(!m_driver.read("infoDialog", "opened").toBool());
        m_driver.grab(QStringLiteral(SCREENSHOT_DIR "/stall-2-after.png"));

        // The concert ends; its summary counts the lines in the file.
        m_driver.click("concertButton");
        m_driver.dialogButton("headerToolBar/confirmationDialog", AutomationClient::Yes);
        QVERIFY(
            AutomationClient::waitFor([&] { return m_driver.read("infoDialog", "opened").toBool(); }, 60000));
        m_driver.dialogButton("infoDialog", AutomationClient::Ok);
        QVERIFY(AutomationClient::waitFor(
            [&] { return m_driver.context("QMLAudio", "recordMode").toInt() == -1; }, 10000));
        const QByteArray text = LevelTest::readFile(recordFile());
        qInfo("%s", text.constData());
        QVERIFY2(text.contains("\r\nNbLignes;" + QByteArray::number(minuteLines().size()) + "\r\n"),
                 text.constData());
        QCOMPARE(ProgramRun::quit(*m_program), 0);
    }
};

VELMIRA_TEST_MAIN(TestDisplayStall)
#include "tst_displaystall.moc"
