#include "settings/SettingsFileChanges.h"

#include "inifile/CheckedSettingsFile.h"

#include <QDebug>
#include <QFileInfo>
#include <QSettings>

namespace {

// A value as the file says it: a list and a text of the same items compare equal, and a number
// the program set (a double) equals the text it reads back.
QString text(const QVariant& p_value)
{
    if (!p_value.isValid())
        return QString();
    if (p_value.type() == QVariant::StringList)
        return p_value.toStringList().join(QLatin1Char(','));
    return p_value.toString();
}

} // namespace

SettingsFileChanges::SettingsFileChanges(CheckedSettingsFile* p_file, QVector<Setting> p_settings,
                                         QObject* p_parent)
    : QObject(p_parent), m_file(p_file), m_settings(std::move(p_settings))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, m_file, &CheckedSettingsFile::sync);
    connect(m_file, &CheckedSettingsFile::aboutToSync, this, &SettingsFileChanges::onAboutToSync);
    connect(m_file, &CheckedSettingsFile::synced, this, &SettingsFileChanges::onSynced);
    // The folder too: an editor that saves a new file and renames it over the old one leaves the
    // watch of the old file with nothing to watch.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &SettingsFileChanges::onFileEvent);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &SettingsFileChanges::onFileEvent);
    m_watcher.addPath(QFileInfo(m_file->path()).absolutePath());
    watchFile();
}

void SettingsFileChanges::watchFile()
{
    if (!m_watcher.files().contains(m_file->path()) && QFileInfo(m_file->path()).isFile())
        m_watcher.addPath(m_file->path());
}

void SettingsFileChanges::onFileEvent()
{
    watchFile();
    m_settle.start();
}

QVariantList SettingsFileChanges::values() const
{
    QVariantList result;
    const QSettings* settings = m_file->settings();
    for (const Setting& setting : m_settings)
        result.append(settings->value(setting.key));
    return result;
}

void SettingsFileChanges::onAboutToSync()
{
    m_before = values();
}

void SettingsFileChanges::onSynced()
{
    const QVariantList after = values();
    if (after.size() != m_before.size())
        return;
    QVector<std::function<void()>> announcements;
    QSettings* settings = m_file->settings();
    for (int i = 0; i < m_settings.size(); ++i) {
        const QString now = text(after.at(i));
        const QString before = text(m_before.at(i));
        if (now == before && after.at(i).isValid() == m_before.at(i).isValid())
            continue;
        const Setting& setting = m_settings.at(i);
        if (setting.announce) {
            qInfo().noquote() << QStringLiteral("Settings file %1 changed on disk : %2 = %3, was %4")
                                     .arg(m_file->path(), setting.key, now, before);
            announcements.append(setting.announce);
        } else {
            qWarning().noquote() << QStringLiteral("Settings file %1 changed on disk : %2 = %3 not taken, %4 "
                                                   "kept and written back")
                                        .arg(m_file->path(), setting.key, now, before);
            if (m_before.at(i).isValid())
                settings->setValue(setting.key, m_before.at(i));
            else
                settings->remove(setting.key);
        }
    }
    // Once every change is in: a page that reads one setting when told of another sees them all.
    for (const std::function<void()>& announce : qAsConst(announcements))
        announce();
}
