#include "OwnedTemporaryFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
constexpr char ownerLockName[] = "owner.lock";

// A folder of this user's (not a link, not another user's), as the file system says without
// following links.
bool ownFolder(const QString& p_path)
{
#ifdef Q_OS_UNIX
    struct stat status = {};
    return ::lstat(QFile::encodeName(p_path).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid();
#else
    const QFileInfo folder(p_path);
    return folder.isDir() && !folder.isSymLink();
#endif
}
} // namespace

OwnedTemporaryFolder::OwnedTemporaryFolder() = default;

OwnedTemporaryFolder::~OwnedTemporaryFolder()
{
    release();
}

bool OwnedTemporaryFolder::create(const QString& p_prefix, const QString& p_purpose, QString* p_error)
{
    release();
    // Private to this user (mode 0700).
    m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + p_prefix +
                                               QLatin1String("XXXXXX"));
    if (!m_folder->isValid()) {
        *p_error = QStringLiteral("no folder for %1: %2").arg(p_purpose, m_folder->errorString());
        m_folder.reset();
        return false;
    }
    // The owner first: what a killed owner leaves is known by its lock.
    const QString lockPath = QDir(m_folder->path()).filePath(QLatin1String(ownerLockName));
    m_owner = std::make_unique<QLockFile>(lockPath);
    m_owner->setStaleLockTime(0);
    if (!m_owner->tryLock(0)) {
        *p_error = QStringLiteral("cannot create the lock file %1").arg(lockPath);
        release();
        return false;
    }
    return true;
}

QString OwnedTemporaryFolder::path() const
{
    return m_folder ? m_folder->path() : QString();
}

void OwnedTemporaryFolder::release()
{
    // The lock goes before the folder that holds it.
    m_owner.reset();
    m_folder.reset();
}

QVector<OwnedTemporaryFolder::Leftover>
OwnedTemporaryFolder::removeLeftovers(const QString& p_temporaryFolder, const QString& p_prefix)
{
    QVector<Leftover> leftovers;
    const QDir temporary(p_temporaryFolder);
    const QStringList names = temporary.entryList(
        {p_prefix + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = temporary.filePath(name);
        if (!ownFolder(path))
            continue;
        const QString lockPath = path + QLatin1Char('/') + QLatin1String(ownerLockName);
        QLockFile owner(lockPath);
        owner.setStaleLockTime(0);
        if (QFileInfo::exists(lockPath)) {
            // Taken only when its process is gone.
            if (!owner.tryLock(0))
                continue;
        } else {
            // Its owner may be about to record itself; one that never did ended long ago.
            const QDateTime changed = QFileInfo(path).lastModified();
            if (changed.secsTo(QDateTime::currentDateTime()) < unownedFolderAgeS)
                continue;
        }
        // Links in it are removed, not followed.
        leftovers.append({path, QDir(path).removeRecursively()});
    }
    return leftovers;
}
