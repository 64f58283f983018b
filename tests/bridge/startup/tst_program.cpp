#include "ProgramRun.h"
#include "TestEnvironment.h"

#include <QJsonArray>
#include <QRegularExpression>

using ProgramRun::Home;
using ProgramRun::quit;
using ProgramRun::start;
using ProgramRun::waitForWindow;

// The velmira program started as a user starts it, under the test display, each run in a home
// folder of its own (ProgramRun.h); the test quits it as the system does at log-out (SIGTERM).
class TestProgram : public QObject
{
    Q_OBJECT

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
        // Port 0 stands for any free port; on vnc that of Qt's VNC server, behind the browsers' one.
        const QString variable = shown["qpaPlatformVariable"].toString();
        QVERIFY2(variable == "webgl:port=0" ||
                     QRegularExpression("^vnc:port=[1-9][0-9]*:size=1280x800$").match(variable).hasMatch(),
                 qPrintable(variable));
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
