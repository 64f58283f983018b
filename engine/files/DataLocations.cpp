/*
 * Chooses machine-wide data folders from Qt's generic data locations, falling back to the user's
 * own. Each public function gathers the locations and passes them to a choose function that
 * touches no paths, so the choice can be tried with any lists. Only machineDataFolder creates a
 * folder.
 */
#include "DataLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace DataLocations {

namespace {

bool isWritableFolder(const QFileInfo& p_info)
{
    return p_info.isDir() && p_info.isWritable();
}

QStringList genericDataLocations()
{
    return QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
}

QString userDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

} // namespace

QString machineDataDir()
{
    return chooseMachineDataDir(genericDataLocations(), userDataDir());
}

QString chooseMachineDataDir(const QStringList& p_genericDataLocations, const QString& p_userDataDir)
{
    // With fewer than two locations there is no machine-wide entry, so the user's folder is used.
    if (p_genericDataLocations.size() >= 2) {
        const QFileInfo machine(p_genericDataLocations.at(1));
        if (isWritableFolder(machine))
            return machine.filePath();
    }
    return p_userDataDir;
}

QString machineDataFolder(const QString& p_name)
{
    const QString path = chooseMachineDataFolder(genericDataLocations(), userDataDir(), p_name);
    QDir().mkpath(path);
    return path;
}

QString chooseMachineDataFolder(const QStringList& p_genericDataLocations, const QString& p_userDataDir,
                                const QString& p_name)
{
    if (p_genericDataLocations.size() >= 2) {
        const QString machine = p_genericDataLocations.at(1);
        // Joined with '/' without cleaning, so the returned path is this exact string.
        const QFileInfo folder(machine + QLatin1Char('/') + p_name);
        // An existing folder counts by itself, whatever its parent allows.
        if (folder.exists() ? isWritableFolder(folder) : isWritableFolder(QFileInfo(machine)))
            return folder.filePath();
    }
    // Returned whether or not it exists; machineDataFolder creates it with mkpath.
    return p_userDataDir + QLatin1Char('/') + p_name;
}

} // namespace DataLocations
