#include "RecordFile.h"

#include "records/RecordFormat.h"
#include "storage/FileIdentity.h"
#include "storage/SafeSave.h"

#include <QDebug>
#include <QFileInfo>

#include <cerrno>

bool RecordFile::isMissingOrEmpty() const
{
    const QFileInfo info(m_file.fileName());
    return !info.exists() || (info.isFile() && info.size() == 0);
}

bool RecordFile::open()
{
    // Unbuffered: a failed write leaves nothing behind in a buffer that a later flush would write.
    if (m_file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        return true;
    m_systemError = errno;
    m_error = m_file.errorString();
    return false;
}

bool RecordFile::isStillAtPath() const
{
    if (!m_file.isOpen())
        return true;
    const FileIdentity open = FileIdentity::ofOpenFile(m_file);
    // A handle whose identity cannot be read is taken as it is, rather than reopened every minute.
    return !open.valid || open == FileIdentity::ofPath(m_file.fileName());
}

QByteArray RecordFile::readAll()
{
    if (!m_file.seek(0))
        return QByteArray();
    // Appends go to the end whatever the position.
    return m_file.readAll();
}

bool RecordFile::append(const QString& p_text)
{
    const QByteArray bytes = p_text.toUtf8();
    const qint64 end = m_file.size();
    // flush() brings the text into the operating system, which keeps it when the process dies;
    // the sync also keeps it through a power cut or a system crash, for one disk write a minute.
    errno = 0;
    if (m_file.write(bytes) == bytes.size() && m_file.flush() && SafeSave::syncToDisk(m_file))
        return true;
    m_systemError = errno;
    m_error = SafeSave::failureReason(m_file, m_systemError);
    m_file.resize(end);
    return false;
}

bool RecordFile::insertBelowResults(const QString& p_block)
{
    m_file.close();
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_systemError = errno;
        m_error = m_file.errorString();
        return false;
    }
    errno = 0;
    QByteArray text = m_file.readAll();
    const bool read = m_file.error() == QFileDevice::NoError;
    m_systemError = errno;
    m_error = m_file.errorString();
    m_file.close();
    if (!read)
        return false;
    const bool belowResults = RecordFormat::insertBelowResults(text, p_block.toUtf8());
    // The heading gone (edited away, or rewritten beyond recognition): the summary still goes in,
    // after the last line, rather than nowhere.
    if (!belowResults)
        RecordFormat::appendAtEnd(text, p_block.toUtf8());
    if (!SafeSave::replaceFile(m_file.fileName(), text, &m_error, &m_systemError))
        return false;
    if (!belowResults)
        qWarning().noquote() << QStringLiteral("Record file %1 : no \"Resultats\" line, the summary is "
                                               "appended at the end of the file")
                                    .arg(m_file.fileName());
    return true;
}
