#include "ProcessTable.h"
#include "TestEnvironment.h"
#include "remotedisplay/WebsockifyGateway.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>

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
        QVERIFY(::kill(pid_t(gateway.processId()), SIGKILL) == 0);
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
