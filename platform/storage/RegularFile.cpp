#include "storage/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace RegularFile {

namespace {

void setError(QString* p_error, const QString& p_reason)
{
    if (p_error)
        *p_error = p_reason;
}

QString notRegular()
{
    return QStringLiteral("not a regular file");
}

} // namespace

bool openForReading(QFile& p_file, const QString& p_path, QString* p_error)
{
    p_file.setFileName(p_path);
#if defined(Q_OS_UNIX)
    // Non-blocking: opening a FIFO returns at once instead of waiting for a writer. What was
    // opened is then checked, not the path, which may have changed since.
    const int descriptor =
        ::open(QFile::encodeName(p_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        setError(p_error, qt_error_string(errno));
        return false;
    }
    struct stat status
    {
    };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        setError(p_error, notRegular());
        return false;
    }
    // Reads of a regular file never wait anyway; the flag goes so that nothing else is changed.
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    if (!p_file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        setError(p_error, p_file.errorString());
        return false;
    }
    return true;
#else
    // Windows: named pipes and devices have names of their own (\\.\), which are not files.
    if (!QFileInfo(p_path).isFile()) {
        setError(p_error, notRegular());
        return false;
    }
    if (!p_file.open(QIODevice::ReadOnly)) {
        setError(p_error, p_file.errorString());
        return false;
    }
    return true;
#endif
}

} // namespace RegularFile
