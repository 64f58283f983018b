#include "FileSystemFaults.h"
#include "TestEnvironment.h"
#include "device/DeviceStore.h"
#include "time/MonotonicClock.h"

#include <QDateTime>
#include <QFile>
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
        QFile::remove(m_path + QStringLiteral(".bad"));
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

        QCOMPARE(content(m_path + QStringLiteral(".bad")), m_damaged);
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
        QVERIFY(QFileInfo::exists(m_path + QStringLiteral(".bad")));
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
            DeviceStore::setValue(QStringLiteral("dev"), QStringLiteral("sensitivity"), -38.0);
        }
        QCOMPARE(content(m_path), m_damaged);
        QVERIFY(!DeviceStore::value(QStringLiteral("dev"), QStringLiteral("sensitivity")).isValid());

        s_nowMs += 60000;
        QCOMPARE(valueOnWorker(QStringLiteral("dev"), QStringLiteral("sensitivity")).toDouble(), -40.5);
        QVERIFY(!content(m_path).contains("@Variant"));
    }
};

VELMIRA_TEST_MAIN(TestDeviceStore)

#include "tst_devicestore.moc"
