#include "HeadlessBrowser.h"
#include "ProcessTable.h"
#include "ProgramRun.h"
#include "TestEnvironment.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QImage>
#include <QNetworkInterface>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <unistd.h>

using ProgramRun::Home;
using ProgramRun::quit;
using ProgramRun::start;
using ProgramRun::waitForWindow;

// Remote mode as a user meets it: the program started with remote mode on in its settings, the
// interface opened in a web browser (headless Chromium) on the remote-mode port, the program
// quit, and the next start a normal one. Nothing the program started may stay behind.
class TestRemoteBrowser : public QObject
{
    Q_OBJECT

private:
    // A port whose next one is free too: the browsers' and Qt's VNC server's.
    static int freePortPair()
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            QTcpServer first;
            QTcpServer next;
            if (first.listen(QHostAddress::Any, 0) && first.serverPort() < 65535 &&
                next.listen(QHostAddress::Any, first.serverPort() + 1))
                return first.serverPort();
        }
        return 0;
    }

    // The processes the program started whose command line holds p_name.
    static QList<qint64> childrenNamed(const QProcess& p_program, const QString& p_name)
    {
        QList<qint64> result;
        for (qint64 child : ProcessTable::childrenOf(p_program.processId())) {
            const QStringList arguments = ProcessTable::commandLine(child);
            if (!arguments.isEmpty() && QFileInfo(arguments.first()).fileName() == p_name)
                result << child;
            else if (p_name == "websockify" && arguments.join(' ').contains("websockify"))
                result << child;
        }
        return result;
    }

    // The websockify processes the program started.
    static QList<qint64> gatewaysOf(const QProcess& p_program)
    {
        return childrenNamed(p_program, "websockify");
    }

    // The program and every process below it.
    static QList<qint64> processTree(qint64 p_root)
    {
        QList<qint64> tree{p_root};
        for (int i = 0; i < tree.size(); ++i)
            tree << ProcessTable::childrenOf(tree.at(i));
        return tree;
    }

    // The TCP ports the processes listen on (IPv4 and IPv6), as Linux's /proc shows them.
    static QSet<int> listeningPorts(const QList<qint64>& p_processes)
    {
        QSet<QString> sockets;
        for (qint64 pid : p_processes) {
            const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
            for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
                // "socket:[inode]" (QFileInfo takes it for a path).
                char buffer[128] = {};
                const ssize_t length =
                    ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), buffer, sizeof buffer - 1);
                const QString name = length > 0 ? QString::fromLatin1(buffer, int(length)) : QString();
                if (name.startsWith("socket:["))
                    sockets << name.mid(8, name.size() - 9);
            }
        }
        QSet<int> ports;
        for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
            QFile file(table);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : file.readAll().split('\n').mid(1)) {
                const QList<QByteArray> fields = line.simplified().split(' ');
                // "sl local remote st ... inode": 0A is LISTEN.
                if (fields.size() < 10 || fields.at(3) != "0A" ||
                    !sockets.contains(QString::fromLatin1(fields.at(9))))
                    continue;
                ports << fields.at(1).split(':').last().toInt(nullptr, 16);
            }
        }
        return ports;
    }

    // An IPv4 address of one of this machine's interfaces other than loopback; null when none.
    static QHostAddress ownNonLoopbackAddress()
    {
        for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                return address;
        }
        return {};
    }

    // Whether a connection from p_address to p_address:p_port (another computer's way in, on
    // this machine) is accepted.
    static bool acceptsFrom(const QHostAddress& p_address, int p_port)
    {
        QTcpSocket socket;
        if (!socket.bind(p_address))
            return false;
        socket.connectToHost(p_address, quint16(p_port));
        return socket.waitForConnected(5000);
    }

    static QString log(const Home& p_home)
    {
        QString text;
        for (const QString& name : p_home.logFiles()) {
            QFile file(p_home.logs() + "/" + name);
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromLocal8Bit(file.readAll());
        }
        return text;
    }

    static bool waitForLog(const Home& p_home, const QString& p_text, QProcess& p_program)
    {
        QDeadlineTimer deadline(60000);
        while (!log(p_home).contains(p_text)) {
            if (deadline.hasExpired() || p_program.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(100);
        }
        return true;
    }

    // The first line of the answer to a WebSocket upgrade on p_port from a page of p_origin.
    static QByteArray upgradeFrom(int p_port, const QByteArray& p_origin)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(p_port));
        if (!socket.waitForConnected(10000))
            return "no connection";
        socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(p_port) +
                     "\r\nOrigin: " + p_origin +
                     "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        while (!socket.canReadLine()) {
            if (!socket.waitForReadyRead(10000))
                return "no answer";
        }
        return socket.readLine().trimmed();
    }

    static QStringList browserFolders(const Home& p_home)
    {
        return QDir(p_home.path("tmp")).entryList({"velmira-browser-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // A colour with its lowest bits dropped: the way to the browser may round them.
    static quint32 rgb565(QRgb p_colour)
    {
        return ((qRed(p_colour) >> 3) << 11) | ((qGreen(p_colour) >> 2) << 5) | (qBlue(p_colour) >> 3);
    }

    // The share of the image's pixels that have the colour (scaling blends the edges only).
    static double share(const QImage& p_image, quint32 p_colour)
    {
        const QImage image = p_image.convertToFormat(QImage::Format_RGB32);
        qint64 same = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                same += rgb565(line[x]) == p_colour;
        }
        return double(same) / (double(image.width()) * image.height());
    }

    // The commonest colour of the image.
    static quint32 commonest(const QImage& p_image)
    {
        QHash<quint32, int> counts;
        const QImage image = p_image.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                ++counts[rgb565(line[x])];
        }
        return std::max_element(counts.cbegin(), counts.cend()).key();
    }

    // Whether the browser's picture shows the window of the grab: the window's background (the
    // grab's commonest colour) and the header's (at the top of the grab) cover the picture much as
    // they cover the grab. The page shown may have changed since the grab; those two stay.
    static bool showsWindow(const QImage& p_shot, const QImage& p_grab, QString* p_why)
    {
        if (p_shot.isNull()) {
            *p_why = "no screenshot";
            return false;
        }
        const quint32 background = commonest(p_grab);
        const quint32 header = rgb565(p_grab.pixel(p_grab.width() / 2, 2));
        if (header == background) {
            *p_why = "the grab shows no header";
            return false;
        }
        for (quint32 colour : {background, header}) {
            const double inGrab = share(p_grab, colour);
            const double seen = share(p_shot, colour);
            if (seen < inGrab / 3) {
                *p_why = QStringLiteral(
                             "colour %1 (RGB565) covers %2 % of the grab but %3 % of the browser's picture")
                             .arg(colour, 4, 16, QLatin1Char('0'))
                             .arg(inGrab * 100, 0, 'f', 1)
                             .arg(seen * 100, 0, 'f', 1);
                return false;
            }
        }
        return true;
    }

private slots:
    void showsTheInterfaceInABrowser()
    {
        Home home;
        const int port = freePortPair();
        QVERIFY(port > 0);
        home.setRemoteMode(true, port);
        auto program = start(home);
        const QJsonObject shown = waitForWindow(home, *program);
        QVERIFY2(!shown.isEmpty(), "no window was drawn in remote mode");
        // Shown as on a desktop, on the remote display.
        QCOMPARE(shown["platform"].toString(), QStringLiteral("xcb"));
        QCOMPARE(shown["qpaPlatformVariable"].toString(), QStringLiteral("xcb"));
        // The window fills the remote display's screen.
        QCOMPARE(shown["windowWidth"].toInt(), 1280);
        QCOMPARE(shown["windowHeight"].toInt(), 800);
        // The interface knows it is served (no full screen, no quitting from the browser).
        QCOMPARE(shown["remotePlatform"].toBool(), true);
        QVERIFY(!home.remoteMode());
        QVERIFY2(
            waitForLog(home,
                       QStringLiteral("Remote mode : open http://<address of this computer>:%1/").arg(port),
                       *program),
            qPrintable(log(home)));
        const QList<qint64> gateways = gatewaysOf(*program);
        QCOMPARE(gateways.size(), 1);
        const QList<qint64> displays = childrenNamed(*program, "Xvnc");
        QCOMPARE(displays.size(), 1);

        HeadlessBrowser browser(QSize(1280, 800));
        QVERIFY2(browser.start(), qPrintable(browser.error()));
        QVERIFY2(browser.open(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))),
                 qPrintable(browser.error()));
        const QImage grab(home.probe() + "/window.png");
        QVERIFY(!grab.isNull());
        // The client connects and draws after the page has loaded.
        QImage shot;
        QString why;
        QDeadlineTimer deadline(60000);
        while (!showsWindow(shot = browser.screenshot(), grab, &why) && !deadline.hasExpired())
            QTest::qWait(250);
        QDir().mkpath(SCREENSHOT_DIR);
        shot.save(SCREENSHOT_DIR "/velmira-remote-browser.png");
        grab.save(SCREENSHOT_DIR "/velmira-remote-grab.png");
        QVERIFY2(showsWindow(shot, grab, &why), qPrintable(why));
        browser.close();
        // A page of another site, in any browser of the network, gets no connection.
        QCOMPARE(upgradeFrom(port, "http://evil.example"), QByteArray("HTTP/1.1 403 Forbidden"));

        // Quit as the system asks at log-out: websockify goes with the program.
        QCOMPARE(quit(*program), 0);
        for (qint64 gateway : gateways) {
            QVERIFY(!ProcessTable::alive(gateway));
            QVERIFY(ProcessTable::groupMembers(gateway).isEmpty());
        }
        QVERIFY(!ProcessTable::alive(displays.first()));
        QVERIFY(browserFolders(home).isEmpty());
        QVERIFY(log(home).contains("Remote mode on platform xcb, display :"));

        // The next start is a normal one, without a gateway.
        QVERIFY(QFile::remove(home.probe() + "/started.json"));
        auto normal = start(home);
        const QJsonObject next = waitForWindow(home, *normal);
        QCOMPARE(next["platform"].toString(), QStringLiteral("xcb"));
        QCOMPARE(next["qpaPlatformVariable"].toString(), QString());
        QCOMPARE(next["remotePlatform"].toBool(), false);
        QVERIFY(gatewaysOf(*normal).isEmpty());
        QCOMPARE(quit(*normal), 0);
    }

    void killedProgramLeavesNoGateway()
    {
        Home home;
        home.setRemoteMode(true);
        auto program = start(home);
        QVERIFY(!waitForWindow(home, *program).isEmpty());
        QVERIFY2(waitForLog(home, "Remote mode : open http://", *program), qPrintable(log(home)));
        const QList<qint64> gateways = gatewaysOf(*program);
        QCOMPARE(gateways.size(), 1);
        const QList<qint64> displays = childrenNamed(*program, "Xvnc");
        QCOMPARE(displays.size(), 1);
        // No quit, no destructor, no crash handler: the process ends at once.
        program->kill();
        QVERIFY(program->waitForFinished());
        for (qint64 gateway : gateways) {
            QTRY_VERIFY_WITH_TIMEOUT(!ProcessTable::alive(gateway), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(ProcessTable::groupMembers(gateway).isEmpty(), 10000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessTable::alive(displays.first()), 10000);
        // Its folders (the web pages, the display's socket and cookie) stay behind until the next
        // start, a normal one, removes them.
        const QStringList left = browserFolders(home);
        QCOMPARE(left.size(), 2);
        QVERIFY(QFile::remove(home.probe() + "/started.json"));
        auto next = start(home);
        QVERIFY(!waitForWindow(home, *next).isEmpty());
        QVERIFY(browserFolders(home).isEmpty());
        for (const QString& folder : left)
            QVERIFY2(log(home).contains("Removed the browser folder " + home.path("tmp/" + folder)),
                     qPrintable(log(home)));
        QCOMPARE(quit(*next), 0);
    }

    // Another computer reaches the interface through the gateway only: no other port of the
    // program or of what it started (the display, websockify) takes a connection from the
    // network, whatever it is sent (a VNC client, a page's fetch() with RFB in its body).
    void onlyTheGatewayListens()
    {
        const QHostAddress own = ownNonLoopbackAddress();
        QVERIFY2(!own.isNull(), "this machine has no address but loopback");
        Home home;
        const int port = freePortPair();
        QVERIFY(port > 0);
        home.setRemoteMode(true, port);
        auto program = start(home);
        QVERIFY(!waitForWindow(home, *program).isEmpty());
        QVERIFY2(waitForLog(home, "Remote mode : open http://", *program), qPrintable(log(home)));

        const QList<qint64> tree = processTree(program->processId());
        const QSet<int> listening = listeningPorts(tree);
        QVERIFY2(listening.contains(port), qPrintable(QString::number(listening.size())));
        QSet<int> reachable;
        for (int listened : listening) {
            if (acceptsFrom(own, listened))
                reachable << listened;
        }
        QCOMPARE(reachable, QSet<int>{port});
        // The port next to it, where a VNC server used to listen, is closed too.
        QVERIFY(!acceptsFrom(own, port + 1));
        QVERIFY(!acceptsFrom(QHostAddress::LocalHost, port + 1));
        QCOMPARE(quit(*program), 0);
    }

    // Without websockify no browser can be served: the program starts as a normal one, on this
    // computer's screen, says why, and opens no port.
    void withoutWebsockifyNothingListens()
    {
        Home home;
        const int port = freePortPair();
        home.setRemoteMode(true, port);
        // A search path without websockify.
        QDir().mkpath(home.path("bin"));
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment environment = home.environment();
        environment.insert("PATH", home.path("bin"));
        program->setProcessEnvironment(environment);
        program->setProcessChannelMode(QProcess::ForwardedChannels);
        program->start(QStringLiteral(VELMIRA_BINARY), QStringList());
        const QJsonObject shown = waitForWindow(home, *program);
        QVERIFY2(!shown.isEmpty(), "no window was drawn");
        QCOMPARE(shown["platform"].toString(), QStringLiteral("xcb"));
        QCOMPARE(shown["qpaPlatformVariable"].toString(), QString());
        QVERIFY(waitForLog(home,
                           "Remote mode : no web browser client (websockify is not installed (Debian "
                           "package websockify)); the interface is shown on this computer's screen",
                           *program));
        QVERIFY(!home.remoteMode());
        QVERIFY(gatewaysOf(*program).isEmpty());
        QVERIFY(childrenNamed(*program, "Xvnc").isEmpty());
        QVERIFY(listeningPorts(processTree(program->processId())).isEmpty());
        QCOMPARE(quit(*program), 0);
    }
};

VELMIRA_TEST_MAIN(TestRemoteBrowser)
#include "tst_remotebrowser.moc"
