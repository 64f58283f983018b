#include "ProcessTable.h"
#include "TestEnvironment.h"
#include "remotedisplay/WebsockifyGateway.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostInfo>
#include <QLocalServer>
#include <QLockFile>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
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
    // Each capture starts empty: lines of an earlier function's gateway are not this one's.
    LogCapture()
    {
        {
            QMutexLocker locker(&s_mutex);
            s_lines.clear();
        }
        s_previous = qInstallMessageHandler(&LogCapture::handle);
    }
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

    // The head of the gateway's answer (status line and header lines, up to the empty line) to
    // p_request sent from p_source, one of this machine's addresses.
    static QByteArray answerHead(int p_port, const QByteArray& p_request,
                                 const QHostAddress& p_source = QHostAddress(QHostAddress::LocalHost))
    {
        QTcpSocket socket;
        if (!socket.bind(p_source))
            return "cannot bind";
        socket.connectToHost(QHostAddress::LocalHost, quint16(p_port));
        if (!socket.waitForConnected(10000))
            return "no connection";
        socket.write(p_request);
        // The event loop runs meanwhile: the gateway's output is read as in the program.
        QByteArray head;
        QElapsedTimer clock;
        clock.start();
        while (!head.contains("\r\n\r\n")) {
            QTest::qWait(20);
            head += socket.readAll();
            if (clock.elapsed() > 10000 ||
                (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0))
                return head.isEmpty() ? QByteArray("no answer") : head;
        }
        return head.left(head.indexOf("\r\n\r\n") + 2);
    }

    // The status code of an answer's head ("200").
    static QByteArray status(const QByteArray& p_head)
    {
        return p_head.startsWith("HTTP/1.") ? p_head.mid(9, 3) : p_head.left(60);
    }

    static QByteArray upgradeRequest(const QByteArray& p_host, const QByteArray& p_origin)
    {
        return "GET / HTTP/1.1\r\nHost: " + p_host + "\r\nOrigin: " + p_origin +
               "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    }

    // An IPv4 address of one of this machine's interfaces other than loopback; null when it has none.
    static QHostAddress ownNonLoopbackAddress()
    {
        for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                return address;
        }
        return {};
    }

    // A gateway of this system's serving on a free port.
    static std::unique_ptr<WebsockifyGateway>
    serving(int* p_port,
            const LineBudget& p_logBudget = LineBudget(WebsockifyGateway::logLines,
                                                       WebsockifyGateway::logWindowMs),
            const QString& p_vncServer = noVncServer())
    {
        auto gateway = std::make_unique<WebsockifyGateway>(QString(), QString(), p_logBudget);
        QSignalSpy started(gateway.get(), &BrowserGateway::serving);
        *p_port = BrowserGateway::freePort();
        gateway->start(*p_port, p_vncServer);
        if (!started.wait(WebsockifyGateway::startTimeoutMs))
            return nullptr;
        return gateway;
    }

    // Where no VNC server listens: the page's WebSocket is accepted, then closed.
    static QString noVncServer() { return QDir::temp().filePath("no-vnc-server"); }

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

    // The processes websockify has for its connections.
    static int handlers(qint64 p_gateway)
    {
        return int(ProcessTable::find([p_gateway](const ProcessTable::Entry& p_entry) {
                       return p_entry.parent == p_gateway;
                   }).size());
    }

    // Client connections, each with the address of this machine it comes from.
    struct HeldConnections
    {
        std::vector<std::pair<QHostAddress, std::unique_ptr<QTcpSocket>>> sockets;

        int open(const QHostAddress& p_source = QHostAddress()) const
        {
            int count = 0;
            for (const auto& [source, socket] : sockets)
                count += (p_source.isNull() || source == p_source) &&
                         socket->state() == QAbstractSocket::ConnectedState;
            return count;
        }
    };

    // Connections from p_sources (addresses of this machine) in turn, p_each from each, in the
    // order they are made, each sending p_request: the gateway either closes each at once or gives
    // it a process of its own.
    static bool holdConnections(int p_port, const QList<QHostAddress>& p_sources, int p_each,
                                const QByteArray& p_request, HeldConnections& p_held)
    {
        for (const QHostAddress& source : p_sources) {
            for (int i = 0; i < p_each; ++i) {
                auto socket = std::make_unique<QTcpSocket>();
                if (!socket->bind(source))
                    return false;
                socket->connectToHost(QHostAddress::LocalHost, quint16(p_port));
                if (!socket->waitForConnected(10000))
                    return false;
                socket->write(p_request);
                socket->flush();
                p_held.sockets.emplace_back(source, std::move(socket));
            }
        }
        return true;
    }

    // The number of websockify's processes once the gateway has decided on every held connection
    // (each closed, or held by a process) and the number has stayed the same for half a second;
    // -1 when that takes more than p_withinMs. A busy machine's websockify starts a few processes
    // a second.
    static int settledHandlers(qint64 p_gateway, const HeldConnections& p_held, int p_withinMs)
    {
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer unchanged;
        int last = -1;
        while (clock.elapsed() < p_withinMs) {
            QTest::qWait(50);
            const int now = handlers(p_gateway);
            // Every connection still open held by a process: none waits for the gateway any more.
            const bool decided = now == p_held.open();
            if (!decided || now != last) {
                last = decided ? now : -1;
                unchanged.start();
            } else if (unchanged.elapsed() >= 500) {
                return now;
            }
        }
        return -1;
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
        gateway.start(BrowserGateway::freePort(), noVncServer());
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

    // A page of another site may make its own name lead to this machine (DNS rebinding): it is
    // then same-origin with itself. Only the machine's own names and addresses are answered.
    void answersOnlyToTheMachinesNames_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("answered");
        const QString name = QHostInfo::localHostName().toLower();
        QTest::newRow("loopback address") << "127.0.0.1" << true;
        QTest::newRow("another loopback address") << "127.0.0.2" << true;
        QTest::newRow("localhost") << "localhost" << true;
        QTest::newRow("host name") << name << true;
        QTest::newRow("host name in capitals") << name.toUpper() << true;
        QTest::newRow("host name .local") << name.section('.', 0, 0) + ".local" << true;
        const QHostAddress own = ownNonLoopbackAddress();
        if (!own.isNull())
            QTest::newRow("address of an interface") << own.toString() << true;
        QTest::newRow("another site") << "evil.example" << false;
        QTest::newRow("the host name inside another") << name + ".evil.example" << false;
        QTest::newRow("an address of another machine") << "203.0.113.9" << false;
        QTest::newRow("every address") << "0.0.0.0" << false;
        QTest::newRow("empty") << "" << false;
    }

    void answersOnlyToTheMachinesNames()
    {
        QFETCH(QString, host);
        QFETCH(bool, answered);
        int port = 0;
        auto gateway = serving(&port);
        QVERIFY(gateway);
        const QByteArray authority =
            (host.isEmpty() ? QString() : host + ':' + QString::number(port)).toLatin1();
        const QByteArray page = answerHead(port, "GET /vnc.html HTTP/1.1\r\nHost: " + authority +
                                                     "\r\nConnection: close\r\n\r\n");
        QVERIFY2(status(page) == (answered ? "200" : "403"), page.constData());
        const QByteArray upgrade = answerHead(port, upgradeRequest(authority, "http://" + authority));
        QVERIFY2(status(upgrade) == (answered ? "101" : "403"), upgrade.constData());
    }

    // Framed in another site's page, the interface would take clicks the user meant for that page.
    void pagesCannotBeFramed_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("index") << QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                               << QByteArray("200");
        QTest::newRow("client page") << QByteArray("GET /vnc.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                                     << QByteArray("200");
        QTest::newRow("head") << QByteArray("HEAD /vnc.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                              << QByteArray("200");
        QTest::newRow("missing file")
            << QByteArray("GET /none.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << QByteArray("404");
        QTest::newRow("foreign name")
            << QByteArray("GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n") << QByteArray("403");
    }

    void pagesCannotBeFramed()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, expected);
        int port = 0;
        auto gateway = serving(&port);
        QVERIFY(gateway);
        const QByteArray head = answerHead(port, request);
        QVERIFY2(status(head) == expected, head.constData());
        QVERIFY2(head.contains("\r\nX-Frame-Options: DENY\r\n"), head.constData());
        QVERIFY2(head.contains("\r\nContent-Security-Policy: frame-ancestors 'none'\r\n"), head.constData());
    }

    // Connections that never finish their request, from one address: each would hold a process of
    // websockify as long as its client wished.
    void heldConnectionsAreBoundedPerAddress()
    {
        int port = 0;
        auto gateway = serving(&port);
        QVERIFY(gateway);
        const qint64 pid = gateway->processId();
        QElapsedTimer clock;
        clock.start();
        HeldConnections held;
        QVERIFY(holdConnections(port, {QHostAddress(QHostAddress::LocalHost)}, 80, "GET /vnc.ht", held));
        // Sixteen processes for that address, the other connections closed; counted before the
        // first held request's ten seconds are over.
        const int settled = settledHandlers(pid, held, 8000);
        QVERIFY2(settled == 16, qPrintable(QStringLiteral("%1 processes (%2 now), %3 connections open")
                                               .arg(settled)
                                               .arg(handlers(pid))
                                               .arg(held.open())));
        // The venue's own browser, from another address, still gets the page and its WebSocket.
        const QHostAddress venue("127.0.0.2");
        const QByteArray page =
            answerHead(port, "GET /vnc.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", venue);
        QVERIFY2(status(page) == "200", page.constData());
        const QByteArray host = "127.0.0.1:" + QByteArray::number(port);
        const QByteArray upgrade = answerHead(port, upgradeRequest(host, "http://" + host), venue);
        QVERIFY2(status(upgrade) == "101", upgrade.constData());
        // The held ones end by themselves: a request has ten seconds.
        for (auto& socket : held.sockets) {
            while (socket.second->state() == QAbstractSocket::ConnectedState && clock.elapsed() < 40000)
                socket.second->waitForDisconnected(1000);
            QVERIFY(socket.second->state() != QAbstractSocket::ConnectedState);
        }
        QVERIFY2(clock.elapsed() >= 10000 - 1000, qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(handlers(pid), 0, 10000);
    }

    // WebSockets of the page (not bounded in time) held open from several addresses: 48 processes
    // at most, 16 from each address; a connection beyond them, from an address not yet seen, is
    // closed at once as well.
    void heldConnectionsAreBoundedInAll()
    {
        // A VNC server that keeps every connection: each WebSocket stays open.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QLocalServer vnc;
        vnc.setMaxPendingConnections(100);
        QVERIFY(vnc.listen(folder.filePath(QStringLiteral("vnc"))));
        int port = 0;
        auto gateway = serving(&port, LineBudget(WebsockifyGateway::logLines, WebsockifyGateway::logWindowMs),
                               vnc.fullServerName());
        QVERIFY(gateway);
        const qint64 pid = gateway->processId();
        const QByteArray host = "127.0.0.1:" + QByteArray::number(port);
        const QList<QHostAddress> sources = {QHostAddress("127.0.0.1"), QHostAddress("127.0.0.3"),
                                             QHostAddress("127.0.0.4"), QHostAddress("127.0.0.5")};
        HeldConnections held;
        QVERIFY(holdConnections(port, sources, 20, upgradeRequest(host, "http://" + host), held));
        const int settled = settledHandlers(pid, held, 90000);
        QStringList perSource;
        for (const QHostAddress& source : sources)
            perSource << QStringLiteral("%1: %2").arg(source.toString()).arg(held.open(source));
        const QString counts = QStringLiteral("%1 processes (%2 now); connections open from %3")
                                   .arg(settled)
                                   .arg(handlers(pid))
                                   .arg(perSource.join(QStringLiteral(", ")));
        QVERIFY2(settled == 48, qPrintable(counts));
        for (const QHostAddress& source : sources)
            QVERIFY2(held.open(source) <= 16, qPrintable(counts));
        const QByteArray refused =
            answerHead(port, "GET /vnc.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
                       QHostAddress("127.0.0.6"));
        QVERIFY2(refused == "no answer", refused.constData());
        // Their processes end with the WebSockets.
        held.sockets.clear();
        QTRY_COMPARE_WITH_TIMEOUT(handlers(pid), 0, 60000);
    }

    // Long request lines make long log lines: the budget of lines would not bound the log.
    void longLinesAreCut()
    {
        LogCapture capture;
        const int before = LogCapture::lines().size();
        int port = 0;
        auto gateway = serving(&port);
        QVERIFY(gateway);
        const QByteArray line =
            "GET /" + QByteArray(65000, 'A') + " more HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        for (int i = 0; i < 3; ++i) {
            const QByteArray head = answerHead(port, line);
            QVERIFY2(status(head) == "400", head.left(100).constData());
        }
        auto longLogged = [before] { return LogCapture::lines().mid(before).filter("AAAAAAAAAA"); };
        QTRY_COMPARE_WITH_TIMEOUT(longLogged().size(), 3, 10000);
        for (const QString& logged : longLogged()) {
            QVERIFY2(logged.size() < 400, qPrintable(QString::number(logged.size())));
            QVERIFY2(logged.contains(QRegularExpression(" \\[\\d+ more characters\\]$")), qPrintable(logged));
        }
    }

    // "N lines not logged" comes when their window closes, not at the next tick of a clock of its
    // own.
    void refusedLinesAreToldWhenTheirWindowCloses()
    {
        constexpr int windowMs = 6000;
        LogCapture capture;
        const int before = LogCapture::lines().size();
        int port = 0;
        auto gateway = serving(&port, LineBudget(1, windowMs));
        QVERIFY(gateway);
        auto summaries = [before] {
            return LogCapture::lines().mid(before).filter(
                QRegularExpression("^websockify: \\d+ lines not logged"));
        };
        // websockify's own lines at its start fill the first window.
        QTRY_COMPARE_WITH_TIMEOUT(summaries().size(), 1, 2 * windowMs);
        QTest::qWait(1000);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 3; ++i) {
            const QByteArray head = answerHead(port, "GET / more HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            QVERIFY2(status(head) == "400", head.constData());
        }
        QTRY_COMPARE_WITH_TIMEOUT(summaries().size(), 2, 3 * windowMs);
        QVERIFY2(clock.elapsed() < windowMs + 2500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(summaries().last() == "websockify: 2 lines not logged (at most 1 every 6 s)",
                 qPrintable(summaries().last()));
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
        gateway.start(port, noVncServer());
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
        // Served as noVNC has it: the VNC server sends the pixels in the format the client asks for.
        QVERIFY(!client.body.contains("filter"));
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
        gateway.start(other.serverPort(), noVncServer());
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
        gateway.start(BrowserGateway::freePort(), noVncServer());
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), reason);
        QVERIFY(!gateway.isServing());
        QVERIFY(gateway.webFolder().isEmpty());
        // A new start after the failure runs again.
        gateway.start(BrowserGateway::freePort(), noVncServer());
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
        gateway.start(BrowserGateway::freePort(), noVncServer());
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY2(failed.at(0).at(0).toString().startsWith("websockify could not be started: "),
                 qPrintable(failed.at(0).at(0).toString()));
    }

    void killedWhileServing()
    {
        WebsockifyGateway gateway;
        QSignalSpy serving(&gateway, &BrowserGateway::serving);
        QSignalSpy failed(&gateway, &BrowserGateway::failed);
        gateway.start(BrowserGateway::freePort(), noVncServer());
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
            running.start(BrowserGateway::freePort(), noVncServer());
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
    gateway.start(BrowserGateway::freePort(), QDir::temp().filePath("no-vnc-server"));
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
