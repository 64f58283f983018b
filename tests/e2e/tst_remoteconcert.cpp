// The program in remote mode through a concert, a tone playing, when its display, Xvnc, is killed
// outright (the kernel's out-of-memory killer, a hasty administrator). Qt's xcb platform ends the
// program once its X server is gone; the record must keep its summary, and the log must say why.
#include "AutomationClient.h"
#include "LevelTestSupport.h"
#include "ProcessTable.h"
#include "ProgramRun.h"
#include "PulseTestDaemon.h"
#include "ReadyVenue.h"
#include "TestEnvironment.h"

#include <QDirIterator>
#include <QSettings>
#include <QTcpServer>
#include <QtTest>

#include <csignal>

class TestRemoteConcert : public QObject
{
    Q_OBJECT

private:
    ProgramRun::Home m_home;
    std::unique_ptr<QProcess> m_program;
    AutomationClient m_driver;
    PulseTestDaemon::TonePlayer m_tone;

    QString path(const QString& p_relative) const { return m_home.path(p_relative); }

    static QByteArray content(const QString& p_path)
    {
        QFile file(p_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList filesBelow(const QString& p_folder, const QString& p_pattern) const
    {
        QStringList files;
        QDirIterator it(path(p_folder), {p_pattern}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    QByteArray log() const
    {
        QByteArray text;
        for (const QString& file : filesBelow("home/Desktop/VELMIRA/logs", "*.log"))
            text += content(file);
        return text;
    }

    // A venue ready for a concert, as an evening before left it: the room "Main hall" with its
    // calibration, the test daemon's microphone calibrated, concerts chosen on the Settings page,
    // and remote mode switched on for the next start.
    void writeVenue(int p_port)
    {
        m_home.setRemoteMode(true, p_port);
        ReadyVenue::write(m_home, QStringLiteral("testmic"), -12.5);
        QSettings settings(m_home.settingsFile(), QSettings::IniFormat);
        settings.setValue("ConcertMode/Enabled", true);
    }

    // The processes of the program whose program file is p_name.
    QList<qint64> children(const QString& p_name) const
    {
        QList<qint64> found;
        for (qint64 child : ProcessTable::childrenOf(m_program->processId())) {
            const QStringList arguments = ProcessTable::commandLine(child);
            if (!arguments.isEmpty() && QFileInfo(arguments.first()).fileName() == p_name)
                found << child;
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        VELMIRA_REQUIRE_PULSE_DAEMON();
        QVERIFY(PulseTestDaemon::resetVolumes());
        QVERIFY(m_home.root.isValid());
        for (const char* folder : {"home/.local/share/VELMIRA", "home/.config", "home/.cache", "home/Desktop",
                                   "share/Orvane", "share/VELMIRA", "automation"})
            QVERIFY(QDir().mkpath(path(folder)));
        QVERIFY(QFile::setPermissions(path("automation"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void cleanupTestCase()
    {
        m_tone.stop();
        if (m_program && m_program->state() != QProcess::NotRunning) {
            m_program->kill();
            m_program->waitForFinished();
        }
    }

    void displayKilledDuringAConcert()
    {
        QTcpServer portProbe;
        QVERIFY(portProbe.listen(QHostAddress::Any, 0));
        const int port = portProbe.serverPort();
        portProbe.close();
        writeVenue(port);
        QVERIFY(m_tone.start(1000, 0.5, 300));
        QProcessEnvironment environment = m_home.environment();
        environment.remove("VELMIRA_STARTUP_PROBE");
        environment.insert("VELMIRA_AUTOMATION", path("automation/velmira"));
        m_program = ProgramRun::start(environment);
        QVERIFY(m_program->waitForStarted(10000));
        QVERIFY2(m_driver.connectTo(path("automation/velmira"), 60000), "the program did not listen");
        QVERIFY(AutomationClient::waitFor([&] { return m_driver.item("concertButton")["visible"].toBool(); },
                                          60000));
        QVERIFY2(
            AutomationClient::waitFor([&] { return log().contains("Remote mode : open http://"); }, 60000),
            log().constData());
        const QList<qint64> displays = children("Xvnc");
        QCOMPARE(displays.size(), 1);

        m_driver.click("concertButton");
        QVERIFY(AutomationClient::waitFor([&] { return m_driver.read("eventNameDialog", "opened").toBool(); },
                                          10000));
        m_driver.click("eventNameField");
        m_driver.type("Nuit Blanche");
        m_driver.key("Return");
        QVERIFY(AutomationClient::waitFor(
            [&] { return m_driver.context("QMLAudio", "audioRecording").toBool(); }, 10000));
        // The tone is measured: 94 dB for -9 dBFS through the stored sensitivity.
        QVERIFY(AutomationClient::waitFor(
            [&] { return m_driver.context("QMLAudio", "slowLAeq").toDouble() > 70; }, 30000));
        const QStringList records = filesBelow("home/Desktop/VELMIRA/events", "Measurements_*.txt");
        QCOMPARE(records.size(), 1);
        QVERIFY(!content(records.first()).contains("Resultats\r\nDate;"));

        QVERIFY(ProcessTable::signalProcess(displays.first(), SIGKILL));
        QVERIFY2(m_program->waitForFinished(30000), "the program runs on without its display");
        const QByteArray record = content(records.first());
        const QByteArray written = log();
        qInfo("%s", written.right(1500).constData());
        // Closed as a quit closes it: the summary under "Resultats", its end noted.
        for (const char* part : {"Resultats\r\nDate;", "\r\nFin;", "\r\nNbLignes;"})
            QVERIFY2(record.contains(part), qPrintable(QString(part) + " in\n" + record));
        QVERIFY2(written.contains("Remote mode : Xvnc, the display of the interface, killed by signal 9; the "
                                  "program cannot go on without it and ends"),
                 written.constData());
        QVERIFY(written.contains("Recording stopped"));
        QVERIFY(written.indexOf("Recording stopped") > written.indexOf("killed by signal 9"));
        // Ended, not crashed.
        QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
        QVERIFY2(filesBelow("home/Desktop/VELMIRA/dumps", "*").isEmpty(), "a crash dump was written");
        // Nothing of it keeps the port.
        QTRY_VERIFY_WITH_TIMEOUT(QTcpServer().listen(QHostAddress::Any, quint16(port)), 5000);
    }
};

VELMIRA_TEST_MAIN(TestRemoteConcert)
#include "tst_remoteconcert.moc"
