#include "ProcessTable.h"
#include "TestEnvironment.h"
#include "remotedisplay/WebsockifyGateway.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLockFile>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <memory>
#include <sys/time.h>
#include <unistd.h>

// The lines the gateway logs, as Qt's message handler gets them.
class LogCapture
{
public:
    LogCapture() { s_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(s_previous); }

    static QStringList lines()
    {
        QMutexLocker locker(&s_mutex);
        return s_lines;
    }

private:
    static void handle(QtMsgType p_type, const QMessageLogContext& p_context, const QString& p_message)
    {
        if (p_message.startsWith("websockify")) {
            QMutexLocker locker(&s_mutex);
            s_lines << p_message;
            return;
        }
        s_previous(p_type, p_context, p_message);
    }

    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// The gateway with this system's websockify and noVNC: a real child process, real HTTP.
class TestWebsockifyGateway : public QObject
{
    Q_OBJECT

private:
    struct Reply
    {
        int status = 0;
        QByteArray body;
    };

    static Reply get(int p_port, const QString& p_path)
    {
        QNetworkAccessManager network;
        QNetworkReply* reply = network.get(
            QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(p_port).arg(p_path))));
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        Reply result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
        delete reply;
        return result;
    }

    // The first line of the answer to a WebSocket upgrade request with the given header lines
    // ("%1" stands for the gateway's port, "%2" for the next one).
    static QByteArray upgradeAnswer(int p_port, const QStringList& p_headers)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(p_port));
        if (!socket.waitForConnected(10000))
            return "no connection";
        QByteArray request = "GET / HTTP/1.1\r\n";
        for (const QString& header : p_headers)
            request += QString(header)
                           .replace("%1", QString::number(p_port))
                           .replace("%2", QString::number(p_port + 1))
                           .toLatin1() +
                       "\r\n";
        request += "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        socket.write(request);
        while (!socket.canReadLine()) {
            if (!socket.waitForReadyRead(10000))
                return "no answer";
        }
        return socket.readLine().trimmed();
    }

    // A gateway of this system's serving on a free port.
    static std::unique_ptr<WebsockifyGateway>
    serving(int* p_port, const LineBudget& p_logBudget = LineBudget(WebsockifyGateway::logLines,
                                                                    WebsockifyGateway::logWindowMs))
    {
        auto gateway = std::make_unique<WebsockifyGateway>(QString(), QString(), p_logBudget);
        QSignalSpy started(gateway.get(), &BrowserGateway::serving);
        *p_port = BrowserGateway::freePort();
        gateway->start(*p_port, BrowserGateway::freePort());
        if (!started.wait(WebsockifyGateway::startTimeoutMs))
            return nullptr;
        return gateway;
    }

    // A stand-in for websockify: a shell script with the given body.
    static QString script(const QTemporaryDir& p_folder, const QByteArray& p_body)
    {
        const QString path = p_folder.filePath("websockify");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("#!/bin/sh\n" + p_body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private slots:
    void missing_data()
    {
        QTest::addColumn<bool>("program");
        QTest::addColumn<bool>("client");
        QTest::addColumn<QString>("missing");
        QTest::newRow("both there") << true << true << "";
        QTest::newRow("no websockify")
            << false << true << "websockify is not installed (Debian package websockify)";
        QTest::newRow("no noVNC") << true << false << "noVNC is not installed (Debian package novnc)";
        QTest::newRow("neither") << false << false
                                 << "websockify is not installed (Debian package websockify)";
    }

    void missing()
    {
        QFETCH(bool, program);
        QFETCH(bool, client);
        QFETCH(QString, missing);
        QTemporaryDir empty;
        WebsockifyGateway gateway(program ? QString() : empty.filePath("websockify"),
                                  client ? QString() : empty.path());
        QCOMPARE(gateway.missing(), missing);
        if (missing.isEmpty())
            return;
        // Asked to start, it says the same and starts nothing.
        QSignalSpy failed(&gateway, &BrowserGateway::failed);
        gateway.start(BrowserGateway::freePort(), BrowserGateway::freePort());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), missing);
        QCOMPARE(gateway.processId(), 0);
        QVERIFY(!gateway.isServing());
    }

    void indexPage()
    {
        const QString page = QString::fromUtf8(WebsockifyGateway::indexPage("A<B & C"));
        QVERIFY(page.contains("<title>A&lt;B &amp; C</title>"));
        QVERIFY(page.contains("<meta http-equiv=\"refresh\" content=\"0; "
                              "url=vnc.html?autoconnect=true&amp;resize=scale&amp;reconnect=true\">"));
    }

    void clientPage_data()
    {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<bool>("filtered");
        QTest::newRow("page")
            << QByteArray("<html><head><title>x</title></head><body><div id=\"noVNC_container\"></div>"
                          "</body></html>")
            << true;
        QTest::newRow("no head end") << QByteArray("<html><body></body></html>") << false;
        QTest::newRow("body end before head end") << QByteArray("<html></body><head></head></html>") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void clientPage()
    {
        QFETCH(QByteArray, original);
        QFETCH(bool, filtered);
        const QByteArray page = WebsockifyGateway::clientPage(original);
        if (!filtered) {
            QCOMPARE(page, original);
            return;
        }
        // The style in the head, the filter it names in the body, the rest as it was.
        const int style =
            page.indexOf("<style>#noVNC_container canvas { filter: url(#swap-red-blue); }</style>");
        const int filter = page.indexOf("<filter id=\"swap-red-blue\"");
        QVERIFY(style >= 0 && style < page.indexOf("</head>"));
        QVERIFY(filter > page.indexOf("<body>") && filter < page.indexOf("</body>"));
        QVERIFY(page.contains("values=\"0 0 1 0 0  0 1 0 0 0  1 0 0 0 0  0 0 0 1 0\""));
        QByteArray rest = page;
        rest.remove(page.indexOf("<svg"), page.indexOf("</svg>\n") + 7 - page.indexOf("<svg"));
        rest.remove(style, rest.indexOf("</style>\n") + 9 - style);
        QCOMPARE(rest, original);
    }

    void webSocketsOnlyFromThePage_data()
    {
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray accepted = "HTTP/1.1 101 Switching Protocols";
        const QByteArray refused = "HTTP/1.1 403 Forbidden";

        QTest::newRow("the page") << QStringList{"Host: 127.0.0.1:%1", "Origin: http://127.0.0.1:%1"}
                                  << accepted;
        QTest::newRow("the page by a name of the machine")
            << QStringList{"Host: localhost:%1", "Origin: http://localhost:%1"} << accepted;
        QTest::newRow("name in capitals")
            << QStringList{"Host: LocalHost:%1", "Origin: http://localhost:%1"} << accepted;
        QTest::newRow("another site")
            << QStringList{"Host: 127.0.0.1:%1", "Origin: http://evil.example"} << refused;
        QTest::newRow("another site, same port")
            << QStringList{"Host: 127.0.0.1:%1", "Origin: http://evil.example:%1"} << refused;
        QTest::newRow("this machine, another port")
            << QStringList{"Host: 127.0.0.1:%1", "Origin: http://127.0.0.1:%2"} << refused;
        QTest::newRow("another name of the machine")
            << QStringList{"Host: 127.0.0.1:%1", "Origin: http://localhost:%1"} << refused;
        QTest::newRow("https") << QStringList{"Host: 127.0.0.1:%1", "Origin: https://127.0.0.1:%1"}
                               << refused;
        QTest::newRow("opaque origin") << QStringList{"Host: 127.0.0.1:%1", "Origin: null"} << refused;
        QTest::newRow("origin with a path")
            << QStringList{"Host: 127.0.0.1:%1", "Origin: http://127.0.0.1:%1/vnc.html"} << refused;
        // Not a browser (a VNC client through websockify, a script): the page is the only client.
        QTest::newRow("no Origin") << QStringList{"Host: 127.0.0.1:%1"} << refused;
        QTest::newRow("no Host") << QStringList{"Origin: http://127.0.0.1:%1"} << refused;
        QTest::newRow("two Origins") << QStringList{"Host: 127.0.0.1:%1", "Origin: http://127.0.0.1:%1",
                                                    "Origin: http://evil.example"}
                                     << refused;
    }

    void webSocketsOnlyFromThePage()
    {
        QFETCH(QStringList, headers);
        QFETCH(QByteArray, answer);
        int port = 0;
        auto gateway = serving(&port);
        QVERIFY(gateway);
        QCOMPARE(upgradeAnswer(port, headers), answer);
    }

    void servesOnlyTheClient_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("index") << "/" << 200;
        QTest::newRow("client page") << "/vnc.html" << 200;
        QTest::newRow("script") << "/app/ui.js" << 200;
        QTest::newRow("module") << "/core/rfb.js" << 200;
        QTest::newRow("vendor module") << "/vendor/pako/lib/zlib/inflate.js" << 200;
        QTest::newRow("style") << "/app/styles/base.css" << 200;
        QTest::newRow("translation") << "/app/locale/fr.json" << 200;
        QTest::newRow("icon") << "/app/images/icons/novnc-16x16.png" << 200;
        QTest::newRow("noVNC's lite page") << "/vnc_lite.html" << 404;
        QTest::newRow("noVNC's auto page") << "/vnc_auto.html" << 404;
        QTest::newRow("folder listing") << "/app/" << 404;
        QTest::newRow("nested folder listing") << "/vendor/pako/" << 404;
        QTest::newRow("noVNC's tools") << "/utils/novnc_proxy" << 404;
        QTest::newRow("not a web file") << "/app/locale/README" << 404;
        QTest::newRow("gateway's module") << "/plugin/velmira_gate.py" << 404;
        QTest::newRow("gateway's module, above") << "/../plugin/velmira_gate.py" << 404;
        QTest::newRow("owner's lock, above") << "/../owner.lock" << 404;
        QTest::newRow("outside") << "/../../etc/passwd" << 404;
    }

    void servesOnlyTheClient()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        int port = 0;
        auto gateway = serving(&port);
        QVERIFY(gateway);
        QCOMPARE(get(port, path).status, status);
    }

    void clientFiles()
    {
        const QStringList files = WebsockifyGateway::clientFiles("/usr/share/novnc");
        for (const char* file : {"app/ui.js", "app/error-handler.js", "app/styles/base.css",
                                 "app/locale/fr.json", "app/sounds/bell.oga", "core/rfb.js",
                                 "core/decoders/tight.js", "vendor/pako/lib/zlib/inflate.js"})
            QVERIFY2(files.contains(file), qPrintable(file));
        for (const QString& file : files) {
            QVERIFY2(QRegularExpression("^(app|core|vendor)/").match(file).hasMatch(), qPrintable(file));
            QVERIFY2(QRegularExpression("\\.(js|css|svg|png|json|ttf|woff|mp3|oga)$").match(file).hasMatch(),
                     qPrintable(file));
        }
    }

    void floodLeavesTheLogBounded()
    {
        // Two lines in a window of two seconds.
        const LineBudget budget(2, 2000);
        LogCapture capture;
        QElapsedTimer clock;
        clock.start();
        int port = 0;
        auto gateway = serving(&port, budget);
        QVERIFY(gateway);
        // Anyone on the network: each refused connection and each missing file makes websockify
        // write a line.
        constexpr int connections = 150;
        for (int batch = 0; batch < connections; batch += 15) {
            std::vector<std::unique_ptr<QTcpSocket>> sockets;
            for (int i = 0; i < 15; ++i) {
                auto socket = std::make_unique<QTcpSocket>();
                socket->connectToHost(QHostAddress::LocalHost, quint16(port));
                QVERIFY(socket->waitForConnected(10000));
                socket->write(
                    i % 2 ? QByteArray("GET /missing-" + QByteArray::number(batch + i) +
                                       " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                          : QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://evil.example\r\n"
                                       "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                       "Sec-WebSocket-Version: 13\r\n\r\n"));
                sockets.push_back(std::move(socket));
            }
            for (auto& socket : sockets) {
                while (socket->state() == QAbstractSocket::ConnectedState)
                    QVERIFY(socket->waitForDisconnected(10000) ||
                            socket->state() != QAbstractSocket::ConnectedState);
            }
        }
        const qint64 floodEnd = clock.elapsed();

        auto logged = [] {
            int count = 0;
            for (const QString& line : LogCapture::lines())
                count += line.startsWith("websockify: ") && !line.contains(" lines not logged ");
            return count;
        };
        QRegularExpression summary("^websockify: (\\d+) lines not logged \\(at most 2 every 2 s\\)$");
        auto notLogged = [&summary] {
            int count = 0;
            for (const QString& line : LogCapture::lines()) {
                const QRegularExpressionMatch match = summary.match(line);
                if (match.hasMatch())
                    count += match.captured(1).toInt();
            }
            return count;
        };
        // At most the budget in every window the flood lasted.
        const int windows = int(floodEnd / 2000) + 1;
        QVERIFY2(logged() <= 2 * windows, qPrintable(LogCapture::lines().join('\n')));
        // The log says how many it did not get, once their window has ended: every line of the
        // flood is counted.
        QTRY_VERIFY_WITH_TIMEOUT(logged() + notLogged() >= connections, 20000);
        QVERIFY(logged() <= 2 * (int(clock.elapsed() / 2000) + 1));
        gateway.reset();
        QVERIFY(LogCapture::lines().contains("websockify stopped"));
    }

    void servesTheClientAndStops()
    {
        WebsockifyGateway gateway;
        QVERIFY2(gateway.missing().isEmpty(), qPrintable(gateway.missing()));
        QSignalSpy serving(&gateway, &BrowserGateway::serving);
        QSignalSpy failed(&gateway, &BrowserGateway::failed);
        const int port = BrowserGateway::freePort();
        gateway.start(port, BrowserGateway::freePort());
        QVERIFY(serving.wait(WebsockifyGateway::startTimeoutMs));
        QVERIFY(gateway.isServing());
        QVERIFY(failed.isEmpty());
        const qint64 pid = gateway.processId();
        QVERIFY(ProcessTable::alive(pid));
        // In a group of its own, which stop() ends as a whole.
        QCOMPARE(ProcessTable::entry(pid).group, pid);
        const QString folder = gateway.webFolder();
        QVERIFY(QFile::exists(folder + "/index.html"));
        // The web folder lies in a private folder of the gateway with the owner's lock.
        const QString gatewayFolder = QFileInfo(folder).absolutePath();
        QVERIFY(QFileInfo(gatewayFolder).fileName().startsWith(WebsockifyGateway::folderPrefix()));
        QVERIFY(QFile::exists(gatewayFolder + "/owner.lock"));
        QCOMPARE(QFile::permissions(gatewayFolder) & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther |
                                                      QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup),
                 QFile::Permissions());

        const Reply index = get(port, "/");
        QCOMPARE(index.status, 200);
        QVERIFY(index.body.contains("url=vnc.html?autoconnect=true"));
        const Reply client = get(port, "/vnc.html");
        QCOMPARE(client.status, 200);
        QVERIFY(client.body.contains("noVNC"));
        QVERIFY(client.body.contains("swap-red-blue"));
        QCOMPARE(get(port, "/app/ui.js").status, 200);
        // Another port of this machine would be no secret: nothing outside the folder is served.
        QCOMPARE(get(port, "/../../etc/passwd").status, 404);

        gateway.stop();
        QVERIFY(!gateway.isServing());
        QCOMPARE(gateway.processId(), 0);
        QVERIFY(!ProcessTable::alive(pid));
        QVERIFY(ProcessTable::groupMembers(pid).isEmpty());
        QVERIFY(!QFile::exists(folder));
        QVERIFY(!QFile::exists(gatewayFolder));
        QVERIFY(failed.isEmpty());
        QVERIFY(BrowserGateway::portFree(port));
    }

    void portInUse()
    {
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::Any, 0));
        WebsockifyGateway gateway;
        QSignalSpy serving(&gateway, &BrowserGateway::serving);
        QSignalSpy failed(&gateway, &BrowserGateway::failed);
        gateway.start(other.serverPort(), BrowserGateway::freePort());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("port %1 is in use").arg(other.serverPort()));
        QVERIFY(serving.isEmpty());
        QCOMPARE(gateway.processId(), 0);
    }

    void endsByItself_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        QTest::newRow("exit code, last lines kept")
            << QByteArray("echo one; echo two; echo 'Address already in use' >&2; exit 3")
            << "websockify ended with exit code 3 (one | two | Address already in use)";
        QTest::newRow("no output") << QByteArray("exit 1") << "websockify ended with exit code 1";
        QTest::newRow("killed") << QByteArray("kill -9 $$") << "websockify crashed";
    }

    void endsByItself()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        WebsockifyGateway gateway(script(folder, body));
        QVERIFY(gateway.missing().isEmpty());
        QSignalSpy failed(&gateway, &BrowserGateway::failed);
        gateway.start(BrowserGateway::freePort(), BrowserGateway::freePort());
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), reason);
        QVERIFY(!gateway.isServing());
        QVERIFY(gateway.webFolder().isEmpty());
        // A new start after the failure runs again.
        gateway.start(BrowserGateway::freePort(), BrowserGateway::freePort());
        QVERIFY(failed.wait(10000));
    }

    void notAProgram()
    {
        QTemporaryDir folder;
        const QString path = script(folder, "exit 0");
        // Executable, but nothing the system can run.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\x7f"
                   "ELF garbage");
        file.close();
        WebsockifyGateway gateway(path);
        QSignalSpy failed(&gateway, &BrowserGateway::failed);
        gateway.start(BrowserGateway::freePort(), BrowserGateway::freePort());
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY2(failed.at(0).at(0).toString().startsWith("websockify could not be started: "),
                 qPrintable(failed.at(0).at(0).toString()));
    }

    void killedWhileServing()
    {
        WebsockifyGateway gateway;
        QSignalSpy serving(&gateway, &BrowserGateway::serving);
        QSignalSpy failed(&gateway, &BrowserGateway::failed);
        gateway.start(BrowserGateway::freePort(), BrowserGateway::freePort());
        QVERIFY(serving.wait(WebsockifyGateway::startTimeoutMs));
        QVERIFY(ProcessTable::signalProcess(gateway.processId(), SIGKILL));
        QVERIFY(failed.wait(10000));
        // With the lines websockify wrote before.
        const QString reason = failed.at(0).at(0).toString();
        QVERIFY2(reason.startsWith("websockify crashed (WebSocket server settings:"), qPrintable(reason));
        QVERIFY(!gateway.isServing());
    }

    void endsWithItsOwner()
    {
        // websockify started by a gateway in a process that is then killed outright (no stop, no
        // destructor): it must not stay. The owner is a child of this test, the same binary
        // asked to do just that.
        QProcess owner;
        owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The web folder of a killed owner stays: in a folder of the test.
        QTemporaryDir temporary;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", temporary.path());
        owner.setProcessEnvironment(environment);
        owner.start(QCoreApplication::applicationFilePath(), {"ownerThatIsKilled"});
        QVERIFY(owner.waitForReadyRead(WebsockifyGateway::startTimeoutMs));
        const qint64 websockify = owner.readLine().trimmed().toLongLong();
        QVERIFY(websockify > 0);
        QVERIFY(ProcessTable::alive(websockify));
        owner.kill();
        QVERIFY(owner.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessTable::alive(websockify), 10000);
        // The handler of the connection that found websockify listening ends by itself.
        QTRY_VERIFY_WITH_TIMEOUT(ProcessTable::groupMembers(websockify).isEmpty(), 10000);

        // Its folder stayed behind, and goes at the next start.
        const QStringList left =
            QDir(temporary.path())
                .entryList({WebsockifyGateway::folderPrefix() + "*"}, QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(left.size(), 1);
        QCOMPARE(WebsockifyGateway::removeLeftovers(temporary.path()), 1);
        QVERIFY(!QFileInfo::exists(temporary.filePath(left.first())));
        // Debian's noVNC, linked from it, is untouched.
        QVERIFY(QFile::exists("/usr/share/novnc/app/ui.js"));
    }

    void onlyLeftoversGo_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        QTest::newRow("owner ended, its lock left") << "ended" << true;
        QTest::newRow("no owner, an hour old") << "unowned old" << true;
        QTest::newRow("owner running") << "running" << false;
        QTest::newRow("no owner, just made") << "unowned new" << false;
        QTest::newRow("another user's, owner ended") << "another user's" << false;
        QTest::newRow("link to a leftover") << "link" << false;
        QTest::newRow("a file of that name") << "file" << false;
        QTest::newRow("another name") << "another name" << false;
    }

    void onlyLeftoversGo()
    {
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        QTemporaryDir temporary;
        const QByteArray previousTemporary = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporary.path()));
        auto restore = qScopeGuard([&] { qputenv("TMPDIR", previousTemporary); });

        QString path = temporary.filePath(WebsockifyGateway::folderPrefix() + "left");
        // A lock whose process has ended, as a killed owner leaves it.
        auto endedOwnerIn = [](const QString& p_folder) {
            QProcess ended;
            ended.start("true", QStringList());
            if (!ended.waitForStarted())
                return false;
            const qint64 pid = ended.processId();
            ended.waitForFinished();
            QFile lock(p_folder + "/owner.lock");
            return lock.open(QIODevice::WriteOnly) &&
                   lock.write(QByteArray::number(pid) + "\n" + QCoreApplication::applicationName().toUtf8() +
                              "\n" + QSysInfo::machineHostName().toUtf8() + "\n") > 0;
        };
        WebsockifyGateway running(script(temporary, "exec sleep 60"));
        if (kind == "running") {
            running.start(BrowserGateway::freePort(), BrowserGateway::freePort());
            QVERIFY(!running.webFolder().isEmpty());
            path = QFileInfo(running.webFolder()).absolutePath();
        } else if (kind == "file") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == "link") {
            const QString target = temporary.filePath("target");
            QVERIFY(QDir().mkdir(target));
            QVERIFY(endedOwnerIn(target));
            QVERIFY(QFile::link(target, path));
        } else {
            if (kind == "another name")
                path = temporary.filePath("other-browser-left");
            QVERIFY(QDir().mkdir(path));
            QVERIFY(QDir(path).mkpath("web/app"));
            if (kind == "ended" || kind == "another user's" || kind == "another name")
                QVERIFY(endedOwnerIn(path));
            if (kind == "unowned old") {
                const timeval anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
                QCOMPARE(::utimes(QFile::encodeName(path).constData(), anHourAgo), 0);
            }
            if (kind == "another user's") {
                if (::geteuid() != 0)
                    VELMIRA_SKIP_UNLESS_CI("handing a folder to another user needs root");
                QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
            }
        }

        QCOMPARE(WebsockifyGateway::removeLeftovers(temporary.path()), removed ? 1 : 0);
        QCOMPARE(QFileInfo(path).exists() || QFileInfo(path).isSymLink(), !removed);
        if (kind == "link")
            QVERIFY(QFile::exists(temporary.filePath("target/owner.lock")));
        if (kind == "running") {
            QVERIFY(QFile::exists(running.webFolder() + "/index.html"));
            running.stop();
            QVERIFY(!QFileInfo::exists(path));
        }
    }
};

// The owner of endsWithItsOwner: starts a gateway, prints websockify's process id once it serves,
// and waits to be killed.
static int runOwner(int p_argc, char** p_argv)
{
    QCoreApplication application(p_argc, p_argv);
    WebsockifyGateway gateway;
    QObject::connect(&gateway, &BrowserGateway::serving, [&gateway] {
        QFile out;
        out.open(stdout, QIODevice::WriteOnly);
        out.write(QByteArray::number(gateway.processId()) + "\n");
        out.flush();
    });
    QObject::connect(&gateway, &BrowserGateway::failed, [](const QString& p_reason) {
        qWarning("%s", qPrintable(p_reason));
        QCoreApplication::exit(1);
    });
    gateway.start(BrowserGateway::freePort(), BrowserGateway::freePort());
    return application.exec();
}

int main(int argc, char** argv)
{
    if (argc == 2 && QByteArray(argv[1]) == "ownerThatIsKilled")
        return runOwner(argc, argv);
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    TestWebsockifyGateway test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_websockifygateway.moc"
