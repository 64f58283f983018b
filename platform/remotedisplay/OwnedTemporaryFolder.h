#pragma once

#include <QString>
#include <QVector>
#include <memory>

class QLockFile;
class QTemporaryDir;

// A folder of this process's in the temporary folder, private to this user (mode 0700), named by
// a prefix followed by random characters. A lock in it (owner.lock) names its owner, this process,
// for as long as the folder exists: a killed owner cannot remove its folder, and its lock then
// names a process that has ended, by which removeLeftovers() knows the folder as left over.
// The folder goes with release() or with the object.
class OwnedTemporaryFolder
{
public:
    // A folder without its owner's lock is being made, unless it is older than this.
    static constexpr int unownedFolderAgeS = 10 * 60;

    // A folder removeLeftovers() found left over, and whether it could remove it.
    struct Leftover
    {
        QString path;
        bool removed = false;
    };

    OwnedTemporaryFolder();
    ~OwnedTemporaryFolder();
    OwnedTemporaryFolder(const OwnedTemporaryFolder&) = delete;
    OwnedTemporaryFolder& operator=(const OwnedTemporaryFolder&) = delete;

    // Makes the folder, p_prefix followed by random characters in the temporary folder, and
    // records this process as its owner; a folder made before is released first. False, with the
    // reason in p_error ("no folder for <p_purpose>: ..."), when it could not.
    bool create(const QString& p_prefix, const QString& p_purpose, QString* p_error);
    // The folder while there is one, else empty.
    QString path() const;
    // Removes the folder and what it holds.
    void release();

    // Removes the folders named p_prefix followed by anything in p_temporaryFolder that belong to
    // this user and whose owner has ended without removing them (killed); a folder whose owner
    // runs stays, and so do those of other users and anything that is not a folder (a link).
    static QVector<Leftover> removeLeftovers(const QString& p_temporaryFolder, const QString& p_prefix);

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QLockFile> m_owner;
};
