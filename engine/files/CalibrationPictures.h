#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The pictures of the room chart kept beside the calibration files. The Correction page takes one
// when the room step stops and names it after that moment ("musiccalibration_yyyyMMddhhmmss.png"),
// while the step's calibration file is named after the moment the step started
// ("musiccalibration_yyyy_MM_dd_hh_mm_ss.txt"). No other calibration file can be started while a
// room step runs, so a picture belongs to the calibration file started last before it was taken.
//
// A picture goes only when its own calibration file goes. A picture that no calibration file of the
// folder can claim (taken before the oldest one, or named otherwise) is left alone, and so is one
// whose calibration file cannot be told apart from another started in the same second.
namespace CalibrationPictures {

// The time stamp of a calibration file's or a picture's name as 14 digits "yyyyMMddhhmmss", or a
// null string when the name is not one the program writes. A calibration file's name may carry
// more after its time stamp.
QString calibrationStamp(const QString& p_fileName);
QString pictureStamp(const QString& p_fileName);

// For names of calibration files and of pictures (without folder), the pictures that each
// calibration file owns, by the calibration file's name. Calibration files without a picture are
// not listed.
QHash<QString, QStringList> owners(const QStringList& p_calibrationNames, const QStringList& p_pictureNames);

// The same for the calibration files ("musiccalibration_*.txt") and pictures of a folder, as they
// are on disk now; names without folder.
QHash<QString, QStringList> ownersInFolder(const QString& p_folder);

// Deletes a calibration file and, once it is gone, the pictures that p_owners gives for it. False
// when the calibration file could not be deleted (its pictures then stay).
bool removeWithPictures(const QString& p_calibrationPath, const QHash<QString, QStringList>& p_owners);

} // namespace CalibrationPictures
