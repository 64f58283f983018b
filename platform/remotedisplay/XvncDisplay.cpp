#include "XvncDisplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringList>
#include <QtEndian>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

namespace {
// In the private folder, beside its owner's lock.
constexpr char authorityName[] = "Xauthority";
constexpr char socketName[] = "vnc";
constexpr char outputName[] = "Xvnc.log";

// An authority file (the format of libXau) with one cookie for every display of this machine:
// the display number is chosen by Xvnc itself once it starts.
QByteArray authority(const QByteArray& p_cookie)
{
    auto field = [](const QByteArray& p_bytes) {
        QByteArray length(2, '\0');
        qToBigEndian<quint16>(quint16(p_bytes.size()), length.data());
        return length + p_bytes;
    };
    QByteArray family(2, '\0');
    // FamilyWild: any address; an empty display number matches every display.
    qToBigEndian<quint16>(0xffff, family.data());
    return family + field({}) + field({}) + field("MIT-MAGIC-COOKIE-1") + field(p_cookie);
}

#ifdef Q_OS_LINUX
qint64 nowMs()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits up to p_timeoutMs for p_pid to end; true when it has (and is collected).
bool waitEnded(pid_t p_pid, int p_timeoutMs)
{
    const qint64 deadline = nowMs() + p_timeoutMs;
    for (;;) {
        const pid_t ended = ::waitpid(p_pid, nullptr, WNOHANG);
        if (ended == p_pid || (ended < 0 && errno == ECHILD))
            return true;
        if (nowMs() >= deadline)
            return false;
        ::usleep(20000);
    }
}

// "killed by signal N" or "ended with exit code N", of a wait status.
QString describeEnd(int p_status)
{
    if (WIFSIGNALED(p_status))
        return QStringLiteral("killed by signal %1").arg(WTERMSIG(p_status));
    return QStringLiteral("ended with exit code %1").arg(WEXITSTATUS(p_status));
}
#endif
} // namespace

XvncDisplay::XvncDisplay(const QString& p_program)
    : m_program(p_program.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("Xvnc")) : p_program)
{
}

XvncDisplay::~XvncDisplay()
{
    stop();
}

QString XvncDisplay::missing() const
{
#ifdef Q_OS_LINUX
    if (m_program.isEmpty() || !QFileInfo(m_program).isExecutable())
        return QStringLiteral("Xvnc is not installed (Debian package tigervnc-standalone-server)");
    return QString();
#else
    return QStringLiteral("Xvnc runs on Linux only");
#endif
}

QString XvncDisplay::displayName() const
{
    return m_pid > 0 ? QStringLiteral(":%1").arg(m_display) : QString();
}

QString XvncDisplay::authorityFile() const
{
    return m_pid > 0 ? QDir(m_folder.path()).filePath(QLatin1String(authorityName)) : QString();
}

QString XvncDisplay::vncSocket() const
{
    return m_pid > 0 ? QDir(m_folder.path()).filePath(QLatin1String(socketName)) : QString();
}

qint64 XvncDisplay::processId() const
{
    return m_pid;
}

QString XvncDisplay::ending(int p_waitMs)
{
#ifdef Q_OS_LINUX
    if (m_pid <= 0)
        return QString();
    const qint64 deadline = nowMs() + p_waitMs;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(static_cast<pid_t>(m_pid), &status, WNOHANG);
        if (ended > 0 || (ended < 0 && errno == ECHILD)) {
            m_pid = 0;
            m_display = -1;
            // Collected by someone else, its status is lost.
            return ended > 0 ? describeEnd(status) : QStringLiteral("ended");
        }
        if (nowMs() >= deadline)
            return QString();
        ::usleep(20000);
    }
#else
    Q_UNUSED(p_waitMs)
    return QString();
#endif
}

bool XvncDisplay::prepareFolder(const QString& p_folderPrefix, QString* p_error)
{
    if (!m_folder.create(p_folderPrefix, QStringLiteral("the display"), p_error))
        return false;
    const QDir folder(m_folder.path());
    QByteArray cookie(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(cookie.data()), 4);
    QFile file(folder.filePath(QLatin1String(authorityName)));
    const QByteArray content = authority(cookie);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(content) != content.size() || !file.flush()) {
        *p_error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    return true;
}

QString XvncDisplay::lastOutput() const
{
    if (m_folder.path().isEmpty())
        return QString();
    QFile file(QDir(m_folder.path()).filePath(QLatin1String(outputName)));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines = lines.mid(qMax(0, lines.size() - 4));
    for (QString& line : lines)
        line = line.trimmed().left(300);
    return lines.isEmpty() ? QString()
                           : QLatin1String(" (") + lines.join(QLatin1String(" | ")) + QLatin1Char(')');
}

bool XvncDisplay::start(int p_width, int p_height, const QString& p_name, const QString& p_folderPrefix,
                        QString* p_error)
{
    if (m_pid > 0)
        return true;
    const QString lacking = missing();
    if (!lacking.isEmpty()) {
        *p_error = lacking;
        return false;
    }
#ifdef Q_OS_LINUX
    if (!prepareFolder(p_folderPrefix, p_error)) {
        stop();
        return false;
    }
    const QDir folder(m_folder.path());
    const QStringList arguments{
        m_program,
        // Xvnc writes the number of the display it took when it accepts connections.
        QStringLiteral("-displayfd"), QStringLiteral("3"), QStringLiteral("-geometry"),
        QStringLiteral("%1x%2").arg(p_width).arg(p_height), QStringLiteral("-depth"), QStringLiteral("24"),
        // Its own name rather than the account and the host name, which Xvnc shows by default.
        QStringLiteral("-desktop"), p_name,
        // VNC on the Unix socket only, for this user only: no TCP port.
        QStringLiteral("-rfbport"), QStringLiteral("-1"), QStringLiteral("-rfbunixpath"),
        folder.filePath(QLatin1String(socketName)), QStringLiteral("-rfbunixmode"), QStringLiteral("0600"),
        // The socket's mode is the access control: the gateway runs as this user.
        QStringLiteral("-SecurityTypes"), QStringLiteral("None"),
        // X itself: no TCP port either, and the cookie on its Unix socket.
        QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-auth"),
        folder.filePath(QLatin1String(authorityName)),
        // A browser reconnecting does not push the other browsers out.
        QStringLiteral("-AlwaysShared")};
    std::vector<QByteArray> encoded;
    for (const QString& argument : arguments)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const QByteArray output = QFile::encodeName(folder.filePath(QLatin1String(outputName)));

    int ready[2] = {-1, -1};
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        *p_error = QStringLiteral("no pipe for Xvnc: %1").arg(qt_error_string(errno));
        stop();
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child, until exec: async-signal-safe calls only.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        const int log = ::open(output.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (log < 0 || null < 0 || ::dup2(null, 0) < 0 || ::dup2(log, 1) < 0 || ::dup2(log, 2) < 0 ||
            ::dup2(ready[1], 3) < 0)
            ::_exit(127);
        // Nothing else of this program's goes to Xvnc (a lock, a socket).
        ::syscall(SYS_close_range, 4U, ~0U, 0U);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(ready[1]);
    if (pid < 0) {
        ::close(ready[0]);
        *p_error = QStringLiteral("Xvnc could not be started: %1").arg(qt_error_string(errno));
        stop();
        return false;
    }
    m_pid = pid;
    // The display number and a line end, once Xvnc accepts connections; nothing when it ends.
    QByteArray number;
    const qint64 deadline = nowMs() + startTimeoutMs;
    bool ended = false;
    while (!number.endsWith('\n') && !ended) {
        const qint64 left = deadline - nowMs();
        if (left <= 0)
            break;
        pollfd wait = {ready[0], POLLIN, 0};
        const int polled = ::poll(&wait, 1, int(left));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            break;
        char bytes[16];
        const ssize_t got = ::read(ready[0], bytes, sizeof bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            ended = true;
        else
            number.append(bytes, int(got));
    }
    ::close(ready[0]);
    bool valid = false;
    const int display = number.trimmed().toInt(&valid);
    if (!number.endsWith('\n') || !valid || display < 0) {
        const QString how =
            ended ? QStringLiteral("Xvnc ended at its start")
                  : QStringLiteral("Xvnc did not accept connections within %1 s").arg(startTimeoutMs / 1000);
        *p_error = how + lastOutput();
        stop();
        return false;
    }
    m_display = display;
    return true;
#else
    Q_UNUSED(p_width)
    Q_UNUSED(p_height)
    Q_UNUSED(p_name)
    Q_UNUSED(p_folderPrefix)
    return false;
#endif
}

void XvncDisplay::stop()
{
#ifdef Q_OS_LINUX
    if (m_pid > 0) {
        const auto pid = static_cast<pid_t>(m_pid);
        ::kill(pid, SIGTERM);
        if (!waitEnded(pid, stopTimeoutMs)) {
            ::kill(pid, SIGKILL);
            waitEnded(pid, stopTimeoutMs);
        }
    }
#endif
    m_pid = 0;
    m_display = -1;
    m_folder.release();
}
