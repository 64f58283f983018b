#include "FakeBrowserGateway.h"
#include "TestEnvironment.h"
#include "settings/ApplicationSettings.h"
#include "startup/RemoteMode.h"

#include <QDir>
#include <QFile>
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
        int port = 0;
        std::unique_ptr<QTcpServer> listener;
        std::unique_ptr<QTcpServer> nextListener;
    };

    static Ports ports(bool p_taken, bool p_nextTaken)
    {
        Ports result;
        for (int attempt = 0; attempt < 50 && result.port == 0; ++attempt) {
            const int candidate = BrowserGateway::freePort();
            if (candidate > 0 && candidate < 65535 && BrowserGateway::portFree(candidate + 1))
                result.port = candidate;
        }
        auto take = [](int p_port) {
            auto server = std::make_unique<QTcpServer>();
            return server->listen(QHostAddress::Any, quint16(p_port)) ? std::move(server) : nullptr;
        };
        if (p_taken)
            result.listener = take(result.port);
        if (p_nextTaken)
            result.nextListener = take(result.port + 1);
        return result;
    }

private slots:
    void cleanup()
    {
        RemoteMode::setPluginLookup({});
        qunsetenv("QT_QPA_PLATFORM");
    }

    void platformText_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("webgl");
        QTest::addColumn<QString>("expected");
        QTest::newRow("webgl plug-in") << 8080 << true << "webgl:port=8080";
        QTest::newRow("vnc in its place") << 8080 << false << "vnc:port=8080:size=1280x800";
        QTest::newRow("port 0") << 0 << false << "vnc:port=0:size=1280x800";
        QTest::newRow("high port") << 65535 << true << "webgl:port=65535";
    }

    void platformText()
    {
        QFETCH(int, port);
        QFETCH(bool, webgl);
        QFETCH(QString, expected);
        QCOMPARE(RemoteMode::platformText(port, webgl), expected);
    }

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
        QTemporaryDir folder;
        for (const QString& name : files) {
            QFile file(folder.path() + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(RemoteMode::platformPluginIn("webgl", {"/nonexistent", folder.path()}), found);
    }

    void installedPluginsOfThisSystem()
    {
        // Debian ships the vnc and xcb plug-ins and no webgl one.
        QVERIFY(RemoteMode::platformPluginInstalled("xcb"));
        QVERIFY(RemoteMode::platformPluginInstalled("vnc"));
        QVERIFY(!RemoteMode::platformPluginInstalled("nosuchplatform"));
    }

private slots:
    void plan_data()
    {
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("nextTaken");
        QTest::addColumn<QString>("missing");
        // Offsets from the port of the row; -1: another free port, 0: none.
        QTest::addColumn<int>("browser");
        QTest::addColumn<int>("vnc");
        QTest::addColumn<QString>("problem");

        QTest::newRow("gateway, port and next free") << false << false << "" << 0 << 1 << "";
        QTest::newRow("gateway, next taken") << false << true << "" << 0 << -1 << "";
        QTest::newRow("gateway, port taken") << true << false << "" << -2 << 1 << "port %1 is in use";
        QTest::newRow("no gateway") << false << false << "websockify is not installed" << -2 << 0
                                    << "websockify is not installed";
        QTest::newRow("no gateway, port taken")
            << true << false << "websockify is not installed" << -2 << 1 << "port %1 is in use";
    }

    void plan()
    {
        QFETCH(bool, taken);
        QFETCH(bool, nextTaken);
        QFETCH(QString, missing);
        QFETCH(int, browser);
        QFETCH(int, vnc);
        QFETCH(QString, problem);
        const Ports test = ports(taken, nextTaken);
        QVERIFY(test.port > 0);
        QCOMPARE(bool(test.listener), taken);
        QCOMPARE(bool(test.nextListener), nextTaken);

        const RemoteMode::Plan plan = RemoteMode::plan(test.port, false, missing);
        QCOMPARE(plan.browserPort, browser == -2 ? 0 : test.port + browser);
        if (vnc >= 0) {
            QCOMPARE(plan.vncPort, test.port + vnc);
        } else {
            QVERIFY(plan.vncPort > 0);
            QVERIFY(plan.vncPort != test.port && plan.vncPort != test.port + 1);
        }
        QCOMPARE(plan.platform, RemoteMode::platformText(plan.vncPort, false));
        QCOMPARE(plan.problem, problem.contains("%1") ? problem.arg(test.port) : problem);
    }

    void planOnAnyPort()
    {
        // Port 0: the system picks both, different ones.
        const RemoteMode::Plan served = RemoteMode::plan(0, false, QString());
        QVERIFY(served.browserPort > 0);
        QVERIFY(served.vncPort > 0);
        QVERIFY(served.vncPort != served.browserPort);
        QCOMPARE(served.platform, RemoteMode::platformText(served.vncPort, false));
        QVERIFY(served.problem.isEmpty());

        const RemoteMode::Plan vncOnly = RemoteMode::plan(0, false, "noVNC is not installed");
        QCOMPARE(vncOnly.browserPort, 0);
        QVERIFY(vncOnly.vncPort > 0);
        QCOMPARE(vncOnly.problem, QStringLiteral("noVNC is not installed"));
    }

    void planWithWebgl()
    {
        // Qt's WebGL server serves browsers itself, on the port as stored: no gateway, no probe.
        const Ports test = ports(true, false);
        for (int port : {8080, 0, test.port}) {
            const RemoteMode::Plan plan = RemoteMode::plan(port, true, "websockify is not installed");
            QCOMPARE(plan.platform, QStringLiteral("webgl:port=%1").arg(port));
            QCOMPARE(plan.browserPort, 0);
            QCOMPARE(plan.vncPort, 0);
            QVERIFY(plan.problem.isEmpty());
        }
    }

    void settle_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("argc");
        QTest::addColumn<QVariant>("port");
        QTest::addColumn<bool>("webgl");
        QTest::addColumn<QString>("platform");

        QTest::newRow("enabled, no argument, vnc")
            << true << 1 << QVariant("free") << false << "vnc:port=%2:size=1280x800";
        QTest::newRow("enabled, no argument, webgl")
            << true << 1 << QVariant(8080) << true << "webgl:port=8080";
        QTest::newRow("enabled, port not a number, webgl")
            << true << 1 << QVariant("x") << true << "webgl:port=0";
        QTest::newRow("enabled, port not a number, vnc") << true << 1 << QVariant("x") << false << "vnc";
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
        ApplicationSettings::destroyInstance();
        ApplicationSettings* settings = ApplicationSettings::instance();
        settings->settings()->setValue("General/RemoteModeEnabled", enabled);
        settings->settings()->setValue("General/RemoteModePort", port);
        RemoteMode::setPluginLookup([webgl](const QString& p_name) { return p_name == "webgl" && webgl; });
        QSignalSpy changed(settings, &ApplicationSettings::remoteModeEnabledChanged);
        FakeBrowserGateway gateway;

        const RemoteMode::Plan plan = RemoteMode::settle(*settings, argc, gateway);
        if (platform == "vnc") {
            // Any free port, for want of a number.
            QVERIFY(plan.browserPort > 0);
            platform = RemoteMode::platformText(plan.vncPort, false);
        }
        platform.replace("%2", QString::number(test.port + 1));
        QCOMPARE(plan.platform, platform);
        if (platform.startsWith("vnc"))
            QCOMPARE(plan.browserPort, port.toInt() != 0 ? port.toInt() : plan.browserPort);
        QCOMPARE(qEnvironmentVariable("QT_QPA_PLATFORM"), platform);
        const bool switchedOff = !platform.isEmpty();
        QCOMPARE(settings->settings()->value("General/RemoteModeEnabled").toBool(), enabled && !switchedOff);
        QCOMPARE(changed.count(), switchedOff ? 1 : 0);
        // Nothing starts before the application object exists.
        QCOMPARE(gateway.starts, 0);
        if (switchedOff) {
            QCOMPARE(changed.at(0).at(0).toBool(), false);
            // On disk at once, and only once: the next start is a normal one.
            QSettings file(settings->settings()->fileName(), QSettings::IniFormat);
            QCOMPARE(file.value("General/RemoteModeEnabled").toBool(), false);
            qunsetenv("QT_QPA_PLATFORM");
            QVERIFY(RemoteMode::settle(*settings, argc, gateway).platform.isEmpty());
            QVERIFY(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"));
        }
    }

    void settleAsksTheGateway()
    {
        ApplicationSettings::destroyInstance();
        ApplicationSettings* settings = ApplicationSettings::instance();
        const Ports test = ports(false, false);
        settings->settings()->setValue("General/RemoteModeEnabled", true);
        settings->settings()->setValue("General/RemoteModePort", test.port);
        RemoteMode::setPluginLookup([](const QString&) { return false; });
        FakeBrowserGateway gateway;
        gateway.lacking = "noVNC is not installed";

        const RemoteMode::Plan plan = RemoteMode::settle(*settings, 1, gateway);
        // Qt's VNC server takes the port itself.
        QCOMPARE(plan.platform, RemoteMode::platformText(test.port, false));
        QCOMPARE(plan.browserPort, 0);
        QCOMPARE(plan.problem, QStringLiteral("noVNC is not installed"));
    }

    void serve_data()
    {
        QTest::addColumn<QString>("lacking");
        QTest::addColumn<QString>("startFailure");
        QTest::addColumn<bool>("browserPort");
        QTest::addColumn<QString>("logged");

        QTest::newRow("serving")
            << ""
            << "" << true
            << "Remote mode : open http://<address of this computer>:5900/ in a web browser "
               "(Qt's VNC server on port 5901)";
        QTest::newRow("gateway fails")
            << ""
            << "websockify ended with exit code 1" << true
            << "Remote mode : no web browser client (websockify ended with exit code 1); "
               "Qt's VNC server listens on port 5901 for VNC clients";
        QTest::newRow("no gateway")
            << "noVNC is not installed"
            << "" << false
            << "Remote mode : no web browser client (noVNC is not installed); Qt's VNC "
               "server listens on port 5901 for VNC clients";
    }

    void serve()
    {
        QFETCH(QString, lacking);
        QFETCH(QString, startFailure);
        QFETCH(bool, browserPort);
        QFETCH(QString, logged);

        RemoteMode::Plan plan;
        plan.platform = "vnc:port=5901";
        plan.browserPort = browserPort ? 5900 : 0;
        plan.vncPort = 5901;
        plan.problem = lacking;
        FakeBrowserGateway gateway;
        gateway.startFailure = startFailure;
        QTest::ignoreMessage(QtInfoMsg, "Remote mode on platform vnc:port=5901");
        QTest::ignoreMessage(startFailure.isEmpty() && lacking.isEmpty() ? QtInfoMsg : QtCriticalMsg,
                             qPrintable(logged));
        RemoteMode::serve(plan, gateway);
        QCOMPARE(gateway.starts, browserPort ? 1 : 0);
        if (browserPort) {
            QCOMPARE(gateway.webPort, 5900);
            QCOMPARE(gateway.vncPort, 5901);
        }
        if (startFailure.isEmpty() && browserPort) {
            // Ending later is logged too; the program goes on.
            QTest::ignoreMessage(QtCriticalMsg,
                                 "Remote mode : no web browser client (websockify crashed); Qt's VNC "
                                 "server listens on port 5901 for VNC clients");
            gateway.end("websockify crashed");
        }
    }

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
