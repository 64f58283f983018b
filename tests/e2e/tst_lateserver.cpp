// The whole program started before its audio server, as at log-on when the desktop's server comes
// up after the programs started with the session: a PulseAudio daemon of the test's own that only
// starts once the program's window is there. The program finds the microphone by itself, says so,
// and it can be calibrated, without a restart.
#include "AutomationClient.h"
#include "PrivatePulseDaemon.h"
#include "ProgramRun.h"
#include "PulseTestDaemon.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>

#include <cmath>

class TestLateServer : public QObject
{
    Q_OBJECT

private:
    PrivatePulseDaemon m_daemon;
    ProgramRun::Home m_home;
    std::unique_ptr<QProcess> m_program;
    AutomationClient m_driver;

    QString path(const QString& p_relative) const { return m_home.path(p_relative); }

    void screenshot(const QString& p_name)
    {
        m_driver.grab(QStringLiteral(SCREENSHOT_DIR "/") + p_name + ".png");
    }

    static QByteArray content(const QString& p_path)
    {
        QFile file(p_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Starts the program, driven through its automation socket, and waits until its window shows.
    bool startProgram()
    {
        QProcessEnvironment environment = m_home.environment();
        environment.remove("VELMIRA_STARTUP_PROBE");
        environment.insert("VELMIRA_AUTOMATION", path("automation/velmira"));
        m_program = ProgramRun::start(environment);
        return m_program->waitForStarted(10000) && m_driver.connectTo(path("automation/velmira"), 60000) &&
               AutomationClient::waitFor([&] { return m_driver.item("mainSwipeView")["visible"].toBool(); },
                                         60000);
    }

    // Shows a page through its lateral button and waits until the swipe view has settled on it.
    bool showPage(int p_index)
    {
        m_driver.click("pageButton" + QString::number(p_index));
        return AutomationClient::waitFor(
            [&] {
                const double width = m_driver.read("mainSwipeView", "contentItem.width").toDouble();
                const double x = m_driver.read("mainSwipeView", "contentItem.contentX").toDouble();
                return m_driver.read("", "currentIndex").toInt() == p_index &&
                       std::abs(x - p_index * width) < 1 &&
                       !m_driver.read("mainSwipeView", "contentItem.moving").toBool();
            },
            10000);
    }

private slots:
    void initTestCase()
    {
        VELMIRA_REQUIRE_PULSEAUDIO_PROGRAM();
        // The program, pactl and pacat reach this daemon only, which does not run yet.
        m_daemon.useInThisProcess();
        QVERIFY(m_home.root.isValid());
        for (const char* folder :
             {"home/.local/share", "home/.config", "home/.cache", "home/Desktop", "share", "automation"})
            QVERIFY(QDir().mkpath(path(folder)));
        QVERIFY(QFile::setPermissions(path("automation"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QDir(SCREENSHOT_DIR).removeRecursively();
        QVERIFY(QDir().mkpath(SCREENSHOT_DIR));
    }

    void cleanupTestCase()
    {
        if (m_program && m_program->state() != QProcess::NotRunning) {
            m_program->kill();
            m_program->waitForFinished();
        }
    }

    void microphoneFoundOnceTheServerIsUp()
    {
        QCOMPARE(m_home.environment().value("PULSE_SERVER"), m_daemon.server());
        QVERIFY2(startProgram(), "no window");

        // No server: no microphone, as the Settings page says; no message, since no microphone
        // was chosen before.
        QVERIFY(showPage(1));
        QCOMPARE(m_driver.context("QMLAudioDevicesInfo", "currentDevice.name").toString(), QString());
        QVERIFY(AutomationClient::waitFor(
            [&] { return !m_driver.context("QMLAudioDevicesInfo", "listingDevices").toBool(); }, 60000));
        QCOMPARE(m_driver.read("deviceNameLabel", "text").toString(), QString("Serveur audio sans réponse"));
        QVERIFY(!m_driver.read("infoDialog", "opened").toBool());
        screenshot("late-server-1-no-microphone");

        QVERIFY2(m_daemon.start(), m_daemon.log().constData());
        QVERIFY(
            AutomationClient::waitFor([&] { return m_driver.read("infoDialog", "opened").toBool(); }, 30000));
        QCOMPARE(m_driver.read("infoDialog", "text").toString(),
                 QString("Microphone trouvé : testmic est maintenant disponible et sélectionné."));
        screenshot("late-server-2-found");
        m_driver.dialogButton("infoDialog", AutomationClient::Ok);
        QCOMPARE(m_driver.read("deviceNameLabel", "text").toString(), QString("testmic"));
        QCOMPARE(m_driver.read("sampleRateLabel", "text").toString(), QString("48000"));
        QCOMPARE(m_driver.read("sampleSizeLabel", "text").toString(), QString("16"));

        // It is measured: the 94 dB calibration reads the tone played into it.
        PulseTestDaemon::TonePlayer tone;
        QVERIFY(tone.start(1000, 0.5, 300));
        m_driver.click("manualTab");
        QVERIFY(AutomationClient::waitFor(
            [&] { return m_driver.read("calibrationTabBar", "currentIndex").toInt() == 1; }, 5000));
        m_driver.click("calibrationButtonId");
        QVERIFY(m_driver.context("QMLAudioDevicesInfo", "calibrationStarted").toBool());
        QVERIFY(AutomationClient::waitFor(
            [&] {
                return m_driver.context("QMLAudioDevicesInfo", "calibrationResultAvailable").toBool() &&
                       std::abs(m_driver.context("QMLAudioDevicesInfo", "dbFS").toDouble() + 9.031) < 0.05;
            },
            30000));
        screenshot("late-server-3-measured");
        m_driver.click("calibrationButtonId");
        QVERIFY(!m_driver.context("QMLAudioDevicesInfo", "calibrationStarted").toBool());

        QCOMPARE(ProgramRun::quit(*m_program), 0);
        const QStringList logs = m_home.logFiles();
        QCOMPARE(logs.size(), 1);
        const QByteArray log = content(m_home.logs() + "/" + logs.first());
        QVERIFY2(log.contains("Capture device found : testmic"), log.constData());
    }

    // The program started while its audio server hangs (a daemon stopped, as after a suspend that
    // went wrong): the window comes at once and says that it asks the server for the microphone,
    // instead of coming seconds late. The microphone chosen before (testmic, by the test above) is
    // not said to be unplugged once the server's time runs out: the program says that the server
    // does not answer. Once it answers, the microphone is taken by itself.
    void windowComesWhileTheServerIsFrozen()
    {
        QVERIFY(m_daemon.freeze());
        const auto thaw = qScopeGuard([this] { m_daemon.thaw(); });
        QElapsedTimer sinceStart;
        sinceStart.start();
        QVERIFY2(startProgram(), "no window");
        // One connection to a frozen server waits 5 s, and a start asked it several times: the
        // window came 17 s late.
        const qint64 shownMs = sinceStart.elapsed();
        QVERIFY2(shownMs < 10000, qPrintable(QString::number(shownMs)));
        // The Measurement page, where the levels would be.
        QVERIFY(showPage(3));
        // Until the listing gives up on the server (5 s a connection), which a slow start may
        // already have seen.
        const QString unanswered =
            "Serveur audio sans réponse : en attente de sa réponse ; rien n'est mesuré.";
        const QString notice = m_driver.read("measurementPage/microphoneNotice", "text").toString();
        QVERIFY2(notice == "Recherche du microphone : en attente du serveur audio ; rien n'est mesuré." ||
                     notice == unanswered,
                 qPrintable(notice));
        screenshot("frozen-server-1-searching");

        // Then said on the page and in a message, the chosen microphone named nowhere as absent.
        QVERIFY(AutomationClient::waitFor(
            [&] { return !m_driver.context("QMLAudioDevicesInfo", "listingDevices").toBool(); }, 60000));
        QVERIFY(
            AutomationClient::waitFor([&] { return m_driver.read("infoDialog", "opened").toBool(); }, 10000));
        QCOMPARE(
            m_driver.read("infoDialog", "text").toString(),
            QString("Serveur audio sans réponse : Le serveur audio ne répond pas, les micros ne peuvent donc "
                    "pas être listés. Le programme le redemande toutes les deux secondes et prend le micro "
                    "dès qu'il répond ; d'ici là, rien n'est mesuré."));
        QCOMPARE(m_driver.read("measurementPage/microphoneNotice", "text").toString(), unanswered);
        screenshot("frozen-server-2-unanswered");
        m_driver.dialogButton("infoDialog", AutomationClient::Ok);
        QVERIFY(showPage(1));
        QCOMPARE(m_driver.read("deviceNameLabel", "text").toString(), QString("Serveur audio sans réponse"));
        screenshot("frozen-server-3-settings");
        QVERIFY(showPage(3));

        QVERIFY(m_daemon.thaw());
        QVERIFY(AutomationClient::waitFor(
            [&] {
                return m_driver.context("QMLAudioDevicesInfo", "currentDevice.name").toString() == "testmic";
            },
            60000));
        QVERIFY(AutomationClient::waitFor(
            [&] { return m_driver.read("measurementPage/microphoneNotice", "text").toString().isEmpty(); },
            10000));
        QVERIFY(AutomationClient::waitFor(
            [&] {
                return m_driver.read("infoDialog", "opened").toBool() &&
                       m_driver.read("infoDialog", "text").toString() ==
                           "Microphone trouvé : testmic est maintenant disponible et sélectionné.";
            },
            10000));
        screenshot("frozen-server-4-found");
        QCOMPARE(ProgramRun::quit(*m_program), 0);
    }
};

VELMIRA_TEST_MAIN(TestLateServer)
#include "tst_lateserver.moc"
