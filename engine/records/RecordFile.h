#pragma once

#include <QFile>
#include <QString>

// The record file on disk. A record opens it in append mode; every piece of text written reaches
// the operating system and the disk before the call returns, so that a crash, a killed process or
// a power cut loses nothing already written. The summary is put in by replacing the whole file
// atomically, so that the file is always either the old one or the new one.
//
// Text is written in UTF-8 without byte-order mark. Failures are not reported beyond the results.
class RecordFile
{
public:
    QString fileName() const { return m_file.fileName(); }
    void setFileName(const QString& p_path) { m_file.setFileName(p_path); }
    bool exists() const { return m_file.exists(); }
    bool isOpen() const { return m_file.isOpen(); }

    // Opens the file for reading and appending, creating it when missing.
    bool open();
    void close() { m_file.close(); }

    // Appends p_text and pushes it to the disk at once.
    bool append(const QString& p_text);

    // Closes the file, then inserts p_block below the first "Resultats" line and replaces the file
    // with the result. A file without that line is left as it was. False when the file cannot be
    // read again or the new file cannot be written; the old file then stays as it was.
    bool insertBelowResults(const QString& p_block);

private:
    QFile m_file;
};
