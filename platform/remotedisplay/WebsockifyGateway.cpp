#include "WebsockifyGateway.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <csignal>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace {
constexpr int probeIntervalMs = 200;
constexpr int stopTimeoutMs = 5000;
// noVNC's client, connected at once, the interface scaled to the browser's window, connecting
// again after the connection broke.
constexpr char clientAddress[] = "vnc.html?autoconnect=true&amp;resize=scale&amp;reconnect=true";

// websockify in a process group of its own, ended with this program whatever ends it.
class GatewayProcess : public QProcess
{
protected:
#ifdef Q_OS_LINUX
    // Runs in the child between fork and exec: async-signal-safe calls only.
    void setupChildProcess() override
    {
        ::setpgid(0, 0);
        // SIGKILL: websockify loses a SIGTERM that comes while it is busy starting. The handlers
        // of its connections end by themselves once the VNC server, in this program, is gone.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // This program ended before the line above: nobody would end websockify any more.
        if (::getppid() != m_parent)
            ::_exit(127);
    }

private:
    const pid_t m_parent = ::getpid();
#endif
};

QString findClientFolder()
{
    QStringList candidates = QStandardPaths::locateAll(
        QStandardPaths::GenericDataLocation, QStringLiteral("novnc"), QStandardPaths::LocateDirectory);
    // Where Debian puts it, also when the data folders of the environment do not name /usr/share.
    candidates << QStringLiteral("/usr/share/novnc") << QStringLiteral("/usr/local/share/novnc");
    for (const QString& folder : candidates) {
        if (QFile::exists(folder + QLatin1String("/vnc.html")))
            return folder;
    }
    return QString();
}

void signalGroup(qint64 p_leader, int p_signal)
{
#ifdef Q_OS_LINUX
    if (p_leader > 0)
        ::kill(-static_cast<pid_t>(p_leader), p_signal);
#else
    Q_UNUSED(p_leader)
    Q_UNUSED(p_signal)
#endif
}
} // namespace

WebsockifyGateway::WebsockifyGateway(const QString& p_program, const QString& p_clientFolder)
    : m_program(p_program.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("websockify"))
                                    : p_program),
      m_clientFolder(p_clientFolder.isEmpty() ? findClientFolder() : p_clientFolder)
{
    m_probe.setInterval(probeIntervalMs);
    connect(&m_probe, &QTimer::timeout, this, &WebsockifyGateway::onProbe);
}

WebsockifyGateway::~WebsockifyGateway()
{
    stop();
}

QString WebsockifyGateway::missing() const
{
    if (m_program.isEmpty() || !QFileInfo(m_program).isExecutable())
        return QStringLiteral("websockify is not installed (Debian package websockify)");
    if (m_clientFolder.isEmpty() || !QFile::exists(m_clientFolder + QLatin1String("/vnc.html")))
        return QStringLiteral("noVNC is not installed (Debian package novnc)");
    return QString();
}

QByteArray WebsockifyGateway::indexPage(const QString& p_title)
{
    const QString page = QStringLiteral("<!DOCTYPE html>\n"
                                        "<html>\n"
                                        "<head>\n"
                                        "<meta charset=\"utf-8\">\n"
                                        "<title>%1</title>\n"
                                        "<meta http-equiv=\"refresh\" content=\"0; url=%2\">\n"
                                        "</head>\n"
                                        "<body><p><a href=\"%2\">%1</a></p></body>\n"
                                        "</html>\n")
                             .arg(p_title.toHtmlEscaped(), QLatin1String(clientAddress));
    return page.toUtf8();
}

QByteArray WebsockifyGateway::clientPage(const QByteArray& p_original)
{
    const int head = p_original.indexOf("</head>");
    const int body = p_original.lastIndexOf("</body>");
    if (head < 0 || body < head)
        return p_original;
    static const char style[] = "<style>#noVNC_container canvas { filter: url(#swap-red-blue); }</style>\n";
    static const char filter[] =
        "<svg width=\"0\" height=\"0\" style=\"position: absolute\" aria-hidden=\"true\">"
        "<filter id=\"swap-red-blue\" color-interpolation-filters=\"sRGB\">"
        "<feColorMatrix type=\"matrix\" values=\"0 0 1 0 0  0 1 0 0 0  1 0 0 0 0  0 0 0 1 0\"/>"
        "</filter></svg>\n";
    QByteArray page = p_original;
    page.insert(body, filter);
    page.insert(head, style);
    return page;
}

QString WebsockifyGateway::webFolder() const
{
    return m_webFolder ? m_webFolder->path() : QString();
}

qint64 WebsockifyGateway::processId() const
{
    return m_process ? m_process->processId() : 0;
}

bool WebsockifyGateway::isServing() const
{
    return m_serving;
}

bool WebsockifyGateway::prepareWebFolder(QString* p_error)
{
    QString name = QCoreApplication::applicationName().toLower();
    if (name.isEmpty())
        name = QStringLiteral("remote");
    m_webFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + name +
                                                  QLatin1String("-browser-XXXXXX"));
    if (!m_webFolder->isValid()) {
        *p_error = QStringLiteral("no folder for the browser pages: %1").arg(m_webFolder->errorString());
        m_webFolder.reset();
        return false;
    }
    const QDir target(m_webFolder->path());
    const QFileInfoList entries =
        QDir(m_clientFolder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() == QLatin1String("index.html"))
            continue;
        if (entry.fileName() == QLatin1String("vnc.html")) {
            QFile original(entry.absoluteFilePath());
            QFile page(target.filePath(entry.fileName()));
            const QByteArray text =
                original.open(QIODevice::ReadOnly) ? clientPage(original.readAll()) : QByteArray();
            if (!text.isEmpty() && page.open(QIODevice::WriteOnly) && page.write(text) == text.size())
                continue;
            *p_error = QStringLiteral("cannot write %1 from %2").arg(page.fileName(), original.fileName());
            m_webFolder.reset();
            return false;
        }
        if (!QFile::link(entry.absoluteFilePath(), target.filePath(entry.fileName()))) {
            *p_error = QStringLiteral("cannot link %1 into %2").arg(entry.absoluteFilePath(), target.path());
            m_webFolder.reset();
            return false;
        }
    }
    QFile index(target.filePath(QStringLiteral("index.html")));
    const QByteArray page = indexPage(QCoreApplication::applicationName());
    if (!index.open(QIODevice::WriteOnly) || index.write(page) != page.size()) {
        *p_error = QStringLiteral("cannot write %1: %2").arg(index.fileName(), index.errorString());
        m_webFolder.reset();
        return false;
    }
    return true;
}

void WebsockifyGateway::start(int p_webPort, int p_vncPort)
{
    if (m_process)
        return;
    const QString lacking = missing();
    if (!lacking.isEmpty()) {
        fail(lacking);
        return;
    }
    // Taken by another server, the port would answer the probe below for a websockify that is
    // about to fail.
    if (!portFree(p_webPort)) {
        fail(QStringLiteral("port %1 is in use").arg(p_webPort));
        return;
    }
    QString error;
    if (!prepareWebFolder(&error)) {
        fail(error);
        return;
    }
    m_webPort = p_webPort;
    m_probes = 0;
    m_output.clear();
    m_process = std::make_unique<GatewayProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setProgram(m_program);
    // websockify listens on every interface: remote mode is for browsers on other machines.
    m_process->setArguments({QStringLiteral("--web"), webFolder(), QString::number(p_webPort),
                             QStringLiteral("127.0.0.1:%1").arg(p_vncPort)});
    connect(m_process.get(), &QProcess::readyRead, this, &WebsockifyGateway::onOutput);
    connect(m_process.get(), qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &WebsockifyGateway::onFinished);
    connect(m_process.get(), &QProcess::errorOccurred, this, &WebsockifyGateway::onErrorOccurred);
    m_process->start(QIODevice::ReadOnly);
    if (m_process)
        m_probe.start();
}

void WebsockifyGateway::stop()
{
    m_probe.stop();
    m_serving = false;
    if (m_process) {
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            const qint64 leader = m_process->processId();
            // The whole group: websockify and the handlers of its connections.
            signalGroup(leader, SIGTERM);
            m_process->terminate();
            if (!m_process->waitForFinished(stopTimeoutMs)) {
                qWarning() << "websockify did not end within" << stopTimeoutMs << "ms: killed";
                signalGroup(leader, SIGKILL);
                m_process->kill();
                m_process->waitForFinished(stopTimeoutMs);
            }
        }
        m_process.reset();
    }
    m_webFolder.reset();
}

void WebsockifyGateway::fail(const QString& p_reason)
{
    m_probe.stop();
    m_serving = false;
    if (m_process) {
        m_process->disconnect(this);
        // Called from the process's own signals: it goes once they are delivered.
        m_process.release()->deleteLater();
    }
    m_webFolder.reset();
    emit failed(p_reason);
}

void WebsockifyGateway::onOutput()
{
    while (m_process && m_process->canReadLine()) {
        const QString line = QString::fromLocal8Bit(m_process->readLine()).trimmed();
        if (line.isEmpty())
            continue;
        qDebug().noquote() << "websockify:" << line;
        m_output << line;
        while (m_output.size() > keptOutputLines)
            m_output.removeFirst();
    }
}

QString WebsockifyGateway::lastOutput() const
{
    return m_output.isEmpty() ? QString()
                              : QLatin1String(" (") + m_output.join(QLatin1String(" | ")) + QLatin1Char(')');
}

void WebsockifyGateway::onFinished(int p_exitCode, QProcess::ExitStatus p_status)
{
    if (m_process && m_process->bytesAvailable() > 0 && !m_process->canReadLine()) {
        // A last line without its line end.
        const QString line = QString::fromLocal8Bit(m_process->readAll()).trimmed();
        if (!line.isEmpty())
            m_output << line;
    }
    onOutput();
    const QString how = p_status == QProcess::CrashExit
                            ? QStringLiteral("websockify crashed")
                            : QStringLiteral("websockify ended with exit code %1").arg(p_exitCode);
    fail(how + lastOutput());
}

void WebsockifyGateway::onErrorOccurred(QProcess::ProcessError p_error)
{
    // The other errors come with finished() (a crash) or concern reading and writing.
    if (p_error != QProcess::FailedToStart || !m_process)
        return;
    fail(QStringLiteral("websockify could not be started: %1").arg(m_process->errorString()));
}

void WebsockifyGateway::onProbe()
{
    if (!m_process)
        return;
    ++m_probes;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(m_webPort));
    if (socket.waitForConnected(probeIntervalMs)) {
        socket.abort();
        m_probe.stop();
        m_serving = true;
        emit serving();
        return;
    }
    if (m_probes * probeIntervalMs >= startTimeoutMs) {
        const QString reason = QStringLiteral("websockify did not listen on port %1 within %2 s")
                                   .arg(m_webPort)
                                   .arg(startTimeoutMs / 1000);
        stop();
        emit failed(reason + lastOutput());
    }
}
