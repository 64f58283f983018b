#pragma once

#include "inifile/FileStamp.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QSettings;

// A QSettings handle on an INI file that the user or another program may change while this
// program runs. QSettings reads its file when the handle is made, and again whenever it saves
// changes (from the event loop after a write, or when asked to) and finds that the file changed
// on disk since it last read it; a damaged value in that version would end the process inside
// QSettings (IniFileCheck.h). So the file is checked when the handle is made, and before each of
// those saves when it changed on disk since the last check, by IniFileCheck::repairFile: the
// damaged values dropped, the original kept beside the file as a dated ".bad" copy, both logged.
//
// A damaged file that cannot be rewritten (a full disk) is never handed to QSettings:
// - found when the handle is made, the handle is one in memory for the whole run, and the file
//   is left as it is for the next start to repair;
// - found before a save, the save waits: the handle keeps the values read from the last version
//   checked and the changes since, and the repair is tried again every p_retryMs until it
//   succeeds and the changes are saved. Should it never succeed, they are lost at the end of
//   the run, and the file is left as it is.
//
// A file that held settings and is found empty or missing before a save (emptied by a cleaning
// tool, deleted) is damaged too: the settings in memory are written back first, as this program
// last saved them, and the changes since are saved over them. A folder or anything else in the
// file's place makes the saves wait, as a file that cannot be repaired does; so does a save that
// QSettings reports failed. The user is told once (saveFailed) until a save succeeds.
//
// To be used on the thread that made it. Saves that are asked for on the handle itself
// (QSettings::sync) bypass the check: ask this object's sync instead.
class CheckedSettingsFile : public QObject
{
    Q_OBJECT

public:
    explicit CheckedSettingsFile(const QString& p_path, int p_retryMs = 60000);
    // Saves the changes, after a last check.
    ~CheckedSettingsFile() override;

    QSettings* settings() const { return m_settings.get(); }
    QString path() const { return m_path; }
    // The file was damaged beyond repair when the handle was made: the handle is one in memory.
    bool inMemory() const { return m_inMemory; }
    // Changes wait for the repair of a damaged file before they can be saved.
    bool savePending() const { return m_retry.isActive(); }

    // Saves the changes now, and reads what changed on disk, after the check; when the file is
    // damaged beyond repair, leaves them waiting.
    void sync();

signals:
    // The changes cannot be saved (a damaged file that cannot be repaired, a folder in its place,
    // a file that cannot be written): they are kept in memory and tried again. Once until a save
    // succeeds.
    void saveFailed();
    // Around each save of the handle, which is also when QSettings reads again a file that
    // changed on disk: what the handle holds before (aboutToSync) and after (synced) tells what
    // another program or a hand edit changed.
    void aboutToSync();
    void synced();

protected:
    // Runs the check before every save that QSettings starts by itself.
    bool eventFilter(QObject* p_watched, QEvent* p_event) override;

private:
    Q_DISABLE_COPY(CheckedSettingsFile)

    // Checks the file when it changed on disk since the last check; false when it is damaged and
    // could not be repaired.
    bool checkChangedFile();

    void reportFailure();

    QString m_path;
    FileStamp m_checked;
    // The file as this program last saved or checked it, not empty: written back when another
    // program empties or deletes the file.
    QByteArray m_lastSaved;
    bool m_failureReported = false;
    bool m_inMemory = false;
    std::unique_ptr<QSettings> m_settings;
    QTimer m_retry;
};
