#include "DeviceStore.h"

#include "files/DataLocations.h"

#include <QDebug>
#include <QSettings>

#include <mutex>

namespace DeviceStore {

namespace {

// A standard mutex, so that thread checkers see the critical sections.
std::mutex s_mutex;
QString s_fileName; // guarded by s_mutex

// Runs p_access on the group of the store in use, under the mutex; nothing without a store.
template <typename Access> void withGroup(const QString& p_group, Access p_access)
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    if (s_fileName.isEmpty())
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
