#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVector>

#include <functional>

class CheckedSettingsFile;

// The settings file changed while the program runs: edited by hand (the way to set the concert
// window or remote mode), or by another program. QSettings takes what the file holds only when it
// next saves, and nothing would tell the pages or the record manager. So the file is watched: once
// it has stayed unchanged for settleMs (an editor may write it in steps), it is read again through
// its checked handle (damaged values dropped, an emptied file written back), and each setting
// whose value differs from the one held before is logged, old and new, and announced (the store's
// change signal), so that what is shown and counted is what is in force. The same happens when a
// save of the program's own reads a file changed on disk before the watch saw it.
//
// A setting given without an announcement (the rooms and the chosen room: a running record and
// its calibration rely on them) is not taken: the value held before is written back, and the log
// says so.
class SettingsFileChanges : public QObject
{
    Q_OBJECT

public:
    struct Setting
    {
        QString key;
        // Tells that the key's value changed; empty: the key is kept as it was.
        std::function<void()> announce;
    };

    static constexpr int settleMs = 500;

    SettingsFileChanges(CheckedSettingsFile* p_file, QVector<Setting> p_settings,
                        QObject* p_parent = nullptr);

private:
    void watchFile();
    void onFileEvent();
    void onAboutToSync();
    void onSynced();
    QVariantList values() const;

    CheckedSettingsFile* m_file;
    QVector<Setting> m_settings;
    // The values of m_settings before the save under way.
    QVariantList m_before;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};
