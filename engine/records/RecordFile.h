#pragma once

#include <QFile>
#include <QString>

// The record file on disk. A record opens it in append mode; every piece of text written reaches
// the operating system and the disk before the call returns, so that a crash, a killed process or
// a power cut loses nothing already written. A piece that cannot be written whole (a full disk) is
// taken back out, so that the file never holds half a line. The summary is put in by replacing
// the whole file (SafeSave), so that a failure leaves the old file whole.
//
// Text is written in UTF-8 without byte-order mark. After a failure, errorString() gives the
// system's reason.
class RecordFile
{
public:
    QString fileName() const { return m_file.fileName(); }
    void setFileName(const QString& p_path) { m_file.setFileName(p_path); }
    bool exists() const { return m_file.exists(); }
    // Missing, or without a single byte (left so by a write that failed at the start).
    bool isMissingOrEmpty() const;
    bool isOpen() const { return m_file.isOpen(); }

    // Opens the file for reading and appending, creating it when missing.
    bool open();
    // The open file is still the one its path names: false once another program has saved a file
    // of its own in its place (written a new file and renamed it over this one) or deleted it.
    // True while the file is not open.
    bool isStillAtPath() const;
    // The text now in the open file, from its start; empty when it cannot be read.
    QByteArray readAll();
    void close() { m_file.close(); }

    // Appends p_text and pushes it to the disk at once. On failure the file is cut back to where
    // it ended before.
    bool append(const QString& p_text);

    // Closes the file, then inserts p_block below the first "Resultats" line (as padded by a
    // spreadsheet too) and replaces the file with the result. A file without that line gets p_block
    // at its end, which is logged. False when the file cannot be read again or the new file cannot
    // be written; the old file then stays as it was.
    bool insertBelowResults(const QString& p_block);

    // The reason of the last failure, and the system's error number (errno; 0 when none is known).
    QString errorString() const { return m_error; }
    int systemError() const { return m_systemError; }

private:
    QFile m_file;
    QString m_error;
    int m_systemError = 0;
};
