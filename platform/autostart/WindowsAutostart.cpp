/*
 * Manages one shortcut named after the application in the user's start-up folder, whose path is
 * looked up again on each call; every operation returns false when no start-up folder exists.
 */
#include "autostart/WindowsAutostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

WindowsAutostart::WindowsAutostart(const QString& p_applicationName) : m_applicationName(p_applicationName) {}

bool WindowsAutostart::isEnabled() const
{
    const QString path = shortcutPath();
    return !path.isEmpty() && QFile::exists(path);
}

bool WindowsAutostart::enable(const QString& p_executable)
{
    const QString path = shortcutPath();
    // On Windows QFile::link makes a shell shortcut.
    return !path.isEmpty() && !p_executable.isEmpty() && QFile::link(p_executable, path);
}

bool WindowsAutostart::disable()
{
    const QString path = shortcutPath();
    // Removing a shortcut that is not there fails too, so false also covers an option already off.
    return !path.isEmpty() && QFile::remove(path);
}

QString WindowsAutostart::shortcutPath() const
{
    const QString programs = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    // The untranslated folder name is tried first, then its translation under the StartupPath
    // context, for localized systems.
    QString folder = programs + QLatin1String("/Startup");
    if (!QDir(folder).exists())
        folder = programs + QLatin1Char('/') + QCoreApplication::translate("StartupPath", "Startup");
    if (!QDir(folder).exists())
        return QString();
    return folder + QLatin1Char('/') + m_applicationName + QLatin1String(".lnk");
}
