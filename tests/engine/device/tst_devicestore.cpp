#include "FileSystemFaults.h"
#include "TestEnvironment.h"
#include "device/DeviceStore.h"
#include "inifile/IniFileCheck.h"
#include "time/MonotonicClock.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// In QSettings' INI escapes: a list of 0x7fffffff items (reading it ended the process with
// bad_alloc), the same image behind "@DateTime(" (it ended the process at the next write of any
// group), and a local date-time as QSettings writes one (1 March 2024, 12:00:44.123).
const QByteArray hugeList = "@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)";
const QByteArray hugeListAsDateTime = "@DateTime(\\0\\0\\0\\t\\0\\x7f\\xff\\xff\\xff)";
const QByteArray calibrationDate = "@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0%\\x8a\\xd3\\x2\\x93\\xda[\\0)";

std::atomic<qint64> s_nowMs{0};
qint64 testNow()
{
    return s_nowMs.load();
}

QByteArray content(const QString& p_path)
{
    QFile file(p_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString& p_path, const QByteArray& p_content)
{
    QFile file(p_path);
    return file.open(QIODevice::WriteOnly) && file.write(p_content) == p_content.size();
}

// A value read on a thread of its own, as the processing modules' workers read the store.
QVariant valueOnWorker(const QString& p_group, const QString& p_key)
{
    QVariant value;
    std::thread worker([&] { value = DeviceStore::value(p_group, p_key); });
    worker.join();
    return value;
}

} // namespace

// The machine-wide device store "lib.ini" when another program, or a damaged disk, left values in
// it that QSettings would turn into objects.
class TestDeviceStore : public QObject
{
    Q_OBJECT

private:
    QString m_path;
    const QByteArray m_damaged = "[dev]\nname=Mic\nsensitivity=-40.5\ncalibrationDate=" + calibrationDate +
                                 "\nfrequencyResponse=" + hugeList +
                                 "\n[other]\ncalibrationDate=" + hugeListAsDateTime + "\n";

private slots:
    void initTestCase()
    {
        MonotonicClock::setNowFunction(&testNow);
        m_path = DeviceStore::open();
    }

    void cleanupTestCase() { MonotonicClock::setNowFunction(nullptr); }

    void init()
    {
        QFile::remove(m_path);
        for (const QString& copy : IniFileCheck::badCopies(m_path))
            QFile::remove(copy);
        DeviceStore::open();
    }

    void damagedValuesNeverReachQSettings()
    {
        QVERIFY(write(m_path, m_damaged));

        QCOMPARE(valueOnWorker(QStringLiteral("dev"), QStringLiteral("sensitivity")).toDouble(), -40.5);
        QCOMPARE(valueOnWorker(QStringLiteral("dev"), QStringLiteral("calibrationDate")).toDateTime(),
                 QDateTime(QDate(2024, 3, 1), QTime(12, 0, 44, 123)));
        QVERIFY(!DeviceStore::value(QStringLiteral("dev"), QStringLiteral("frequencyResponse")).isValid());
        // A write rewrites every group, the unrelated one included.
        DeviceStore::setValue(QStringLiteral("dev"), QStringLiteral("sensitivity"), -38.0);
        QCOMPARE(DeviceStore::value(QStringLiteral("dev"), QStringLiteral("sensitivity")).toDouble(), -38.0);
        QVERIFY(!DeviceStore::value(QStringLiteral("other"), QStringLiteral("calibrationDate")).isValid());

        QCOMPARE(content(IniFileCheck::badCopies(m_path).value(0)), m_damaged);
        QVERIFY(!content(m_path).contains("@Variant"));
        QVERIFY(content(m_path).contains("calibrationDate=" + calibrationDate));
    }

    // Another program may change the file at any time: a changed file is checked again.
    void changedFileIsCheckedAgain()
    {
        DeviceStore::setValue(QStringLiteral("dev"), QStringLiteral("name"), QStringLiteral("Mic"));
        QCOMPARE(DeviceStore::value(QStringLiteral("dev"), QStringLiteral("name")).toString(),
                 QStringLiteral("Mic"));
        QVERIFY(write(m_path, content(m_path) + "frequencyResponse=" + hugeList + "\n"));
        QVERIFY(!valueOnWorker(QStringLiteral("dev"), QStringLiteral("frequencyResponse")).isValid());
        QCOMPARE(DeviceStore::value(QStringLiteral("dev"), QStringLiteral("name")).toString(),
                 QStringLiteral("Mic"));
        QVERIFY(QFileInfo::exists(IniFileCheck::badCopies(m_path).value(0)));
    }

    // A file that cannot be repaired is not used; with room on the disk again it is, a minute
    // later at the latest.
    void fileThatCannotBeRepaired()
    {
        QVERIFY(write(m_path, m_damaged));
        {
            FileSizeLimit fullDisk(16);
            QVERIFY(fullDisk.isActive());
            QVERIFY(!valueOnWorker(QStringLiteral("dev"), QStringLiteral("sensitivity")).isValid());
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("cannot be written; the "
                                                                   "calibration data stay in force")));
            DeviceStore::setValue(QStringLiteral("dev"), QStringLiteral("sensitivity"), -38.0);
        }
        QCOMPARE(content(m_path), m_damaged);
        // Not saved, but in force meanwhile.
        QVERIFY(DeviceStore::hasUnsavedWrites());
        QCOMPARE(DeviceStore::value(QStringLiteral("dev"), QStringLiteral("sensitivity")).toDouble(), -38.0);

        // A minute later, with room on the disk, the file is repaired and the write saved.
        s_nowMs += 60000;
        QCOMPARE(valueOnWorker(QStringLiteral("dev"), QStringLiteral("sensitivity")).toDouble(), -38.0);
        QVERIFY(!DeviceStore::hasUnsavedWrites());
        QVERIFY(!content(m_path).contains("@Variant"));
        QVERIFY(content(m_path).contains("sensitivity=-38"));
    }

    // A 94 dB calibration stored while the store's disk is full (a real tmpfs filled up): the new
    // sensitivity stays in force, unsaved, is tried again a minute later and saved once there is
    // room; not before.
    void writeOnAFullDisk()
    {
#if defined(Q_OS_LINUX)
        DeviceStore::setValue(QStringLiteral("dev"), QStringLiteral("sensitivity"), -6.04);
        const QByteArray before = content(m_path);
        QVERIFY(before.contains("sensitivity=-6.04"));
        SmallDisk disk(QFileInfo(m_path).absolutePath(), 64 * 1024);
        if (!disk.isActive())
            VELMIRA_SKIP_UNLESS_CI(qPrintable(QStringLiteral("needs a small disk: ") + disk.whyNot()));
        // The new file system hides the folder's files: the store is put back on it.
        QVERIFY(write(m_path, before));
        QVERIFY(disk.fill());

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("cannot be written; the "
                                                               "calibration data stay in force")));
        DeviceStore::setValue(QStringLiteral("dev"), QStringLiteral("sensitivity"), -12.06);
        QCOMPARE(DeviceStore::value(QStringLiteral("dev"), QStringLiteral("sensitivity")).toDouble(), -12.06);
        QVERIFY(DeviceStore::hasUnsavedWrites());
        QCOMPARE(content(m_path), before);

        s_nowMs += 60000;
        QCOMPARE(DeviceStore::value(QStringLiteral("dev"), QStringLiteral("sensitivity")).toDouble(), -12.06);
        QVERIFY(DeviceStore::hasUnsavedWrites());
        QCOMPARE(content(m_path), before);

        QVERIFY(disk.makeRoom());
        s_nowMs += 30000;
        QCOMPARE(DeviceStore::value(QStringLiteral("dev"), QStringLiteral("sensitivity")).toDouble(), -12.06);
        QVERIFY(DeviceStore::hasUnsavedWrites());
        s_nowMs += 30000;
        QCOMPARE(DeviceStore::value(QStringLiteral("dev"), QStringLiteral("sensitivity")).toDouble(), -12.06);
        QVERIFY(!DeviceStore::hasUnsavedWrites());
        QVERIFY(content(m_path).contains("sensitivity=-12.06"));
        // As the next start reads it.
        DeviceStore::open();
        QCOMPARE(DeviceStore::value(QStringLiteral("dev"), QStringLiteral("sensitivity")).toDouble(), -12.06);
#else
        VELMIRA_SKIP_UNLESS_CI("needs a tmpfs in a mount namespace");
#endif
    }
};

VELMIRA_TEST_MAIN_WITH_SMALL_DISKS(TestDeviceStore)

#include "tst_devicestore.moc"
