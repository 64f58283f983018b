#pragma once

#include "records/RecordFile.h"
#include "records/RecordFormat.h"

#include <QString>
#include <QStringList>

// One record's text on its way into its file. Whatever cannot be written yet (a full disk, a
// folder that cannot be made, a file that cannot be opened) waits here, in order, and goes in at
// the next try: the header when the file is new or empty, the minute lines, then the summary,
// which closes the file. So a record stopped while its disk is full still gets every line and its
// summary once there is room again.
//
// Another program may save the record while it runs (a spreadsheet, an editor, a sync tool): most
// write a new file and rename it over the old one, so that the file still open is no longer the
// one at the path. Every write first makes sure the open file is still there; when it is not, the
// record goes on in the file now at the path, and the lines of this record that it lacks are
// added to it first.
class RecordWriter
{
public:
    enum class Failure
    {
        None,
        Folder,  // the record folder cannot be created
        Open,    // the file cannot be opened
        Write,   // the header or the lines cannot be written (a full disk)
        Summary, // the summary cannot be put in
    };

    // Minute lines kept while the file cannot be written: one week. Beyond, the oldest are given up.
    static constexpr int maxPendingLines = 7 * 24 * 60;

    // p_header goes first into a file that does not exist yet (or is still empty).
    RecordWriter(const RecordFormat::Location& p_location, const QString& p_header);

    const RecordFormat::Location& location() const { return m_location; }
    QString filePath() const { return m_location.filePath; }
    // The folder exists (made by a try).
    bool isFolderReady() const { return m_folderReady; }
    bool isOpen() const { return m_file.isOpen(); }

    // A minute line for the file, after those already waiting.
    void addLine(const QString& p_line);
    // The summary, written after the last line; the record is over.
    void setSummary(const QString& p_summary);

    // Writes what waits. True when nothing waits any more: the file open with every line in it
    // (a running record), or the summary in and the file closed (a stopped one).
    bool write();
    // Nothing waits and, for a stopped record, the summary is in.
    bool isUpToDate() const;
    bool isFinished() const { return m_finished; }

    // Lines that reached the file at the last write(), and the lines still waiting.
    int linesJustWritten() const { return m_linesJustWritten; }
    int pendingLineCount() const { return m_lines.size(); }

    // The file at the record's path was found to be another than the one open (saved by another
    // program as a new file renamed over the record, or deleted) and the record goes on in the
    // file now at the path. True once per record, for the user to be told.
    bool takeReplacedNotice();

    // Why the last write() stopped, and the system's reason.
    Failure failure() const { return m_failure; }
    QString errorString() const { return m_file.errorString(); }
    int systemError() const { return m_file.systemError(); }

private:
    bool open();
    // Adds to the file now at the path the lines of this record that it lacks.
    bool carryOverLines();
    bool fail(Failure p_failure);

    RecordFormat::Location m_location;
    QString m_header;
    QStringList m_lines;
    // The lines of this record already in a file, for the file that replaces it.
    QStringList m_written;
    bool m_replaced = false;       // lines to carry over into the file now at the path
    bool m_replacedNotice = false; // the user is still to be told
    bool m_replacedTold = false;
    QString m_summary;
    RecordFile m_file;
    bool m_folderReady = false;
    bool m_finished = false;
    int m_linesJustWritten = 0;
    Failure m_failure = Failure::None;
};
