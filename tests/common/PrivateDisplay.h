#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <signal.h>

// An X server of the test's own (Xvfb), for a program whose display the test stops (SIGSTOP), as
// a frozen or unreachable display server holds its clients: the shared test display is never
// touched. It listens on no TCP port and is killed with the object, by its own process id.
class PrivateDisplay
{
public:
    PrivateDisplay() = default;
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    ~PrivateDisplay()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        // A stopped server ends only once it runs again.
        thaw();
        m_server.kill();
        m_server.waitForFinished(10000);
    }

    static bool installed() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

    // Starts the server on a free display number and waits (at most 20 s) until it says which.
    bool start()
    {
        if (m_server.state() != QProcess::NotRunning)
            return false;
        // Xvfb writes the number of the display it took to its standard output once it accepts
        // clients; its own messages go to its standard error.
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(QStringLiteral("Xvfb"),
                       {"-displayfd", "1", "-screen", "0", "1280x800x24", "-dpi", "96", "-nolisten", "tcp"});
        if (!m_server.waitForStarted(10000))
            return false;
        const QDeadlineTimer deadline(20000);
        while (!m_server.canReadLine() && !deadline.hasExpired() && m_server.state() == QProcess::Running)
            m_server.waitForReadyRead(100);
        const QByteArray number = m_server.readLine().trimmed();
        bool ok = false;
        number.toInt(&ok);
        if (!ok)
            return false;
        m_name = QStringLiteral(":") + QString::fromLatin1(number);
        return true;
    }

    // The DISPLAY of its clients.
    QString name() const { return m_name; }

    // Stops the server without ending it (SIGSTOP): its clients' requests and replies wait, as with
    // a display server that hangs. thaw (SIGCONT) lets it go on.
    bool freeze() { return sendSignal(SIGSTOP); }
    bool thaw() { return sendSignal(SIGCONT); }

private:
    bool sendSignal(int p_signal)
    {
        return m_server.state() == QProcess::Running && ::kill(pid_t(m_server.processId()), p_signal) == 0;
    }

    QProcess m_server;
    QString m_name;
};
