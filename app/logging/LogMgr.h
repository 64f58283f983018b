#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTextStream>
#include <QtGlobal>
#include <functional>
#include <mutex>

// Writes every message that reaches Qt's message handler to a dated log file, one line per
// message, and then hands it on to the handler that was installed before (the console output).
// A file is closed once a line brings it to 50000 bytes; the ten newest files are kept.
// File names: <prefix>_yyyy_MM_dd_hh_mm_ss.log, with "_001", "_002" ... added when a file of
// that name already exists (a rotation, or a restart, within the same second), so that sorting by
// name still lists the files oldest first and nothing written is ever overwritten.
// Lines: "dd/MM/yyyy hh:mm:ss <category> <message>", in the local 8-bit encoding.
// Messages arrive on any thread; the file is written under a mutex.
class LogMgr
{
public:
    using Clock = std::function<QDateTime()>;

    // Created on first use, destroyed when the process exits.
    static LogMgr* instance();

    virtual ~LogMgr();

    // Creates p_folder when missing, installs the message handler (once per process), sets the
    // message pattern of the console output, opens a new file and removes the oldest files.
    // Called once at start-up; a later call moves the log to another folder.
    void init(const QString& p_folder, const QString& p_prefix);

    // The function installed in Qt: passes the message to the instance.
    static void messageHandler(QtMsgType p_type, const QMessageLogContext& p_context,
                               const QString& p_message);

    // Writes one line, rotates when the file has reached the size limit, then chains.
    void writeMessage(QtMsgType p_type, const QMessageLogContext& p_context, const QString& p_message);

    // The file being written; empty before init.
    QString currentFileName() const;

    // The time source of file names and lines; the local clock unless a test drives it.
    void setClock(Clock p_clock);

    static constexpr qint64 sizeLimit = 50000;
    static constexpr int maxFiles = 10;
    // The pattern of the chained console output.
    static const char* const messagePattern;

private:
    LogMgr();
    Q_DISABLE_COPY(LogMgr)

    bool openLogFile();
    void removeOldLogFiles();

    QFile m_file;
    QString m_folder;
    QString m_prefix;
    // A standard mutex (non-recursive), which the thread sanitizer understands.
    mutable std::mutex m_mutex;
    QTextStream m_stream;
    Clock m_clock;
    // Name of the last file opened, without counter and suffix, and its counter.
    QString m_lastBase;
    int m_lastCounter = 0;
};
