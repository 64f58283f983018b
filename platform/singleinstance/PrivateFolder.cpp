/*
 * Finds and vets the per-user folder that holds the single-instance lock and socket. On Unix,
 * make() creates the folder with mode 0700 and then always passes it to check(). check() inspects
 * the path with lstat for a link, its type, its owner and its exact mode. Each failure becomes a
 * text for the log, and success gives an empty string. Elsewhere check() only asks whether the
 * path is a folder.
 */
#include "PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace PrivateFolder {

QString forUser(const QString& p_name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + p_name +
           QStringLiteral("/instance");
}

#ifdef Q_OS_UNIX
namespace {
QString systemError(int p_error)
{
    return QString::fromLocal8Bit(std::strerror(p_error));
}

QString systemErrorOf(const QString& p_path, int p_error)
{
    return QStringLiteral("%1: %2").arg(p_path, systemError(p_error));
}
} // namespace

QString check(const QString& p_path)
{
    struct stat status = {};
    // lstat rather than stat, so a symbolic link is seen as itself and not as the folder it points
    // to.
    if (::lstat(QFile::encodeName(p_path).constData(), &status) != 0)
        return systemErrorOf(p_path, errno);
    // A link could lead anywhere, into a folder of another user too.
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("%1 is a symbolic link").arg(p_path);
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("%1 is not a folder").arg(p_path);
    if (status.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to user %2, not to user %3")
            .arg(p_path)
            .arg(status.st_uid)
            .arg(::geteuid());
    // Keeps the setuid, setgid and sticky bits too, so 01700 fails; st_mode 040755 masks to 0755
    // and is reported as "0755".
    const mode_t mode = status.st_mode & 07777;
    if (mode != 0700)
        return QStringLiteral("%1 has mode %2, not 0700")
            .arg(p_path, QString::number(mode, 8).rightJustified(4, '0'));
    return QString();
}

QString make(const QString& p_path)
{
    const QByteArray path = QFile::encodeName(p_path);
    // When the path already exists (EEXIST) it is left as it is but still goes to check(), so a
    // folder someone else made first fails there.
    if (::mkdir(path.constData(), 0700) == 0) {
        // The process's umask may have taken more than the others' rights: exactly 0700.
        if (::chmod(path.constData(), 0700) != 0)
            return systemErrorOf(p_path, errno);
    } else if (errno != EEXIST) {
        return QStringLiteral("cannot create %1: %2").arg(p_path, systemError(errno));
    }
    return check(p_path);
}
#else
QString check(const QString& p_path)
{
    return QFileInfo(p_path).isDir() ? QString() : QStringLiteral("%1 is not a folder").arg(p_path);
}

QString make(const QString& p_path)
{
    return QDir().mkpath(p_path) ? QString() : QStringLiteral("cannot create %1").arg(p_path);
}
#endif

} // namespace PrivateFolder
