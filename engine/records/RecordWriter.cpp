#include "RecordWriter.h"

#include <QDir>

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

bool RecordWriter::write()
{
    m_failure = Failure::None;
    m_linesJustWritten = 0;
    if (m_finished)
        return true;
    if (!open())
        return false;
    if (!m_lines.isEmpty()) {
        if (!m_file.append(m_lines.join(QString())))
            return fail(Failure::Write);
        m_linesJustWritten = m_lines.size();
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
