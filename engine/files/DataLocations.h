#pragma once

#include <QString>
#include <QStringList>

// Where machine-wide program data lives: the device store, calibration files and whatever else is
// kept for every user of the machine.
namespace DataLocations {

// The machine-wide program-data folder: the second generic data location (on Windows the
// program-data folder, on Linux the first of XDG_DATA_DIRS) when it is a writable folder, else the
// user's writable generic data location, so that nothing is lost where a normal user cannot write
// to the machine-wide folder (as under /usr/local/share). The folder is not created.
QString machineDataDir();

// The choice behind machineDataDir, given the generic data locations in their order and the
// user's writable one.
QString chooseMachineDataDir(const QStringList& p_genericDataLocations, const QString& p_userDataDir);

// The folder p_name of the machine-wide data folder (the second generic data location) when it is
// usable: it exists and the user can write to it (an administrator may have made one that every
// user shares below a machine folder they cannot write), or it does not exist and the machine
// folder is writable. Otherwise p_name in the user's writable generic data location. Created with
// its parents when missing.
QString machineDataFolder(const QString& p_name);

// The choice behind machineDataFolder, given the generic data locations in their order and the
// user's writable one.
QString chooseMachineDataFolder(const QStringList& p_genericDataLocations, const QString& p_userDataDir,
                                const QString& p_name);

} // namespace DataLocations
