#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// The device store "lib.ini": the calibration data kept for each capture endpoint, one group per
// endpoint id, shared by every copy of a device and by every later run.
//
// Worker threads read it (through a device's decibel offset) while the GUI thread writes it, so
// every access (entering the group, reading or writing, leaving it) is one critical section under
// one process-wide mutex, made on a settings object of the calling thread that is written out
// before the section ends.
//
// Before QSettings reads the file, its values are checked (inifile/IniFileCheck.h): damaged ones
// are dropped and the original kept as "lib.ini.<date>.bad". A file that still holds damaged values
// (it could not be rewritten) is not used: every value reads as absent until the file changes, or
// a minute has passed and the repair succeeds.
//
// Every write is saved at once and checked. One that cannot be saved (a full disk, a file that
// cannot be repaired or written) stays in force in memory, read back by value(), and is saved
// with the next write, at the first read a minute after the failure, or when the interface asks
// for it (saveUnsavedWrites, at the minute msUntilRetry tells); hasUnsavedWrites() tells the
// interface, which tells the user. Unsaved writes are lost at the end of the run.
namespace DeviceStore {

// Builds the store's path in the machine-wide program-data folder (the folder is created when
// missing), logs it and makes that file the store in use. Returns the path.
QString open();

// The file in use; empty until the first open.
QString fileName();

// The value of the key in the group; an invalid QVariant when the group does not hold the key or
// no store is open.
QVariant value(const QString& p_group, const QString& p_key);
void setValue(const QString& p_group, const QString& p_key, const QVariant& p_value);
void remove(const QString& p_group, const QString& p_key);
// Writes wait in memory because the file could not be written.
bool hasUnsavedWrites();
// "group/key" of each write waiting in memory, in order.
QStringList unsavedKeys();
// Tries to save the writes waiting in memory now (a failure starts the minute again); true when
// none waits any more.
bool saveUnsavedWrites();
// Milliseconds until the next try is due, a minute after the last failure (0 when it is due
// now); -1 when no write waits.
qint64 msUntilRetry();
// The wait between two tries of unsaved writes is a minute; tests may set another (0 restores it).
void setRetryIntervalForTesting(qint64 p_ms);
// The value this process last wrote for the key since the store was opened (an invalid QVariant
// when none, or removed): a stored value that differs was changed by another program or by hand.
QVariant ownValue(const QString& p_group, const QString& p_key);

} // namespace DeviceStore
