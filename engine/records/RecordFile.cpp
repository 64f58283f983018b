#include "RecordFile.h"

#include "records/RecordFormat.h"

#include <QSaveFile>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Pushes what the kernel holds of the file to the disk. flush() alone brings a line into the
// operating system, which keeps it when the process dies; this also keeps it through a power cut
// or a system crash, for the cost of one disk write a minute.
void syncToDisk(QFile& p_file)
{
    const int descriptor = p_file.handle();
    if (descriptor < 0)
        return;
#if defined(Q_OS_WIN)
    _commit(descriptor);
#elif defined(Q_OS_LINUX)
    ::fdatasync(descriptor);
#else
    ::fsync(descriptor);
#endif
}

} // namespace

bool RecordFile::open()
{
    return m_file.open(QIODevice::ReadWrite | QIODevice::Append);
}

bool RecordFile::append(const QString& p_text)
{
    const QByteArray bytes = p_text.toUtf8();
    const bool written = m_file.write(bytes) == bytes.size();
    const bool flushed = m_file.flush();
    syncToDisk(m_file);
    return written && flushed;
}

bool RecordFile::insertBelowResults(const QString& p_block)
{
    m_file.close();
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = m_file.readAll();
    const bool read = m_file.error() == QFileDevice::NoError;
    m_file.close();
    if (!read)
        return false;
    if (!RecordFormat::insertBelowResults(text, p_block.toUtf8()))
        return true;

    // Written beside the file and renamed over it: a crash or a full disk leaves the old file.
    QSaveFile replacement(m_file.fileName());
    if (!replacement.open(QIODevice::WriteOnly))
        return false;
    replacement.write(text);
    // commit() syncs the new file to the disk before it takes the record file's place.
    return replacement.commit();
}
