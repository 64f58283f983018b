#include "DeviceStore.h"

#include "files/DataLocations.h"
#include "inifile/FileStamp.h"
#include "inifile/IniFileCheck.h"
#include "time/MonotonicClock.h"

#include <QDebug>
#include <QSettings>

#include <mutex>

namespace DeviceStore {

namespace {

// A file that could not be repaired (a full disk) is tried again after this long.
constexpr qint64 retryRepairMs = 60000;

// A standard mutex, so that thread checkers see the critical sections.
std::mutex s_mutex;
// Guarded by s_mutex:
QString s_fileName;
FileStamp s_checkedStamp; // the version of s_fileName last checked
bool s_checked = false;
bool s_usable = false;
ElapsedClock s_sinceFailedRepair;

// Whether the file may be handed to QSettings. The store is shared by every user of the machine
// and read once per second by the workers, so a damaged value must not reach QSettings' reader
// (it can end the process). The file is checked again only when it changed on disk since the
// last check, which includes this process's own writes; a check costs one read of the file.
bool checkedFile()
{
    const FileStamp stamp = FileStamp::of(s_fileName);
    const bool retry = !s_usable && s_sinceFailedRepair.elapsed() >= retryRepairMs;
    if (s_checked && stamp == s_checkedStamp && !retry)
        return s_usable;
    s_usable = IniFileCheck::repairFile(s_fileName);
    if (!s_usable)
        s_sinceFailedRepair.start();
    // A repair replaced the file: its new version is the one checked.
    s_checkedStamp = FileStamp::of(s_fileName);
    s_checked = true;
    return s_usable;
}

// Runs p_access on the group of the store in use, under the mutex; nothing without a store, or
// while its file holds damaged values that could not be removed.
template <typename Access> void withGroup(const QString& p_group, Access p_access)
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    if (s_fileName.isEmpty() || !checkedFile())
        return;
    QSettings settings(s_fileName, QSettings::IniFormat);
    settings.beginGroup(p_group);
    p_access(settings);
    settings.endGroup();
    // Leaving the scope writes changes out while the mutex is still held.
}

} // namespace

QString open()
{
    const QString path =
        DataLocations::machineDataFolder(QStringLiteral("Orvane")) + QStringLiteral("/lib.ini");
    qDebug().noquote() << "Settings file : " + path;
    const std::lock_guard<std::mutex> lock(s_mutex);
    s_fileName = path;
    s_checked = false;
    return path;
}

QString fileName()
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    return s_fileName;
}

QVariant value(const QString& p_group, const QString& p_key)
{
    QVariant result;
    withGroup(p_group, [&](QSettings& p_settings) { result = p_settings.value(p_key); });
    return result;
}

void setValue(const QString& p_group, const QString& p_key, const QVariant& p_value)
{
    withGroup(p_group, [&](QSettings& p_settings) { p_settings.setValue(p_key, p_value); });
}

void remove(const QString& p_group, const QString& p_key)
{
    withGroup(p_group, [&](QSettings& p_settings) { p_settings.remove(p_key); });
}

} // namespace DeviceStore
