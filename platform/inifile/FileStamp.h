#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QString>

// What tells one version of a file on disk from another: a write by this program or another one
// changes its size or its modification or status-change time.
struct FileStamp
{
    bool exists = false;
    qint64 size = -1;
    QDateTime modified;
    QDateTime changed;

    static FileStamp of(const QString& p_path)
    {
        const QFileInfo info(p_path);
        return {info.exists(), info.size(), info.lastModified(), info.metadataChangeTime()};
    }
    bool operator==(const FileStamp& p_other) const
    {
        return exists == p_other.exists && size == p_other.size && modified == p_other.modified &&
               changed == p_other.changed;
    }
    bool operator!=(const FileStamp& p_other) const { return !(*this == p_other); }
};
