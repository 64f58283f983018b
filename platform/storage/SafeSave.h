#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;

// Writing files so that a failure (a full disk, a folder that refuses new files) never costs what
// is already on the disk.
namespace SafeSave {

// Pushes what the operating system holds of an open file to the disk (fdatasync, fsync or
// _commit). A file system that cannot sync counts as success; a failed sync (input/output error,
// no space left) does not.
bool syncToDisk(QFileDevice& p_file);

// Replaces the content of p_path by p_bytes so that a failure leaves the old content whole.
//
// The bytes go to a temporary file beside p_path, every write checked and flushed, which is pushed
// to the disk and then takes the place of p_path. (Qt 5.15's QSaveFile::commit renames even when
// its buffered bytes never reached the disk, which leaves an empty or cut file: the bytes are
// therefore flushed and checked before the commit, and the temporary file dropped on failure.)
//
// When the temporary file cannot be created (a folder that refuses new files) but p_path exists,
// the file is rewritten in place: the part beyond its old end is written first, so that a full
// disk is found while every old byte is still there; only then are the old bytes overwritten.
// A crash or power cut during that rewrite may leave a mixed file, which the temporary file avoids.
//
// False on failure, with the reason in p_error and the system's error number (errno, 0 when none
// is known) in p_systemError when given.
bool replaceFile(const QString& p_path, const QByteArray& p_bytes, QString* p_error = nullptr,
                 int* p_systemError = nullptr);

// The reason of a failed write to p_file: the system's text for p_systemError (errno right after
// the write) when it is not 0, else the device's own error text. Qt gives no reason of its own when
// a write stops short.
QString failureReason(const QFileDevice& p_file, int p_systemError);

} // namespace SafeSave
