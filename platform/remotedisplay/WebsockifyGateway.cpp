/*
 * Runs websockify as a child process in a process group of its own, serving a temporary folder
 * prepared on each start, and reports through serving() and failed(). start() checks what is
 * missing and the port, prepares the folder, launches the process and starts a probe timer;
 * onProbe() connects to the port until it answers or the start timeout passes. onFinished() and
 * onErrorOccurred() end in fail(), which defers deleting the process because it runs inside that
 * process's signals, while stop() ends the group and waits for it. Output passes through cutLine()
 * and a LineBudget, and a single-shot timer reports the refused lines when each budget window
 * ends.
 */
#include "WebsockifyGateway.h"

#include "GatePlugin.h"
#include "priority/ProcessPriority.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpSocket>
#include <csignal>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace {
// Both the probe timer's interval and how long one probe waits to connect; with startTimeoutMs at
// 30000, onProbe() gives up at the 150th probe.
constexpr int probeIntervalMs = 200;
// Used for two waits in stop(), one after SIGTERM and one after SIGKILL, so stop() can block the
// GUI thread for up to ten seconds.
constexpr int stopTimeoutMs = 5000;
// noVNC's client, connected at once, the interface scaled to the browser's window, connecting
// again after the connection broke.
constexpr char clientAddress[] = "vnc.html?autoconnect=true&amp;resize=scale&amp;reconnect=true";
// In a gateway folder: the served folder and websockify's module of ours.
constexpr char webFolderName[] = "web";
// start() puts this folder on PYTHONPATH, so websockify finds the module that prepareFolder()
// writes there.
constexpr char pluginFolderName[] = "plugin";
// The folders of noVNC's client, and the kinds of files its page loads from them.
const char* const clientFolders[] = {"app", "core", "vendor"};
// Compared with QFileInfo::suffix(), the text after the last dot without the dot, and
// case-sensitively.
const char* const clientSuffixes[] = {"js", "css", "svg", "png", "json", "ttf", "woff", "mp3", "oga"};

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
        // Anyone on the network can make websockify and its handlers work: not at this program's
        // raised priority.
        ProcessPriority::normalInChild();
    }

private:
    // Set in the parent when the object is built, before fork; the child compares getppid() with
    // it to see whether its parent died before PR_SET_PDEATHSIG was in place.
    const pid_t m_parent = ::getpid();
#endif
};

// Returns the first candidate that holds vnc.html, the data locations before the two fixed
// folders; it returns empty when none does, which missing() then reports.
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

bool writeFile(const QString& p_path, const QByteArray& p_content, QString* p_error)
{
    QFile file(p_path);
    // All three steps must succeed: open, write every byte, then flush; a short write counts as
    // failure.
    if (file.open(QIODevice::WriteOnly) && file.write(p_content) == p_content.size() && file.flush())
        return true;
    *p_error = QStringLiteral("cannot write %1: %2").arg(p_path, file.errorString());
    return false;
}

void signalGroup(qint64 p_leader, int p_signal)
{
#ifdef Q_OS_LINUX
    // A negative pid makes kill() signal the whole group led by p_leader, made by
    // setupChildProcess(); a leader of 0 would instead address this program's own group.
    if (p_leader > 0)
        ::kill(-static_cast<pid_t>(p_leader), p_signal);
#else
    // Elsewhere there is no group, and stop() relies on terminate() and kill() alone.
    Q_UNUSED(p_leader)
    Q_UNUSED(p_signal)
#endif
}
} // namespace

// Empty arguments are resolved once here, the program through the search path and the client
// folder through findClientFolder(); either may stay empty, and missing() reports that.
WebsockifyGateway::WebsockifyGateway(const QString& p_program, const QString& p_clientFolder,
                                     const LineBudget& p_logBudget)
    : m_program(p_program.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("websockify"))
                                    : p_program),
      m_clientFolder(p_clientFolder.isEmpty() ? findClientFolder() : p_clientFolder), m_logBudget(p_logBudget)
{
    m_probe.setInterval(probeIntervalMs);
    connect(&m_probe, &QTimer::timeout, this, &WebsockifyGateway::onProbe);
    // The monotonic clock the LineBudget expects; budget times count from construction.
    m_clock.start();
    m_logSummary.setSingleShot(true);
    // A precise timer, so the summary comes close to the window end computed in
    // scheduleLogWindowEnd().
    m_logSummary.setTimerType(Qt::PreciseTimer);
    connect(&m_logSummary, &QTimer::timeout, this, &WebsockifyGateway::onLogWindowEnd);
}

WebsockifyGateway::~WebsockifyGateway()
{
    stop();
}

QString WebsockifyGateway::missing() const
{
    // The executable is checked first, so when both are missing only websockify is named.
    if (m_program.isEmpty() || !QFileInfo(m_program).isExecutable())
        return QStringLiteral("websockify is not installed (Debian package websockify)");
    if (m_clientFolder.isEmpty() || !QFile::exists(m_clientFolder + QLatin1String("/vnc.html")))
        return QStringLiteral("noVNC is not installed (Debian package novnc)");
    return QString();
}

QByteArray WebsockifyGateway::indexPage(const QString& p_title)
{
    // The title is HTML-escaped; the client address goes in as it is, its ampersands already
    // written as entities for the HTML attributes.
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

QStringList WebsockifyGateway::clientFiles(const QString& p_clientFolder)
{
    QStringList suffixes;
    for (const char* suffix : clientSuffixes)
        suffixes << QLatin1String(suffix);
    const QDir client(p_clientFolder);
    QStringList files;
    for (const char* folder : clientFolders) {
        // Each of the three folders is walked with its subfolders; a folder the client lacks
        // yields no entries.
        QDirIterator entries(client.filePath(QLatin1String(folder)), QDir::Files,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString path = entries.next();
            if (suffixes.contains(entries.fileInfo().suffix()))
                files << client.relativeFilePath(path);
        }
    }
    // Sorted, so the result does not depend on the order the file system lists entries in.
    files.sort();
    return files;
}

QString WebsockifyGateway::folderPrefix()
{
    // Example: an application named "Foo" gives "foo-browser-"; with no name the prefix is
    // "remote-browser-".
    QString name = QCoreApplication::applicationName().toLower();
    if (name.isEmpty())
        name = QStringLiteral("remote");
    return name + QLatin1String("-browser-");
}

int WebsockifyGateway::removeLeftovers(const QString& p_temporaryFolder)
{
    int removed = 0;
    for (const OwnedTemporaryFolder::Leftover& leftover :
         OwnedTemporaryFolder::removeLeftovers(p_temporaryFolder, folderPrefix())) {
        // Removed folders are logged and counted; those that could not be removed are only warned
        // about.
        if (leftover.removed) {
            qInfo().noquote() << "Removed the browser folder" << leftover.path
                              << "of a remote mode that ended without removing it";
            ++removed;
        } else {
            qWarning().noquote() << "Cannot remove the browser folder" << leftover.path
                                 << "left by a remote mode";
        }
    }
    return removed;
}

QString WebsockifyGateway::webFolder() const
{
    const QString folder = m_folder.path();
    // Empty while no folder exists, that is before start() and after stop() or fail().
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QLatin1String(webFolderName);
}

qint64 WebsockifyGateway::processId() const
{
    // Also 0 once fail() has handed the process to deleteLater(), because m_process is empty from
    // then on.
    return m_process ? m_process->processId() : 0;
}

bool WebsockifyGateway::isServing() const
{
    return m_serving;
}

bool WebsockifyGateway::prepareFolder(QString* p_error)
{
    // create() releases any earlier folder first, so preparing again replaces the folder.
    if (!m_folder.create(folderPrefix(), QStringLiteral("the browser pages"), p_error))
        return false;
    const QDir folder(m_folder.path());
    const QDir plugin(folder.filePath(QLatin1String(pluginFolderName)));
    const QDir web(folder.filePath(QLatin1String(webFolderName)));
    // Stops at the first failure; writeFile() fills p_error itself, while a failed mkdir() leaves
    // it empty for the generic message below.
    if (!folder.mkdir(QLatin1String(pluginFolderName)) || !folder.mkdir(QLatin1String(webFolderName)) ||
        !writeFile(plugin.filePath(QLatin1String(gatePluginModule) + QLatin1String(".py")), gatePluginSource,
                   p_error) ||
        !writeFile(web.filePath(QStringLiteral("index.html")), indexPage(QCoreApplication::applicationName()),
                   p_error)) {
        if (p_error->isEmpty())
            *p_error = QStringLiteral("cannot make the folders of %1").arg(folder.path());
        // On any failure the whole folder goes, so a partly prepared web folder is never served.
        m_folder.release();
        return false;
    }
    // noVNC's page and what it loads.
    const QStringList files = QStringList{QStringLiteral("vnc.html")} + clientFiles(m_clientFolder);
    // Each file is linked, not copied: for "core/x.js", mkpath creates web/core and the link there
    // points at core/x.js in the client folder; for "vnc.html" the path is "." and already exists.
    for (const QString& file : files) {
        const QString link = web.filePath(file);
        if (!web.mkpath(QFileInfo(file).path()) || !QFile::link(QDir(m_clientFolder).filePath(file), link)) {
            *p_error =
                QStringLiteral("cannot link %1 into %2").arg(QDir(m_clientFolder).filePath(file), web.path());
            m_folder.release();
            return false;
        }
    }
    return true;
}

void WebsockifyGateway::start(int p_webPort, const QString& p_vncSocket)
{
    // A second start() while a process exists is ignored, and no signal is emitted.
    if (m_process)
        return;
    const QString lacking = missing();
    if (!lacking.isEmpty()) {
        // fail() emits failed() at once, before start() returns to its caller.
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
    if (!prepareFolder(&error)) {
        fail(error);
        return;
    }
    // The probe count and the kept output belong to a single run.
    m_webPort = p_webPort;
    m_probes = 0;
    m_output.clear();
    m_process = std::make_unique<GatewayProcess>();
    // Merged, so what websockify writes on stderr also reaches onOutput() and lastOutput().
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setProgram(m_program);
    // Our module, and nothing else of the environment's, on Python's search path; no compiled
    // copy of it left beside.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces any PYTHONPATH the environment had instead of adding to it.
    environment.insert(QStringLiteral("PYTHONPATH"),
                       m_folder.path() + QLatin1Char('/') + QLatin1String(pluginFolderName));
    environment.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    m_process->setProcessEnvironment(environment);
    // websockify listens on every interface: remote mode is for browsers on other machines.
    m_process->setArguments({QStringLiteral("--web"), webFolder(), QStringLiteral("--auth-plugin"),
                             QLatin1String(gatePluginClass), QStringLiteral("--unix-target"), p_vncSocket,
                             QString::number(p_webPort)});
    connect(m_process.get(), &QProcess::readyRead, this, &WebsockifyGateway::onOutput);
    // Both onFinished() and onErrorOccurred() can lead to fail(); fail() disconnects the process
    // first, so only the first of them acts.
    connect(m_process.get(), qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &WebsockifyGateway::onFinished);
    connect(m_process.get(), &QProcess::errorOccurred, this, &WebsockifyGateway::onErrorOccurred);
    // If the start fails, errorOccurred() may already have run fail() inside this call and emptied
    // m_process, so the probe starts only when a process remains.
    m_process->start(QIODevice::ReadOnly);
    if (m_process)
        m_probe.start();
}

// Works whether or not a process or folder exists, so the destructor and onProbe() can both call
// it.
void WebsockifyGateway::stop()
{
    m_probe.stop();
    m_logSummary.stop();
    m_serving = false;
    if (m_process) {
        // Disconnected first, so the finished() that ending the process causes never reaches
        // onFinished() and failed() is not emitted.
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            // Read before waiting, since processId() is 0 once the process has finished.
            const qint64 leader = m_process->processId();
            // The whole group: websockify and the handlers of its connections.
            signalGroup(leader, SIGTERM);
            // Also signals websockify directly, which is all that happens where signalGroup() does
            // nothing.
            m_process->terminate();
            if (!m_process->waitForFinished(stopTimeoutMs)) {
                qWarning() << "websockify did not end within" << stopTimeoutMs << "ms: killed";
                signalGroup(leader, SIGKILL);
                m_process->kill();
                m_process->waitForFinished(stopTimeoutMs);
            }
            qInfo("websockify stopped");
        }
        m_process.reset();
        // Also reports what the still-open window refused, because the summary timer was stopped
        // above.
        logRefusedLines(m_logBudget.takeAllRefused());
    }
    m_folder.release();
}

void WebsockifyGateway::fail(const QString& p_reason)
{
    m_probe.stop();
    m_logSummary.stop();
    m_serving = false;
    if (m_process) {
        m_process->disconnect(this);
        // Called from the process's own signals: it goes once they are delivered.
        m_process.release()->deleteLater();
        logRefusedLines(m_logBudget.takeAllRefused());
    }
    m_folder.release();
    // Emitted last, with the process and folder already gone, so a receiver can call start()
    // again.
    emit failed(p_reason);
}

void WebsockifyGateway::onOutput()
{
    while (m_process && m_process->canReadLine()) {
        // Only whole lines are read; a partial last line waits for more output or for
        // onFinished().
        const QString line = cutLine(QString::fromLocal8Bit(m_process->readLine()).trimmed());
        if (line.isEmpty())
            continue;
        logLine(line);
        // Every non-empty line is kept, including those the budget keeps out of the log.
        m_output << line;
        // Keeps the last keptOutputLines, so a ninth line pushes out the oldest.
        while (m_output.size() > keptOutputLines)
            m_output.removeFirst();
    }
}

QString WebsockifyGateway::cutLine(const QString& p_line)
{
    // Example: a 1000-character line becomes its first 300 characters followed by " [700 more
    // characters]".
    if (p_line.size() <= loggedLineLength)
        return p_line;
    return p_line.left(loggedLineLength) +
           QStringLiteral(" [%1 more characters]").arg(p_line.size() - loggedLineLength);
}

void WebsockifyGateway::logLine(const QString& p_line)
{
    if (m_logBudget.admit(m_clock.elapsed()))
        qDebug().noquote() << "websockify:" << p_line;
    // Armed after every line, whether or not it was admitted, so a window that refused lines gets
    // its summary.
    scheduleLogWindowEnd();
}

void WebsockifyGateway::scheduleLogWindowEnd()
{
    const qint64 end = m_logBudget.windowEndMs();
    // With no open window, or with a timer already armed for it, nothing changes, so a burst of
    // lines arms one timer.
    if (end < 0 || m_logSummary.isActive())
        return;
    // Example: a window opened at 5000 ms ends at 605000; at 5200 the timer is set to 599800 ms.
    // qMax turns a window already past its end into an immediate timeout.
    m_logSummary.start(int(qMax<qint64>(0, end - m_clock.elapsed())));
}

void WebsockifyGateway::onLogWindowEnd()
{
    // takeRefused() closes the window only once the clock has reached its end; after an early
    // timeout it reports nothing and the window stays open.
    logRefusedLines(m_logBudget.takeRefused(m_clock.elapsed()));
    // A timer may come a little early: the window still open is waited for again.
    scheduleLogWindowEnd();
}

void WebsockifyGateway::logRefusedLines(int p_refused)
{
    // Example with the defaults: "websockify: 35 lines not logged (at most 20 every 600 s)".
    if (p_refused > 0)
        qInfo("websockify: %d lines not logged (at most %d every %lld s)", p_refused, m_logBudget.lines(),
              m_logBudget.windowMs() / 1000);
}

QString WebsockifyGateway::lastOutput() const
{
    // Shaped to follow a reason: " (line | line)", or nothing when there was no output.
    return m_output.isEmpty() ? QString()
                              : QLatin1String(" (") + m_output.join(QLatin1String(" | ")) + QLatin1Char(')');
}

void WebsockifyGateway::onFinished(int p_exitCode, QProcess::ExitStatus p_status)
{
    // A last piece without a line end never satisfies canReadLine(), so it is read whole and kept
    // for the report without being logged.
    if (m_process && m_process->bytesAvailable() > 0 && !m_process->canReadLine()) {
        // A last line without its line end.
        const QString line = cutLine(QString::fromLocal8Bit(m_process->readAll()).trimmed());
        if (!line.isEmpty())
            m_output << line;
    }
    // Covers remaining output that ends with whole lines.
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
    // A timeout already queued may still arrive after stop() or fail() has emptied m_process.
    if (!m_process)
        return;
    ++m_probes;
    QTcpSocket socket;
    // The loopback address answers too, because websockify listens on every interface.
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(m_webPort));
    // Each probe blocks the GUI thread for up to 200 ms.
    if (socket.waitForConnected(probeIntervalMs)) {
        socket.abort();
        m_probe.stop();
        m_serving = true;
        emit serving();
        return;
    }
    // Counts probes rather than measuring time: the limit is m_probes × 200 ms ≥ 30000, reached at
    // the 150th probe.
    if (m_probes * probeIntervalMs >= startTimeoutMs) {
        const QString reason = QStringLiteral("websockify did not listen on port %1 within %2 s")
                                   .arg(m_webPort)
                                   .arg(startTimeoutMs / 1000);
        // The process still runs, so stop() ends it and waits; stop() emits nothing, so failed()
        // follows here with the output that was kept before it.
        stop();
        emit failed(reason + lastOutput());
    }
}
