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
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <unistd.h>

using ProgramRun::Home;
using ProgramRun::quit;
using ProgramRun::start;
using ProgramRun::waitForWindow;

// The page's WebSocket as noVNC opens it, speaking RFB through the gateway up to the VNC server's
// first message (its screen's size); afterwards it only asks for screens, as a browser's page
// left open on a tablet gone to sleep, whose network still takes what it sends and reads nothing.
class RfbThroughGateway
{
public:
    bool connectTo(int p_port, QString* p_why)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, quint16(p_port));
        if (!m_socket.waitForConnected(10000))
            return fail(p_why, "no connection");
        m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        const QByteArray address = "127.0.0.1:" + QByteArray::number(p_port);
        m_socket.write("GET /websockify HTTP/1.1\r\nHost: " + address + "\r\nOrigin: http://" + address +
                       "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Protocol: binary\r\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        QByteArray header;
        while (!header.contains("\r\n\r\n")) {
            if (!m_socket.bytesAvailable() && !m_socket.waitForReadyRead(10000))
                return fail(p_why, "no answer to the upgrade: " + header);
            header += m_socket.read(1);
        }
        if (!header.startsWith("HTTP/1.1 101"))
            return fail(p_why, "upgrade refused: " + header);
        // RFB 3.8 without security: version, security types, result, then the server's init.
        if (!readRfb(12, p_why))
            return false;
        sendRfb("RFB 003.008\n");
        if (!readRfb(1, p_why) || !readRfb(quint8(m_rfb.at(0)), p_why))
            return false;
        sendRfb(QByteArray(1, '\1'));
        if (!readRfb(4, p_why) || qFromBigEndian<quint32>(m_rfb.constData()) != 0)
            return fail(p_why, "security refused");
        sendRfb(QByteArray(1, '\1'));
        if (!readRfb(24, p_why))
            return false;
        m_width = qFromBigEndian<quint16>(m_rfb.constData());
        m_height = qFromBigEndian<quint16>(m_rfb.constData() + 2);
        // Asleep from now on: nothing more is taken from the system, whose window stays small.
        m_socket.setReadBufferSize(1);
        return true;
    }

    // FramebufferUpdateRequest, not incremental: the whole screen.
    void requestWholeScreen()
    {
        QByteArray request(10, '\0');
        request[0] = 3;
        qToBigEndian<quint16>(quint16(m_width), request.data() + 6);
        qToBigEndian<quint16>(quint16(m_height), request.data() + 8);
        sendRfb(request);
    }

    int width() const { return m_width; }
    // The port this end of the connection has.
    int localPort() const { return m_socket.localPort(); }

private:
    static bool fail(QString* p_why, const QByteArray& p_text)
    {
        *p_why = QString::fromLatin1(p_text);
        return false;
    }

    // A masked binary frame, as a browser sends it.
    void sendRfb(const QByteArray& p_payload)
    {
        const QByteArray mask("\x12\x34\x56\x78", 4);
        QByteArray frame;
        frame.append(char(0x82)).append(char(0x80 | p_payload.size())).append(mask);
        for (int i = 0; i < p_payload.size(); ++i)
            frame.append(char(p_payload.at(i) ^ mask.at(i % 4)));
        m_socket.write(frame);
        m_socket.flush();
    }

    bool readBytes(QByteArray* p_bytes, qint64 p_count)
    {
        while (m_socket.bytesAvailable() < p_count) {
            if (!m_socket.waitForReadyRead(10000))
                return false;
        }
        *p_bytes = m_socket.read(p_count);
        return true;
    }

    // Reads frames until p_count RFB bytes are there, then hands them over in m_rfb; the rest waits.
    bool readRfb(int p_count, QString* p_why)
    {
        m_rfb = m_pending.left(p_count);
        m_pending.remove(0, p_count);
        while (m_rfb.size() < p_count) {
            QByteArray head;
            if (!readBytes(&head, 2))
                return fail(p_why, "no RFB message from the gateway");
            qint64 length = head.at(1) & 0x7f;
            QByteArray extended;
            if (length == 126 && readBytes(&extended, 2))
                length = qFromBigEndian<quint16>(extended.constData());
            else if (length == 127 && readBytes(&extended, 8))
                length = qint64(qFromBigEndian<quint64>(extended.constData()));
            QByteArray payload;
            if (!readBytes(&payload, length))
                return fail(p_why, "a frame cut short");
            m_pending += payload;
            const int taken = std::min(p_count - m_rfb.size(), m_pending.size());
            m_rfb += m_pending.left(taken);
            m_pending.remove(0, taken);
        }
        return true;
    }

    QTcpSocket m_socket;
    QByteArray m_rfb;
    QByteArray m_pending;
    int m_width = 0;
    int m_height = 0;
};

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
        for (const QList<QByteArray>& fields : tcpSockets()) {
            // 0A is LISTEN.
            if (fields.at(3) == "0A" && sockets.contains(QString::fromLatin1(fields.at(9))))
                ports << port(fields.at(1));
        }
        return ports;
    }

    // The TCP sockets of this machine (IPv4 and IPv6) as Linux's /proc shows them, a list of
    // fields each: "sl local remote st tx_queue:rx_queue tr:when retrnsmt uid timeout inode ...".
    static QList<QList<QByteArray>> tcpSockets()
    {
        QList<QList<QByteArray>> sockets;
        for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
            QFile file(table);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : file.readAll().split('\n').mid(1)) {
                const QList<QByteArray> fields = line.simplified().split(' ');
                if (fields.size() >= 10)
                    sockets << fields;
            }
        }
        return sockets;
    }

    // The port of an "address:port" field, in hexadecimal.
    static int port(const QByteArray& p_field) { return p_field.split(':').last().toInt(nullptr, 16); }

    // The bytes the system holds for sending from port p_from to port p_to of this machine; -1
    // when there is no such connection.
    static qint64 unsentBytes(int p_from, int p_to)
    {
        for (const QList<QByteArray>& fields : tcpSockets()) {
            if (port(fields.at(1)) == p_from && port(fields.at(2)) == p_to)
                return fields.at(4).split(':').first().toLongLong(nullptr, 16);
        }
        return -1;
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

    // The program started in remote mode on a free port (p_port), on until browsers can connect.
    static void startServing(const Home& p_home, int& p_port, std::unique_ptr<QProcess>& p_program)
    {
        p_port = freePortPair();
        QVERIFY(p_port > 0);
        p_home.setRemoteMode(true, p_port);
        p_program = start(p_home);
        QVERIFY(!waitForWindow(p_home, *p_program).isEmpty());
        QVERIFY2(waitForLog(p_home, "Remote mode : open http://", *p_program), qPrintable(log(p_home)));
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
        // The page names the program, not the account and the computer that run it.
        QCOMPARE(browser.evaluate("document.title"), QStringLiteral("VELMIRA - noVNC"));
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

    // A page left open on a tablet gone to sleep: its WebSocket asks for whole screens and reads
    // none. Killed outright meanwhile, the program leaves nothing running that holds its port: the
    // next start finds it free (it used to fall back to this computer's screen, "port ... is in
    // use", until the tablet went away). Nothing the network can make work runs at the program's
    // raised priority.
    void stalledBrowserHoldsNothingAfterAKill()
    {
        Home home;
        int port = 0;
        std::unique_ptr<QProcess> program;
        startServing(home, port, program);
        if (QTest::currentTestFailed())
            return;
        const QList<qint64> gateways = gatewaysOf(*program);
        QCOMPARE(gateways.size(), 1);
        const QList<qint64> displays = childrenNamed(*program, "Xvnc");
        QCOMPARE(displays.size(), 1);

        RfbThroughGateway tablet;
        QString why;
        QVERIFY2(tablet.connectTo(port, &why), qPrintable(why));
        QCOMPARE(tablet.width(), 1280);
        QTimer asking;
        QObject::connect(&asking, &QTimer::timeout, [&tablet] { tablet.requestWholeScreen(); });
        asking.start(50);
        // Screens pile up on the gateway's side, which waits for the tablet to read them: its
        // handler is then often stuck in sending, until the tablet goes away.
        QTRY_VERIFY_WITH_TIMEOUT(unsentBytes(port, tablet.localPort()) > 1000000, 30000);
        const QList<qint64> handlers = ProcessTable::childrenOf(gateways.first());
        QVERIFY(!handlers.isEmpty());
        // Only websockify listens on the port, not the handlers it started.
        for (qint64 handler : handlers)
            QVERIFY2(!listeningPorts({handler}).contains(port), qPrintable(QString::number(handler)));

        if (ProcessTable::nice(program->processId()) >= 0)
            VELMIRA_SKIP_UNLESS_CI("the program could not raise its priority: nothing to compare with");
        const QList<qint64> served = gateways + handlers + displays;
        for (qint64 pid : served)
            QVERIFY2(ProcessTable::nice(pid) == 0,
                     qPrintable(QStringLiteral("%1 at nice %2: %3")
                                    .arg(pid)
                                    .arg(ProcessTable::nice(pid))
                                    .arg(ProcessTable::commandLine(pid).join(' '))));

        program->kill();
        QVERIFY(program->waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(QTcpServer().listen(QHostAddress::Any, quint16(port)), 2000);
        for (qint64 pid : served)
            QTRY_VERIFY_WITH_TIMEOUT(!ProcessTable::alive(pid), 2000);
        QVERIFY(ProcessTable::groupMembers(gateways.first()).isEmpty());
        asking.stop();
    }

    // Another computer reaches the interface through the gateway only: no other port of the
    // program or of what it started (the display, websockify) takes a connection from the
    // network, whatever it is sent (a VNC client, a page's fetch() with RFB in its body).
    void onlyTheGatewayListens()
    {
        const QHostAddress own = ownNonLoopbackAddress();
        QVERIFY2(!own.isNull(), "this machine has no address but loopback");
        Home home;
        int port = 0;
        std::unique_ptr<QProcess> program;
        startServing(home, port, program);
        if (QTest::currentTestFailed())
            return;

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
