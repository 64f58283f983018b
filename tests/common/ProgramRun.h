#pragma once

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The velmira program (VELMIRA_BINARY) started as a user starts it, under the test display, each
// run in a home folder of its own. The program reports what it shows through its start-up probe
// (bridge/startup/StartupProbe.h).
namespace ProgramRun {

struct Home
{
    QTemporaryDir root{QDir::tempPath() + "/velmira-program-XXXXXX"};

    QString path(const QString& p_relative) const { return root.path() + "/" + p_relative; }
    QString probe() const { return path("probe"); }
    QString logs() const { return path("home/Desktop/VELMIRA/logs"); }
    QString settingsFile() const { return path("home/.local/share/VELMIRA/VELMIRA.ini"); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString runtime = path("runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The program's own runtime folder (its instance lock); the test daemon stays reachable.
        const QString pulse = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pulse/native";
        if (!environment.contains("PULSE_SERVER") && QFile::exists(pulse))
            environment.insert("PULSE_SERVER", "unix:" + pulse);
        environment.insert("XDG_RUNTIME_DIR", runtime);
        environment.insert("HOME", path("home"));
        environment.insert("XDG_CONFIG_HOME", path("home/.config"));
        environment.insert("XDG_DATA_HOME", path("home/.local/share"));
        environment.insert("XDG_CACHE_HOME", path("home/.cache"));
        environment.insert("XDG_DATA_DIRS", path("share"));
        // Temporary files too: what a killed program leaves goes with the home folder.
        QDir().mkpath(path("tmp"));
        environment.insert("TMPDIR", path("tmp"));
        environment.insert("VELMIRA_STARTUP_PROBE", probe());
        environment.remove("QT_QPA_PLATFORM");
        return environment;
    }

    // p_port 0: any free port.
    void setRemoteMode(bool p_enabled, int p_port = 0) const
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue("General/RemoteModeEnabled", p_enabled);
        settings.setValue("General/RemoteModePort", p_port);
    }

    bool remoteMode() const
    {
        return QSettings(settingsFile(), QSettings::IniFormat).value("General/RemoteModeEnabled").toBool();
    }

    QStringList logFiles() const { return QDir(logs()).entryList({"*.log"}, QDir::Files); }

    // The home's folders, the machine-wide data folder, p_more below the root, and a folder only
    // its owner may enter for the automation hook's socket; false when one could not be made.
    bool makeFolders(const QStringList& p_more = {}) const
    {
        for (const QString& folder : QStringList{"home/.local/share/VELMIRA", "home/.config", "home/.cache",
                                                 "home/Desktop", "share", "automation"} +
                                         p_more) {
            if (!QDir().mkpath(path(folder)))
                return false;
        }
        return QFile::setPermissions(path("automation"),
                                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString automationSocket() const { return path("automation/velmira"); }

    // The environment of a program driven through its automation hook instead of reporting through
    // its start-up probe.
    QProcessEnvironment automatedEnvironment() const
    {
        QProcessEnvironment automated = environment();
        automated.remove("VELMIRA_STARTUP_PROBE");
        automated.insert("VELMIRA_AUTOMATION", automationSocket());
        return automated;
    }

    // The microphone p_name in the machine-wide device store, calibrated to p_sensitivity (dB re
    // full scale for 94 dB SPL) by a 94 dB calibration, as the program stores it.
    void storeCalibratedMicrophone(const QString& p_name, double p_sensitivity) const
    {
        QSettings store(path("share/Orvane/lib.ini"), QSettings::IniFormat);
        store.beginGroup(p_name);
        store.setValue(QStringLiteral("name"), p_name);
        store.setValue(QStringLiteral("sensitivity"), p_sensitivity);
        store.setValue(QStringLiteral("calibrated"), true);
        store.setValue(QStringLiteral("calibrationDate"), QDateTime::currentDateTime());
        store.setValue(QStringLiteral("isCustomSensitivity"), true);
    }
};

// The program with an environment of the caller's (a home's, with changes of its own).
inline std::unique_ptr<QProcess> start(const QProcessEnvironment& p_environment,
                                       const QStringList& p_arguments = {})
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(p_environment);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(QStringLiteral(VELMIRA_BINARY), p_arguments);
    return process;
}

inline std::unique_ptr<QProcess> start(const Home& p_home, const QStringList& p_arguments = {})
{
    return start(p_home.environment(), p_arguments);
}

// What the program reported once its window was drawn.
inline QJsonObject waitForWindow(const Home& p_home, QProcess& p_process)
{
    const QString report = p_home.probe() + "/started.json";
    for (int i = 0; i < 600 && !QFile::exists(report); ++i) {
        if (p_process.state() == QProcess::NotRunning)
            break;
        QTest::qWait(100);
    }
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

inline int quit(QProcess& p_process)
{
    p_process.terminate();
    if (!p_process.waitForFinished(30000)) {
        p_process.kill();
        p_process.waitForFinished();
        return -1000;
    }
    return p_process.exitStatus() == QProcess::NormalExit ? p_process.exitCode() : -2000;
}

} // namespace ProgramRun
