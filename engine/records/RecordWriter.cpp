#include "RecordWriter.h"

#include <QDebug>
#include <QDir>
#include <QRegularExpression>
#include <QSet>

RecordWriter::RecordWriter(const RecordFormat::Location& p_location, const QString& p_header)
    : m_location(p_location), m_header(p_header)
{
}

void RecordWriter::addLine(const QString& p_line)
{
    m_lines.append(p_line);
    if (m_lines.size() > maxPendingLines)
        m_lines.removeFirst();
}

void RecordWriter::setSummary(const QString& p_summary)
{
    m_summary = p_summary;
}

bool RecordWriter::fail(Failure p_failure)
{
    m_failure = p_failure;
    return false;
}

bool RecordWriter::open()
{
    if (m_file.isOpen())
        return true;
    if (!QDir().mkpath(m_location.folder))
        return fail(Failure::Folder);
    m_folderReady = true;
    m_file.setFileName(m_location.filePath);
    // A file left empty by a failed first write still needs its header.
    const bool newFile = m_file.isMissingOrEmpty();
    if (!m_file.open())
        return fail(Failure::Open);
    if (newFile && !m_file.append(m_header)) {
        // Opened again at the next try, which writes the header again.
        m_file.close();
        return fail(Failure::Write);
    }
    return true;
}

bool RecordWriter::takeReplacedNotice()
{
    if (!m_replacedNotice)
        return false;
    m_replacedNotice = false;
    m_replacedTold = true;
    return true;
}

namespace {

// The time stamp that starts a minute line, with the separator after it: what identifies the line
// in a file that another program wrote again (it may have changed the numbers' form).
QString lineKey(const QString& p_line)
{
    const int end = p_line.indexOf(QRegularExpression(QStringLiteral("[;,]")));
    return end < 0 ? p_line.trimmed() : p_line.left(end + 1);
}

} // namespace

bool RecordWriter::carryOverLines()
{
    const QString text = QString::fromUtf8(m_file.readAll());
    QSet<QString> present;
    for (const QStringRef& line : text.splitRef(QLatin1Char('\n')))
        present.insert(lineKey(line.trimmed().toString()));
    QString missing;
    for (const QString& line : qAsConst(m_written)) {
        if (!present.contains(lineKey(line.trimmed())))
            missing += line;
    }
    if (!missing.isEmpty() && !m_file.append(missing))
        return false;
    qWarning().noquote() << QStringLiteral("Record file %1 : replaced or deleted by another program; the "
                                           "record goes on in the file now at its path, %2 of its lines "
                                           "added to it")
                                .arg(m_location.filePath)
                                .arg(missing.count(QLatin1Char('\n')));
    m_replaced = false;
    if (!m_replacedTold)
        m_replacedNotice = true;
    return true;
}

bool RecordWriter::write()
{
    m_failure = Failure::None;
    m_linesJustWritten = 0;
    if (m_finished)
        return true;
    if (!m_file.isStillAtPath()) {
        // Lines written into the file that is gone must not be lost with it.
        m_file.close();
        m_replaced = true;
    }
    if (!open())
        return false;
    if (m_replaced && !carryOverLines())
        return fail(Failure::Write);
    if (!m_lines.isEmpty()) {
        if (!m_file.append(m_lines.join(QString())))
            return fail(Failure::Write);
        m_linesJustWritten = m_lines.size();
        m_written += m_lines;
        // As many as may wait: a week.
        if (m_written.size() > maxPendingLines)
            m_written.erase(m_written.begin(), m_written.end() - maxPendingLines);
        m_lines.clear();
    }
    if (m_summary.isEmpty())
        return true;
    // Closes the file; a failure leaves it as it was, and the next try opens it again.
    if (!m_file.insertBelowResults(m_summary))
        return fail(Failure::Summary);
    m_summary.clear();
    m_finished = true;
    return true;
}

bool RecordWriter::isUpToDate() const
{
    if (m_finished)
        return true;
    return m_summary.isEmpty() && m_lines.isEmpty() && m_file.isOpen();
}
