#include "DataLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace DataLocations {

QString machineDataDir()
{
    return chooseMachineDataDir(QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation),
                                QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString chooseMachineDataDir(const QStringList& p_genericDataLocations, const QString& p_userDataDir)
{
    if (p_genericDataLocations.size() >= 2) {
        const QFileInfo machine(p_genericDataLocations.at(1));
        if (machine.isDir() && machine.isWritable())
            return machine.filePath();
    }
    return p_userDataDir;
}

QString machineDataFolder(const QString& p_name)
{
    const QString path = machineDataDir() + QLatin1Char('/') + p_name;
    QDir().mkpath(path);
    return path;
}

} // namespace DataLocations
