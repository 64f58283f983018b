#pragma once

#include <QtGlobal>

class QFileDevice;
class QString;

// What tells one file from another, whatever its name: the device and inode here, the volume
// serial number and file index on Windows. A program that saves a file by writing a new one and
// renaming it over the old (editors, spreadsheets, `sed -i`, sync tools) leaves a file of another
// identity at the same path, while a handle opened before still writes into the old, now nameless,
// file.
struct FileIdentity
{
    bool valid = false; // false for a path that names nothing, or a handle that is not open
    quint64 volume = 0;
    quint64 file = 0;

    // The file that p_path names now.
    static FileIdentity ofPath(const QString& p_path);
    // The file that an open handle writes into.
    static FileIdentity ofOpenFile(const QFileDevice& p_file);

    bool operator==(const FileIdentity& p_other) const
    {
        return valid == p_other.valid && volume == p_other.volume && file == p_other.file;
    }
    bool operator!=(const FileIdentity& p_other) const { return !(*this == p_other); }
};
