#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The velmira program started as a user starts it, under the test display, each run in a home
// folder of its own. The program reports what it shows through its start-up probe
// (bridge/startup/StartupProbe.h); the test quits it as the system does at log-out (SIGTERM).
class TestProgram : public QObject
{
    Q_OBJECT

private:
    struct Home
    {
        QTemporaryDir root{QDir::tempPath() + "/velmira-program-XXXXXX"};

        QString path(const QString& p_relative) const { return root.path() + "/" + p_relative; }
        QString probe() const { return path("probe"); }
        QString logs() const { return path("home/Desktop/VELMIRA/logs"); }
        QString settingsFile() const { return path("home/.local/share/VELMIRA/VELMIRA.ini"); }

        QProcessEnvironment environment() const
        {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            const QString runtime = path("runtime");
            QDir().mkpath(runtime);
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            // The program's own runtime folder (its instance lock); the test daemon stays reachable.
            const QString pulse = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pulse/native";
            if (!environment.contains("PULSE_SERVER") && QFile::exists(pulse))
                environment.insert("PULSE_SERVER", "unix:" + pulse);
            environment.insert("XDG_RUNTIME_DIR", runtime);
            environment.insert("HOME", path("home"));
            environment.insert("XDG_CONFIG_HOME", path("home/.config"));
            environment.insert("XDG_DATA_HOME", path("home/.local/share"));
            environment.insert("XDG_CACHE_HOME", path("home/.cache"));
            environment.insert("XDG_DATA_DIRS", path("share"));
            environment.insert("VELMIRA_STARTUP_PROBE", probe());
            environment.remove("QT_QPA_PLATFORM");
            return environment;
        }

        void setRemoteMode(bool p_enabled) const
        {
            QSettings settings(settingsFile(), QSettings::IniFormat);
            settings.setValue("General/RemoteModeEnabled", p_enabled);
            // Any free port: the test only looks at the platform chosen.
            settings.setValue("General/RemoteModePort", 0);
        }

        bool remoteMode() const
        {
            return QSettings(settingsFile(), QSettings::IniFormat)
                .value("General/RemoteModeEnabled")
                .toBool();
        }

        QStringList logFiles() const { return QDir(logs()).entryList({"*.log"}, QDir::Files); }
    };

    static std::unique_ptr<QProcess> start(const Home& p_home, const QStringList& p_arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(p_home.environment());
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QStringLiteral(VELMIRA_BINARY), p_arguments);
        return process;
    }

    // What the program reported once its window was drawn.
    static QJsonObject waitForWindow(const Home& p_home, QProcess& p_process)
    {
        const QString report = p_home.probe() + "/started.json";
        for (int i = 0; i < 600 && !QFile::exists(report); ++i) {
            if (p_process.state() == QProcess::NotRunning)
                break;
            QTest::qWait(100);
        }
        QFile file(report);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    static int quit(QProcess& p_process)
    {
        p_process.terminate();
        if (!p_process.waitForFinished(30000)) {
            p_process.kill();
            p_process.waitForFinished();
            return -1000;
        }
        return p_process.exitStatus() == QProcess::NormalExit ? p_process.exitCode() : -2000;
    }

private slots:
    void startsInFrenchAndQuits()
    {
        Home home;
        auto program = start(home);
        const QJsonObject shown = waitForWindow(home, *program);
        QVERIFY2(!shown.isEmpty(), "no window was drawn");

        QCOMPARE(shown["platform"].toString(), QStringLiteral("xcb"));
        QVERIFY(shown["windowVisible"].toBool());
        QCOMPARE(shown["windowVisibility"].toInt(), 4); // QWindow::Maximized
        QCOMPARE(shown["locale"].toString(), QStringLiteral("fr_FR"));
        QCOMPARE(shown["catalogues"].toArray(),
                 (QJsonArray{":/translations/velmira_fr.qm", ":/translations/qt_fr.qm"}));
        QCOMPARE(shown["qtYes"].toString(), QStringLiteral("&Oui"));
        const QString texts = shown["texts"].toVariant().toStringList().join('\n');
        QVERIFY2(texts.contains("Logiciel VELMIRA v1.4.99.1741"), qPrintable(texts));

        // The picture of the started program stays in the build folder.
        QVERIFY(shown["imageSaved"].toBool());
        QDir().mkpath(SCREENSHOT_DIR);
        const QString screenshot = QStringLiteral(SCREENSHOT_DIR "/velmira-started.png");
        QFile::remove(screenshot);
        QVERIFY(QFile::copy(home.probe() + "/window.png", screenshot));

        QCOMPARE(home.logFiles().size(), 1);
        QCOMPARE(quit(*program), 0);
    }

    void secondStartHandsOverAndEnds()
    {
        Home home;
        auto first = start(home);
        QVERIFY(!waitForWindow(home, *first).isEmpty());
        QCOMPARE(home.logFiles().size(), 1);

        auto second = start(home);
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 255); // main returned -1
        // The second start wrote no log file of its own.
        QCOMPARE(home.logFiles().size(), 1);

        QFile messages(home.probe() + "/messages.txt");
        QTRY_VERIFY_WITH_TIMEOUT(messages.exists(), 10000);
        QVERIFY(messages.open(QIODevice::ReadOnly));
        QCOMPARE(messages.readAll(), QByteArray("An instance of VELMIRA is already running !\n"));
        // The first shows the message in a box; quitting still ends it cleanly.
        QCOMPARE(quit(*first), 0);
    }

    void killedInstanceDoesNotBlockTheNext()
    {
        Home home;
        auto killed = start(home);
        QVERIFY(!waitForWindow(home, *killed).isEmpty());
        killed->kill();
        QVERIFY(killed->waitForFinished());
        QVERIFY(QFile::exists(home.path("runtime/VELMIRA.lock")));
        QVERIFY(QFile::remove(home.probe() + "/started.json"));

        auto next = start(home);
        QVERIFY2(!waitForWindow(home, *next).isEmpty(), "the stale lock blocked the start");
        QCOMPARE(quit(*next), 0);
    }

    void remoteModeIsOneShot()
    {
        Home home;
        home.setRemoteMode(true);
        auto remote = start(home);
        const QJsonObject shown = waitForWindow(home, *remote);
        QVERIFY2(!shown.isEmpty(), "no window was drawn in remote mode");
        const QString platform = shown["platform"].toString();
        QVERIFY2(platform == "vnc" || platform == "webgl", qPrintable(platform));
        QCOMPARE(shown["qpaPlatformVariable"].toString(), platform + ":port=0");
        QVERIFY(!home.remoteMode());
        QCOMPARE(quit(*remote), 0);

        // The next start is a normal one.
        QVERIFY(QFile::remove(home.probe() + "/started.json"));
        auto normal = start(home);
        QCOMPARE(waitForWindow(home, *normal)["platform"].toString(), QStringLiteral("xcb"));
        QCOMPARE(quit(*normal), 0);
    }

    void startWithArgumentLeavesRemoteModeOn()
    {
        Home home;
        home.setRemoteMode(true);
        auto program = start(home, {"any-argument"});
        const QJsonObject shown = waitForWindow(home, *program);
        QCOMPARE(shown["platform"].toString(), QStringLiteral("xcb"));
        QCOMPARE(shown["qpaPlatformVariable"].toString(), QString());
        QCOMPARE(quit(*program), 0);
        QVERIFY(home.remoteMode());
    }
};

VELMIRA_TEST_MAIN(TestProgram)
#include "tst_program.moc"
