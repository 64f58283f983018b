#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "PulseTestDaemon.h"

#include <signal.h>

// For initTestCase of a test that starts daemons of its own: fails where the test services are
// there (pulseaudio must be installed then), skips the test run by hand without pulseaudio.
#define VELMIRA_REQUIRE_PULSEAUDIO_PROGRAM()                                                                 \
    do {                                                                                                     \
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) {                        \
            if (PulseTestDaemon::servicesStarted())                                                          \
                QFAIL("pulseaudio is not installed");                                                        \
            QSKIP("pulseaudio is not installed; ./scripts/test.sh installs it");                             \
        }                                                                                                    \
    } while (false)

// A PulseAudio daemon of the test's own, in a temporary runtime folder, with the same virtual sink
// "vsink" and microphone "testmic" as the shared test daemon. The test kills it as a crash would
// and starts it again in the same folder, as a desktop session restarts its audio server; the
// shared daemon is never touched. useInThisProcess points the test's process, and every process it
// starts (pactl, pacat), at it. It is killed with the object. It is scheduled as the shared test
// daemon is, as a desktop's audio server (scripts/test-daemon.conf).
class PrivatePulseDaemon
{
public:
    PrivatePulseDaemon()
    {
        QFile script(m_folder.filePath(QStringLiteral("daemon.pa")));
        if (script.open(QIODevice::WriteOnly))
            script.write("load-module module-native-protocol-unix auth-anonymous=1\n"
                         "load-module module-null-sink sink_name=vsink format=s16le rate=48000 channels=1\n"
                         "load-module module-remap-source source_name=testmic master=vsink.monitor\n"
                         "set-default-source testmic\n");
    }
    PrivatePulseDaemon(const PrivatePulseDaemon&) = delete;
    PrivatePulseDaemon& operator=(const PrivatePulseDaemon&) = delete;
    ~PrivatePulseDaemon() { kill(); }

    // The address clients give to reach it.
    QString server() const
    {
        return QStringLiteral("unix:") + m_folder.filePath(QStringLiteral("runtime/pulse/native"));
    }

    void useInThisProcess() const { qputenv("PULSE_SERVER", server().toUtf8()); }

    // Starts the daemon and waits (at most 20 s) until it answers.
    bool start()
    {
        if (!m_folder.isValid() || m_daemon.state() != QProcess::NotRunning)
            return false;
        const QString runtime = m_folder.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("PULSE_STATE_PATH"), m_folder.filePath(QStringLiteral("state")));
        environment.insert(QStringLiteral("PULSE_COOKIE"), m_folder.filePath(QStringLiteral("cookie")));
        environment.remove(QStringLiteral("PULSE_SERVER"));
        environment.insert(QStringLiteral("PULSE_CONFIG"), QStringLiteral(VELMIRA_PULSE_DAEMON_CONFIG));
        m_daemon.setProcessEnvironment(environment);
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.setStandardOutputFile(QProcess::nullDevice());
        m_daemon.start(QStringLiteral("pulseaudio"),
                       {"-n", "-F", m_folder.filePath(QStringLiteral("daemon.pa")), "--daemonize=no",
                        "--exit-idle-time=-1", "--system=false", "--enable-memfd=no",
                        "--log-target=file:" + m_folder.filePath(QStringLiteral("pulseaudio.log"))});
        if (!m_daemon.waitForStarted(10000))
            return false;
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            if (answers())
                return true;
            if (m_daemon.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(100);
        }
        return false;
    }

    // Ends it at once, without letting it close anything: a crash.
    void kill()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.kill();
        m_daemon.waitForFinished(10000);
    }

    // Stops it without ending it (SIGSTOP): its socket accepts connections that nothing answers, as
    // a hung audio server's does. thaw (SIGCONT) lets it go on.
    bool freeze() { return sendSignal(SIGSTOP); }
    bool thaw() { return sendSignal(SIGCONT); }

    // What the daemon wrote to its log, for a failing test's message.
    QByteArray log() const
    {
        QFile file(m_folder.filePath(QStringLiteral("pulseaudio.log")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    bool sendSignal(int p_signal)
    {
        return m_daemon.state() == QProcess::Running && ::kill(pid_t(m_daemon.processId()), p_signal) == 0;
    }

    bool answers() const
    {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {"--server=" + server(), "info"});
        return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit &&
               pactl.exitCode() == 0;
    }

    QTemporaryDir m_folder;
    QProcess m_daemon;
};
