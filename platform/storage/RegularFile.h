#pragma once

#include <QString>

class QFile;

// Opening a file the user named for reading, when only a regular file makes sense (a calibration
// text, an image). Opening a FIFO for reading waits until something opens it for writing, and a
// device may wait or never end: neither may hold the thread that reads.
namespace RegularFile {

// Opens p_file (its name is p_path) read-only when p_path is a regular file, without waiting on
// whatever else it may be, even when the path is replaced by a FIFO between any check and the
// opening. False otherwise, with the reason in p_error when given.
bool openForReading(QFile& p_file, const QString& p_path, QString* p_error = nullptr);

} // namespace RegularFile
