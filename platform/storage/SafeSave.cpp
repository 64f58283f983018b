#include "storage/SafeSave.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace SafeSave {

namespace {

void setError(QString* p_error, const QString& p_reason)
{
    if (p_error)
        *p_error = p_reason;
}

void setSystemError(int* p_systemError, int p_value)
{
    if (p_systemError)
        *p_systemError = p_value;
}

// A short write is a failure.
bool writeAll(QFileDevice& p_file, const char* p_data, qint64 p_size)
{
    return p_size <= 0 || p_file.write(p_data, p_size) == p_size;
}

bool rewriteInPlace(const QString& p_path, const QByteArray& p_bytes, QString* p_error, int* p_systemError)
{
    QFile file(p_path);
    // Read-write does not truncate.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        setSystemError(p_systemError, errno);
        setError(p_error, file.errorString());
        return false;
    }
    const qint64 oldSize = file.size();
    const qint64 newSize = p_bytes.size();

    // The room first: until it is there, no old byte has been touched.
    errno = 0;
    if (newSize > oldSize) {
        const bool grown = file.seek(oldSize) &&
                           writeAll(file, p_bytes.constData() + oldSize, newSize - oldSize) &&
                           syncToDisk(file);
        if (!grown) {
            setSystemError(p_systemError, errno);
            setError(p_error, failureReason(file, errno));
            file.resize(oldSize);
            return false;
        }
    }
    const bool written = file.seek(0) && writeAll(file, p_bytes.constData(), std::min(oldSize, newSize)) &&
                         (newSize >= oldSize || file.resize(newSize)) && syncToDisk(file);
    if (!written) {
        setSystemError(p_systemError, errno);
        setError(p_error, failureReason(file, errno));
        return false;
    }
    return true;
}

} // namespace

bool syncToDisk(QFileDevice& p_file)
{
    const int descriptor = p_file.handle();
    if (descriptor < 0)
        return false;
#if defined(Q_OS_WIN)
    return _commit(descriptor) == 0;
#else
#if defined(Q_OS_LINUX)
    const int result = ::fdatasync(descriptor);
#else
    const int result = ::fsync(descriptor);
#endif
    // EINVAL: a file system that does not sync; nothing was lost.
    return result == 0 || errno == EINVAL;
#endif
}

QString failureReason(const QFileDevice& p_file, int p_systemError)
{
    if (p_systemError != 0)
        return qt_error_string(p_systemError);
    return p_file.errorString();
}

bool replaceFile(const QString& p_path, const QByteArray& p_bytes, QString* p_error, int* p_systemError)
{
    QSaveFile file(p_path);
    if (!file.open(QIODevice::WriteOnly)) {
        const int openError = errno;
        // The temporary file cannot be made: rewrite the existing file in place.
        if (QFile::exists(p_path))
            return rewriteInPlace(p_path, p_bytes, p_error, p_systemError);
        setSystemError(p_systemError, openError);
        setError(p_error, file.errorString());
        return false;
    }
    errno = 0;
    const bool written = file.write(p_bytes) == p_bytes.size() && file.flush() && syncToDisk(file);
    if (written && file.commit())
        return true;
    setSystemError(p_systemError, errno);
    setError(p_error, failureReason(file, errno));
    // The temporary file goes; the file at p_path is left as it was.
    file.cancelWriting();
    return false;
}

} // namespace SafeSave
