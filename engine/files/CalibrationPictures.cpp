/*
 * Ties the chart pictures to the calibration files beside them by the time stamps in their names.
 * Both kinds of name are reduced to 14-digit stamps; owners sorts the calibration stamps once,
 * then searches that list for each picture. ownersInFolder must be called before a deletion: once
 * a calibration file is gone from the folder, its pictures fall to the file started before it.
 */
#include "CalibrationPictures.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace CalibrationPictures {

QString calibrationStamp(const QString& p_fileName)
{
    static const QRegularExpression pattern(
        QStringLiteral("^musiccalibration_(\\d{4})_(\\d{2})_(\\d{2})_(\\d{2})_(\\d{2})_(\\d{2}).*\\.txt$"));
    const QRegularExpressionMatch match = pattern.match(p_fileName);
    if (!match.hasMatch())
        return QString();
    QString stamp;
    // Joins the six groups without their underscores, so the stamp has the same 14-digit form as a
    // picture's and the two compare directly.
    for (int group = 1; group <= 6; ++group)
        stamp += match.captured(group);
    return stamp;
}

QString pictureStamp(const QString& p_fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^musiccalibration_(\\d{14})\\.png$"));
    const QRegularExpressionMatch match = pattern.match(p_fileName);
    return match.hasMatch() ? match.captured(1) : QString();
}

QHash<QString, QStringList> owners(const QStringList& p_calibrationNames, const QStringList& p_pictureNames)
{
    // The calibration files by time stamp, oldest first; the fixed-width stamps of local times sort
    // as the times do.
    QList<QPair<QString, QString>> started; // stamp, name
    for (const QString& name : p_calibrationNames) {
        const QString stamp = calibrationStamp(name);
        if (!stamp.isNull())
            started.append({stamp, name});
    }
    // Pairs sort by stamp, then by name, so files with equal stamps end up next to each other; the
    // same-second check below relies on that.
    std::sort(started.begin(), started.end());

    QHash<QString, QStringList> owned;
    for (const QString& picture : p_pictureNames) {
        const QString taken = pictureStamp(picture);
        if (taken.isNull())
            continue;
        // The last calibration file started at or before the picture's moment.
        const auto after =
            std::upper_bound(started.cbegin(), started.cend(), taken,
                             [](const QString& p_stamp, const QPair<QString, QString>& p_file) {
                                 return p_stamp < p_file.first;
                             });
        // upper_bound gives the first file started strictly after the picture. With files stamped
        // A < B and a picture stamped B, it points past B, so B owns the picture; when it points
        // at the first file, every file started later and the picture stays unclaimed.
        if (after == started.cbegin())
            continue;
        const auto owner = after - 1;
        // The owner is the last file with its stamp, so any file sharing that stamp sits just
        // before it.
        if (owner != started.cbegin() && (owner - 1)->first == owner->first)
            continue; // two files started in that second: whose picture it is cannot be told
        owned[owner->second].append(picture);
    }
    return owned;
}

QHash<QString, QStringList> ownersInFolder(const QString& p_folder)
{
    const QDir folder(p_folder);
    return owners(folder.entryList({QStringLiteral("musiccalibration_*.txt")}, QDir::Files),
                  folder.entryList({QStringLiteral("musiccalibration_*.png")}, QDir::Files));
}

bool removeWithPictures(const QString& p_calibrationPath, const QHash<QString, QStringList>& p_owners)
{
    // A file that is already missing counts as deleted, so its pictures are still removed.
    if (!QFile::remove(p_calibrationPath) && QFile::exists(p_calibrationPath))
        return false;
    const QDir folder = QFileInfo(p_calibrationPath).dir();
    // The map is keyed by bare file names, as owners builds it.
    for (const QString& picture : p_owners.value(QFileInfo(p_calibrationPath).fileName())) {
        if (!QFile::remove(folder.filePath(picture)) && QFile::exists(folder.filePath(picture)))
            qDebug().noquote() << "Calibration picture not removed : " + folder.filePath(picture);
    }
    return true;
}

} // namespace CalibrationPictures
