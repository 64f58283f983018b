#include "inifile/CheckedSettingsFile.h"

#include "inifile/IniFileCheck.h"

#include "storage/SafeSave.h"

#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSettings>

namespace {

// Handles whose file was still damaged beyond repair at the end. Destroying one would save its
// changes, and QSettings reads the file before it saves: they stay until the process ends.
void keepUntilTheEnd(QSettings* p_settings)
{
    static auto* handles = new QList<QSettings*>;
    handles->append(p_settings);
}

QByteArray readFile(const QString& p_path)
{
    QFile file(p_path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

CheckedSettingsFile::CheckedSettingsFile(const QString& p_path, int p_retryMs) : m_path(p_path)
{
    m_retry.setInterval(p_retryMs);
    connect(&m_retry, &QTimer::timeout, this, &CheckedSettingsFile::sync);
    if (!IniFileCheck::repairFile(m_path)) {
        m_inMemory = true;
        m_settings = std::make_unique<QSettings>(QString(), QSettings::IniFormat);
        return;
    }
    m_checked = FileStamp::of(m_path);
    m_lastSaved = readFile(m_path);
    m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    m_settings->installEventFilter(this);
}

CheckedSettingsFile::~CheckedSettingsFile()
{
    if (m_inMemory)
        return;
    m_settings->removeEventFilter(this);
    if (!checkChangedFile()) {
        qWarning().noquote() << QStringLiteral("Settings file %1: still damaged and not repaired; the "
                                               "changes since it was damaged are lost")
                                    .arg(m_path);
        keepUntilTheEnd(m_settings.release());
    }
    // Otherwise the handle saves its changes as it goes.
}

void CheckedSettingsFile::sync()
{
    if (m_inMemory)
        return;
    if (!checkChangedFile()) {
        if (!m_retry.isActive()) {
            qWarning().noquote() << QStringLiteral("Settings file %1: damaged and not repaired; changes are "
                                                   "kept in memory until it can be")
                                        .arg(m_path);
            m_retry.start();
            reportFailure();
        }
        return;
    }
    emit aboutToSync();
    m_settings->sync();
    emit synced();
    if (m_settings->status() != QSettings::NoError) {
        // QSettings keeps its values and tries again at the next save; so do the retries.
        if (!m_retry.isActive()) {
            qWarning().noquote() << QStringLiteral("Settings file %1: cannot be written; changes are kept in "
                                                   "memory until it can be")
                                        .arg(m_path);
            m_retry.start();
            reportFailure();
        }
        return;
    }
    if (m_retry.isActive()) {
        m_retry.stop();
        qInfo().noquote()
            << QStringLiteral("Settings file %1: repaired, the changes kept in memory are saved").arg(m_path);
    }
    m_failureReported = false;
    // What this program saved: the text to write back should another program empty or delete it.
    const QByteArray saved = readFile(m_path);
    if (!saved.isEmpty())
        m_lastSaved = saved;
}

void CheckedSettingsFile::reportFailure()
{
    if (m_failureReported)
        return;
    m_failureReported = true;
    emit saveFailed();
}

bool CheckedSettingsFile::eventFilter(QObject* p_watched, QEvent* p_event)
{
    if (p_watched == m_settings.get() && p_event->type() == QEvent::UpdateRequest) {
        // The save that QSettings was about to make, after the check. While it waits, QSettings
        // asks for no other: the retries make it.
        sync();
        return true;
    }
    return QObject::eventFilter(p_watched, p_event);
}

bool CheckedSettingsFile::checkChangedFile()
{
    // This program's own saves change the file too: the next save checks it once more, which
    // costs one read of a small file, and leaves no moment in which another program's change
    // could pass for ours.
    const QFileInfo info(m_path);
    // Emptied or deleted is looked for first: the file may have been missing or empty at the last
    // check too, before this program's first save.
    const bool emptied = !m_lastSaved.isEmpty() && (!info.exists() || (info.isFile() && info.size() == 0));
    if (!emptied && FileStamp::of(m_path) == m_checked)
        return true;
    if (info.exists() && !info.isFile()) {
        // A folder (or anything else) in its place: QSettings would save nothing, without a word.
        // Logged once, not at every retry.
        if (!m_retry.isActive())
            qWarning().noquote() << QStringLiteral(
                                        "Settings file %1: not a file any more; the settings are kept "
                                        "in memory")
                                        .arg(m_path);
        return false;
    }
    if (emptied) {
        // Emptied or deleted by another program (a cleaning tool, a mistaken command): QSettings
        // would read it as it is and keep only the changes since, every other setting reading as 0.
        // The settings it holds are written back first, as a repair would.
        qWarning().noquote() << QStringLiteral("Settings file %1: %2 by another program; the settings in "
                                               "memory are written back")
                                    .arg(m_path, info.exists() ? QStringLiteral("emptied")
                                                               : QStringLiteral("deleted"));
        if (!SafeSave::replaceFile(m_path, m_lastSaved)) {
            qWarning().noquote() << QStringLiteral("Settings file %1: could not be written back").arg(m_path);
            return false;
        }
        m_checked = FileStamp::of(m_path);
        return true;
    }
    if (!IniFileCheck::repairFile(m_path))
        return false;
    m_checked = FileStamp::of(m_path);
    const QByteArray text = readFile(m_path);
    if (!text.isEmpty())
        m_lastSaved = text;
    return true;
}
