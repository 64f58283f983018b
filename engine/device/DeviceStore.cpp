#include "DeviceStore.h"

#include "files/DataLocations.h"
#include "inifile/FileStamp.h"
#include "inifile/IniFileCheck.h"
#include "time/MonotonicClock.h"

#include <QDebug>
#include <QHash>
#include <QSettings>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace DeviceStore {

namespace {

// A file that could not be repaired (a full disk) is tried again after this long, and so are
// unsaved writes unless a test set another interval.
constexpr qint64 retryRepairMs = 60000;
std::atomic<qint64> s_retryWritesMs{retryRepairMs};

// A standard mutex, so that thread checkers see the critical sections.
std::mutex s_mutex;
// Guarded by s_mutex:
QString s_fileName;
FileStamp s_checkedStamp; // the version of s_fileName last checked
bool s_checked = false;
bool s_usable = false;
ElapsedClock s_sinceFailedRepair;
// Writes that could not be saved (a full disk, a damaged file that could not be repaired), in
// order: in force for every read meanwhile, and saved with the next write, or a minute after the
// failure at the next read.
struct Write
{
    QString group;
    QString key;
    QVariant value; // invalid: removed
};
QList<Write> s_unsaved;
ElapsedClock s_sinceFailedWrite;
// The last value this process wrote for each "group/key": what tells its own calibrations from
// a value changed by another program or by hand.
QHash<QString, QVariant> s_own;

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

// Saves the unsaved writes, under the mutex. False when they could not be saved: they stay.
bool saveUnsaved()
{
    if (s_fileName.isEmpty())
        return false;
    if (checkedFile()) {
        QSettings settings(s_fileName, QSettings::IniFormat);
        for (const Write& write : qAsConst(s_unsaved)) {
            const QString key = write.group + QLatin1Char('/') + write.key;
            if (write.value.isValid())
                settings.setValue(key, write.value);
            else
                settings.remove(key);
        }
        settings.sync();
        if (settings.status() == QSettings::NoError) {
            // The file changed: its new version is this process's own.
            if (!s_unsaved.isEmpty() && s_sinceFailedWrite.isValid())
                qInfo().noquote() << QStringLiteral(
                                         "Device store %1 : the unsaved calibration data are saved")
                                         .arg(s_fileName);
            s_unsaved.clear();
            s_sinceFailedWrite.invalidate();
            return true;
        }
    }
    if (!s_sinceFailedWrite.isValid())
        qWarning().noquote() << QStringLiteral(
                                    "Device store %1 : cannot be written; the calibration data stay in "
                                    "force unsaved, tried again every minute")
                                    .arg(s_fileName);
    s_sinceFailedWrite.start();
    return false;
}

// A write, or a removal (invalid p_value), saved at once with those still unsaved.
void write(const QString& p_group, const QString& p_key, const QVariant& p_value)
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    s_own.insert(p_group + QLatin1Char('/') + p_key, p_value);
    s_unsaved.append({p_group, p_key, p_value});
    saveUnsaved();
}

// The unsaved write of the key, if any; retries the save a minute after a failure.
const Write* unsaved(const QString& p_group, const QString& p_key)
{
    if (s_unsaved.isEmpty())
        return nullptr;
    if (s_sinceFailedWrite.elapsed() >= s_retryWritesMs.load() && saveUnsaved())
        return nullptr;
    for (auto it = s_unsaved.crbegin(); it != s_unsaved.crend(); ++it) {
        if (it->group == p_group && it->key == p_key)
            return &*it;
    }
    return nullptr;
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
    s_unsaved.clear();
    s_sinceFailedWrite.invalidate();
    s_own.clear();
    return path;
}

QString fileName()
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    return s_fileName;
}

QVariant value(const QString& p_group, const QString& p_key)
{
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        if (const Write* write = unsaved(p_group, p_key))
            return write->value;
    }
    QVariant result;
    withGroup(p_group, [&](QSettings& p_settings) { result = p_settings.value(p_key); });
    return result;
}

void setValue(const QString& p_group, const QString& p_key, const QVariant& p_value)
{
    // A null value is how QSettings stores one, not a removal.
    write(p_group, p_key, p_value.isValid() ? p_value : QVariant(QString()));
}

void remove(const QString& p_group, const QString& p_key)
{
    write(p_group, p_key, QVariant());
}

QVariant ownValue(const QString& p_group, const QString& p_key)
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    return s_own.value(p_group + QLatin1Char('/') + p_key);
}

bool hasUnsavedWrites()
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    return !s_unsaved.isEmpty();
}

QStringList unsavedKeys()
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    QStringList keys;
    for (const Write& write : qAsConst(s_unsaved))
        keys.append(write.group + QLatin1Char('/') + write.key);
    return keys;
}

bool saveUnsavedWrites()
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    return s_unsaved.isEmpty() || saveUnsaved();
}

qint64 msUntilRetry()
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    if (s_unsaved.isEmpty())
        return -1;
    return std::max<qint64>(0, s_retryWritesMs.load() - s_sinceFailedWrite.elapsed());
}

void setRetryIntervalForTesting(qint64 p_ms)
{
    s_retryWritesMs.store(p_ms > 0 ? p_ms : retryRepairMs);
}

} // namespace DeviceStore
