#include "inifile/CheckedSettingsFile.h"

#include "inifile/IniFileCheck.h"

#include <QDebug>
#include <QEvent>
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
        }
        return;
    }
    if (m_retry.isActive()) {
        m_retry.stop();
        qInfo().noquote()
            << QStringLiteral("Settings file %1: repaired, the changes kept in memory are saved").arg(m_path);
    }
    m_settings->sync();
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
    if (FileStamp::of(m_path) == m_checked)
        return true;
    if (!IniFileCheck::repairFile(m_path))
        return false;
    m_checked = FileStamp::of(m_path);
    return true;
}
