/*
 * Tests RemoteMode, which decides at startup whether the interface is served to web browsers and
 * how. plan() turns a stored port, a webgl flag and a reason the browser client is lacking into a
 * platform, a browser port and a problem text. settle() reads ApplicationSettings, starts an
 * XvncDisplay when the interface is served, sets environment variables and switches the setting
 * off. serve() starts the gateway and logs the outcome. Each test gets its own ports, settings
 * instance and FakeBrowserGateway, whose starts, lacking and startFailure members the tests set
 * and read. cleanup() puts back the plug-in lookup and environment that settle() changes, so later
 * tests start from the same state.
 */
#include "FakeBrowserGateway.h"
#include "TestEnvironment.h"
#include "remotedisplay/XvncDisplay.h"
#include "settings/ApplicationSettings.h"
#include "startup/RemoteMode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class TestRemoteMode : public QObject
{
    Q_OBJECT

private:
    // The ports of a test: a free port whose next one is free too, or taken by a listener of the
    // test.
    struct Ports
    {
        // Stays 0 when none of the 50 candidates qualified; the tests check port > 0 before
        // relying on it.
        int port = 0;
        // Each listener holds its port for as long as the Ports value lives; it is null when that
        // port was not asked for or listen() failed.
        std::unique_ptr<QTcpServer> listener;
        std::unique_ptr<QTcpServer> nextListener;
    };

    // Asks BrowserGateway::freePort() up to 50 times and keeps the first candidate whose next port
    // is also free. For example, 40000 is kept only if 40001 is free. Then it listens on the port,
    // on the next port, or on both, as asked.
    static Ports ports(bool p_taken, bool p_nextTaken)
    {
        Ports result;
        for (int attempt = 0; attempt < 50 && result.port == 0; ++attempt) {
            const int candidate = BrowserGateway::freePort();
            // Requiring candidate < 65535 keeps candidate + 1 within the quint16 range used by
            // take().
            if (candidate > 0 && candidate < 65535 && BrowserGateway::portFree(candidate + 1))
                result.port = candidate;
        }
        auto take = [](int p_port) {
            auto server = std::make_unique<QTcpServer>();
            // A failed listen gives null, so bool(listener) tells whether the port is really held.
            return server->listen(QHostAddress::Any, quint16(p_port)) ? std::move(server) : nullptr;
        };
        if (p_taken)
            result.listener = take(result.port);
        if (p_nextTaken)
            result.nextListener = take(result.port + 1);
        return result;
    }

    // Read when the test object is built, before any test runs, so cleanup() can restore both
    // variables. A null value means the variable was unset.
    const QByteArray m_display = qgetenv("DISPLAY");
    const QByteArray m_authority = qgetenv("XAUTHORITY");

private slots:
    void cleanup()
    {
        RemoteMode::setPluginLookup({});
        // settle() sets both variables; they are cleared so the next test starts without them.
        qunsetenv("QT_QPA_PLATFORM");
        qunsetenv("QSG_RENDER_LOOP");
        // What settle() pointed at a remote display.
        for (const auto& [name, value] :
             {std::pair{"DISPLAY", m_display}, std::pair{"XAUTHORITY", m_authority}}) {
            // A variable that was unset at start is unset again rather than given an empty value.
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    void webglPlatform() { QCOMPARE(RemoteMode::webglPlatform(8080), QStringLiteral("webgl:port=8080")); }

    // Only the exact plug-in library file counts: a .so with the lib prefix, or a .dll with an
    // optional d suffix. Another extension or a longer name is not a match.
    void pluginLookup_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("found");
        QTest::newRow("linux") << QStringList{"libqxcb.so", "libqwebgl.so"} << true;
        QTest::newRow("windows") << QStringList{"qwebgl.dll"} << true;
        QTest::newRow("windows debug") << QStringList{"qwebgld.dll"} << true;
        QTest::newRow("absent") << QStringList{"libqxcb.so", "libqvnc.so"} << false;
        QTest::newRow("not a library") << QStringList{"libqwebgl.txt"} << false;
        QTest::newRow("longer name") << QStringList{"libqwebgl2.so"} << false;
    }

    void pluginLookup()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, found);
        // The files stay empty, since only their names matter, and they go away with the folder.
        QTemporaryDir folder;
        for (const QString& name : files) {
            QFile file(folder.path() + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The folder that does not exist comes first, showing that such a folder in the list is
        // passed over.
        QCOMPARE(RemoteMode::platformPluginIn("webgl", {"/nonexistent", folder.path()}), found);
    }

    void installedPluginsOfThisSystem()
    {
        // Debian ships the vnc and xcb plug-ins and no webgl one.
        QVERIFY(RemoteMode::platformPluginInstalled("xcb"));
        // These rows read the Qt plug-ins actually installed on the machine running the test.
        QVERIFY(RemoteMode::platformPluginInstalled("vnc"));
        QVERIFY(!RemoteMode::platformPluginInstalled("nosuchplatform"));
    }

private slots:
    // missing is the reason the browser client is lacking, empty when it is present. When both
    // apply, it is reported instead of the taken port.
    void plan_data()
    {
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<bool>("served");
        QTest::addColumn<QString>("problem");

        QTest::newRow("everything there, port free") << false << "" << true << "";
        // The %1 is filled with the actual port in plan().
        QTest::newRow("port taken") << true << "" << false << "port %1 is in use";
        QTest::newRow("no gateway") << false << "websockify is not installed" << false
                                    << "websockify is not installed";
        QTest::newRow("no gateway, port taken")
            << true << "websockify is not installed" << false << "websockify is not installed";
    }

    void plan()
    {
        QFETCH(bool, taken);
        QFETCH(QString, missing);
        QFETCH(bool, served);
        QFETCH(QString, problem);
        const Ports test = ports(taken, false);
        QVERIFY(test.port > 0);
        // A failed listen would make the row test a free port, so it is checked first.
        QCOMPARE(bool(test.listener), taken);

        const RemoteMode::Plan plan = RemoteMode::plan(test.port, false, missing);
        // A browser port of 0 means nothing is served.
        QCOMPARE(plan.browserPort, served ? test.port : 0);
        // Without a browser client the run is a normal one: no VNC server on a port instead.
        QCOMPARE(plan.platform, served ? QStringLiteral("xcb") : QString());
        QCOMPARE(plan.problem, problem.contains("%1") ? problem.arg(test.port) : problem);
        // plan() starts no display, so vncSocket stays empty; settle() fills it.
        QVERIFY(plan.vncSocket.isEmpty());
    }

    void planOnAnyPort()
    {
        // Port 0 asks for any free port, so the chosen port must be above 0.
        const RemoteMode::Plan served = RemoteMode::plan(0, false, QString());
        QVERIFY(served.browserPort > 0);
        QCOMPARE(served.platform, QStringLiteral("xcb"));
        QVERIFY(served.problem.isEmpty());

        const RemoteMode::Plan none = RemoteMode::plan(0, false, "noVNC is not installed");
        QCOMPARE(none.browserPort, 0);
        QVERIFY(none.platform.isEmpty());
        QCOMPARE(none.problem, QStringLiteral("noVNC is not installed"));
    }

    void planWithWebgl()
    {
        // Qt's WebGL server serves browsers itself, on the port as stored: no gateway, no probe.
        const Ports test = ports(true, false);
        // The port is passed into the platform string unchanged: 0 gives "webgl:port=0", and a
        // taken port causes no problem.
        for (int port : {8080, 0, test.port}) {
            const RemoteMode::Plan plan = RemoteMode::plan(port, true, "websockify is not installed");
            QCOMPARE(plan.platform, QStringLiteral("webgl:port=%1").arg(port));
            QCOMPARE(plan.browserPort, 0);
            QVERIFY(plan.vncSocket.isEmpty());
            QVERIFY(plan.problem.isEmpty());
        }
    }

    // An argc above 1 means the program got an argument, and then nothing is switched on. The
    // string "free" is replaced by a free port in settle().
    void settle_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("argc");
        QTest::addColumn<QVariant>("port");
        QTest::addColumn<bool>("webgl");
        QTest::addColumn<QString>("platform");

        QTest::newRow("enabled, no argument, remote display")
            << true << 1 << QVariant("free") << false << "xcb";
        QTest::newRow("enabled, no argument, webgl")
            << true << 1 << QVariant(8080) << true << "webgl:port=8080";
        // A port that is not a number reads as 0. With webgl that gives port=0; for the remote
        // display it gives any free port.
        QTest::newRow("enabled, port not a number, webgl")
            << true << 1 << QVariant("x") << true << "webgl:port=0";
        QTest::newRow("enabled, port not a number, remote display")
            << true << 1 << QVariant("x") << false << "xcb";
        QTest::newRow("enabled, one argument") << true << 2 << QVariant(8080) << false << "";
        QTest::newRow("disabled") << false << 1 << QVariant(8080) << false << "";
    }

    void settle()
    {
        QFETCH(bool, enabled);
        QFETCH(int, argc);
        QFETCH(QVariant, port);
        QFETCH(bool, webgl);
        QFETCH(QString, platform);

        const Ports test = ports(false, false);
        if (port == QVariant("free"))
            port = test.port;
        // Each row gets a new settings instance, so values and signals from earlier rows do not
        // carry over.
        ApplicationSettings::destroyInstance();
        ApplicationSettings* settings = ApplicationSettings::instance();
        settings->settings()->setValue("General/RemoteModeEnabled", enabled);
        settings->settings()->setValue("General/RemoteModePort", port);
        // The lookup reports only webgl, and only in the rows that want it.
        RemoteMode::setPluginLookup([webgl](const QString& p_name) { return p_name == "webgl" && webgl; });
        QSignalSpy changed(settings, &ApplicationSettings::remoteModeEnabledChanged);
        FakeBrowserGateway gateway;
        XvncDisplay display;

        const RemoteMode::Plan plan = RemoteMode::settle(*settings, argc, gateway, display);
        QCOMPARE(plan.platform, platform);
        if (platform == "xcb") {
            // The port as stored, or any free port for want of a number.
            QCOMPARE(plan.browserPort, port.toInt() != 0 ? port.toInt() : plan.browserPort);
            QVERIFY(plan.browserPort > 0);
            // The display runs, and Qt will connect to it.
            QVERIFY(display.processId() > 0);
            QCOMPARE(plan.display, display.displayName());
            QCOMPARE(plan.vncSocket, display.vncSocket());
            QVERIFY(QFileInfo(plan.vncSocket).exists());
            QCOMPARE(qEnvironmentVariable("DISPLAY"), plan.display);
            QCOMPARE(qEnvironmentVariable("XAUTHORITY"), display.authorityFile());
            // Only the GUI thread speaks to the display, and ends the program when it goes.
            QCOMPARE(qgetenv("QSG_RENDER_LOOP"), QByteArray("basic"));
        } else {
            QCOMPARE(display.processId(), 0);
            QVERIFY(!qEnvironmentVariableIsSet("QSG_RENDER_LOOP"));
        }
        QCOMPARE(qEnvironmentVariable("QT_QPA_PLATFORM"), platform);
        // Choosing any platform means remote mode was used for this start, so the setting must be
        // switched off.
        const bool switchedOff = !platform.isEmpty();
        // The disabled row stays false, and the row with an argument stays true.
        QCOMPARE(settings->settings()->value("General/RemoteModeEnabled").toBool(), enabled && !switchedOff);
        QCOMPARE(changed.count(), switchedOff ? 1 : 0);
        // The gateway starts once the application object exists.
        QCOMPARE(gateway.starts, 0);
        // The xcb rows started a real Xvnc process, which is stopped before settle() runs again.
        display.stop();
        if (switchedOff) {
            QCOMPARE(changed.at(0).at(0).toBool(), false);
            // On disk at once, and only once: the next start is a normal one.
            QSettings file(settings->settings()->fileName(), QSettings::IniFormat);
            QCOMPARE(file.value("General/RemoteModeEnabled").toBool(), false);
            qunsetenv("QT_QPA_PLATFORM");
            // With the setting now false, a second settle() picks no platform and sets none.
            QVERIFY(RemoteMode::settle(*settings, argc, gateway, display).platform.isEmpty());
            QVERIFY(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"));
        }
    }

    // Each row lacks one piece: noVNC through the fake gateway, or Xvnc through a path in an empty
    // folder.
    void settleWithoutBrowserClient_data()
    {
        QTest::addColumn<QString>("lacking");
        QTest::addColumn<bool>("xvnc");
        QTest::addColumn<QString>("problem");
        QTest::newRow("no noVNC") << "noVNC is not installed" << true << "noVNC is not installed";
        QTest::newRow("no Xvnc") << "" << false
                                 << "Xvnc is not installed (Debian package tigervnc-standalone-server)";
    }

    void settleWithoutBrowserClient()
    {
        QFETCH(QString, lacking);
        QFETCH(bool, xvnc);
        QFETCH(QString, problem);
        ApplicationSettings::destroyInstance();
        ApplicationSettings* settings = ApplicationSettings::instance();
        const Ports test = ports(false, false);
        settings->settings()->setValue("General/RemoteModeEnabled", true);
        settings->settings()->setValue("General/RemoteModePort", test.port);
        RemoteMode::setPluginLookup([](const QString&) { return false; });
        FakeBrowserGateway gateway;
        gateway.lacking = lacking;
        QTemporaryDir empty;
        // The row that has Xvnc passes an empty path; the other points into the empty folder,
        // where no Xvnc exists.
        XvncDisplay display(xvnc ? QString() : empty.filePath("Xvnc"));

        const RemoteMode::Plan plan = RemoteMode::settle(*settings, 1, gateway, display);
        // A normal start: nothing serves the interface on a port instead.
        QVERIFY(plan.platform.isEmpty());
        QCOMPARE(plan.browserPort, 0);
        QCOMPARE(plan.problem, problem);
        QCOMPARE(display.processId(), 0);
        QVERIFY(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"));
        // Even an attempt without a browser client switches remote mode off.
        QVERIFY(!settings->remoteModeEnabled());
        // The expected message must be registered before serve() logs it.
        QTest::ignoreMessage(QtCriticalMsg,
                             qPrintable("Remote mode : no web browser client (" + problem +
                                        "); the interface is shown on this computer's screen"));
        RemoteMode::serve(plan, gateway);
        QCOMPARE(gateway.starts, 0);
    }

    // An empty startFailure lets the fake gateway start; otherwise it fails with that text, which
    // appears in a critical message.
    void serve_data()
    {
        QTest::addColumn<QString>("startFailure");
        QTest::addColumn<QString>("logged");

        QTest::newRow("serving")
            << ""
            << "Remote mode : open http://<address of this computer>:5900/ in a web browser";
        QTest::newRow("gateway fails")
            << "websockify ended with exit code 1"
            << "Remote mode : no web browser client (websockify ended with exit code 1); nothing else "
               "serves the interface";
    }

    void serve()
    {
        QFETCH(QString, startFailure);
        QFETCH(QString, logged);

        // The plan is built by hand, so no display or real socket is needed with the fake gateway.
        RemoteMode::Plan plan;
        plan.platform = "xcb";
        plan.browserPort = 5900;
        plan.display = ":7";
        plan.vncSocket = "/tmp/velmira-browser-x/vnc";
        FakeBrowserGateway gateway;
        gateway.startFailure = startFailure;
        QTest::ignoreMessage(QtInfoMsg,
                             "Remote mode on platform xcb, display :7 of Xvnc (its VNC server on the "
                             "Unix socket /tmp/velmira-browser-x/vnc only)");
        // Success is logged as info and a failure as critical.
        QTest::ignoreMessage(startFailure.isEmpty() ? QtInfoMsg : QtCriticalMsg, qPrintable(logged));
        RemoteMode::serve(plan, gateway);
        QCOMPARE(gateway.starts, 1);
        QCOMPARE(gateway.webPort, 5900);
        QCOMPARE(gateway.vncSocket, plan.vncSocket);
        if (startFailure.isEmpty()) {
            // Ending later is logged too; the program goes on.
            QTest::ignoreMessage(QtCriticalMsg, "Remote mode : no web browser client (websockify crashed); "
                                                "nothing else serves the interface");
            // When the gateway ends after a good start, a critical message is logged; it is
            // registered just before.
            gateway.end("websockify crashed");
        }
    }

    // An empty plan logs nothing, and a webgl plan logs only its platform; neither starts the
    // gateway.
    void serveNothingForANormalStart()
    {
        FakeBrowserGateway gateway;
        RemoteMode::serve(RemoteMode::Plan(), gateway);
        RemoteMode::Plan webgl;
        webgl.platform = "webgl:port=8080";
        QTest::ignoreMessage(QtInfoMsg, "Remote mode on platform webgl:port=8080");
        RemoteMode::serve(webgl, gateway);
        QCOMPARE(gateway.starts, 0);
    }
};

VELMIRA_TEST_MAIN(TestRemoteMode)
#include "tst_remotemode.moc"
