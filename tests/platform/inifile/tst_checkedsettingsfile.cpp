// A settings handle on a file that another program damages while the handle is in use: the
// damage never reaches QSettings, and what the handle was told is not lost.
#include "FileSystemFaults.h"
#include "TestEnvironment.h"
#include "inifile/CheckedSettingsFile.h"
#include "inifile/IniFileCheck.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A list of 0x7fffffff items in QSettings' INI escapes: reading it back ends the process.
const QByteArray damagedLine = "x=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n";

QByteArray content(const QString& p_path)
{
    QFile file(p_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool append(const QString& p_path, const QByteArray& p_text)
{
    QFile file(p_path);
    return file.open(QIODevice::Append) && file.write(p_text) == p_text.size();
}

} // namespace

class TestCheckedSettingsFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder{TestEnvironment::root() + QStringLiteral("/checked-XXXXXX")};
    int m_files = 0;

    // A file of its own for each test: QSettings shares what it knows of a file between the
    // handles on it.
    QString newFile() { return m_folder.path() + QStringLiteral("/s%1.ini").arg(++m_files); }

    // A handle whose file holds "kept=1", saved, and then damaged by another program.
    static std::unique_ptr<CheckedSettingsFile> damagedAfterASave(const QString& p_path, int p_retryMs)
    {
        auto file = std::make_unique<CheckedSettingsFile>(p_path, p_retryMs);
        file->settings()->setValue(QStringLiteral("kept"), 1);
        file->sync();
        if (!content(p_path).contains("kept=1") || !append(p_path, damagedLine))
            return nullptr;
        return file;
    }

    static void expectRepairFailure()
    {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("damaged values dropped: General/x$")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be kept as")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be rewritten")));
    }

    static void expectRepair()
    {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("damaged values dropped: General/x$")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "original is kept as .*\\.ini\\.[0-9-]+\\.bad$")));
    }

private slots:
    void initTestCase() { QVERIFY(m_folder.isValid()); }

    // The save that QSettings starts by itself after a write is checked first.
    void damageDroppedBeforeTheNextSave()
    {
        const QString path = newFile();
        auto file = damagedAfterASave(path, 60000);
        QVERIFY(file);
        const QByteArray damaged = content(path);
        expectRepair();
        file->settings()->setValue(QStringLiteral("changed"), 2);
        QTRY_VERIFY(content(path).contains("changed=2"));
        QCOMPARE(content(IniFileCheck::badCopies(path).value(0)), damaged);
        QVERIFY(!content(path).contains("@Variant"));
        QCOMPARE(file->settings()->value(QStringLiteral("kept")).toInt(), 1);
        QVERIFY(!file->savePending());
    }

    // On a full disk the save waits, and is tried again until the disk has room.
    void saveWaitsForTheRepair()
    {
        const QString path = newFile();
        auto file = damagedAfterASave(path, 20);
        QVERIFY(file);
        const QByteArray damaged = content(path);
        expectRepairFailure();
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("changes are kept in memory until it can be$")));
        {
            FileSizeLimit fullDisk(16);
            QVERIFY(fullDisk.isActive());
            file->settings()->setValue(QStringLiteral("changed"), 2);
            QTRY_VERIFY(file->savePending());
        }
        // The file stays as the other program left it; the handle holds the change.
        QCOMPARE(content(path), damaged);
        QCOMPARE(file->settings()->value(QStringLiteral("changed")).toInt(), 2);

        expectRepair();
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(QStringLiteral("the changes kept in memory are saved$")));
        QTRY_VERIFY(!file->savePending());
        QVERIFY(content(path).contains("changed=2"));
        QVERIFY(content(path).contains("kept=1"));
        QVERIFY(!content(path).contains("@Variant"));
    }

    // Still damaged when the handle goes: the file stays as it is, no save reads it, and the log
    // says the changes are lost.
    void stillDamagedAtTheEnd()
    {
        const QString path = newFile();
        auto file = damagedAfterASave(path, 60000);
        QVERIFY(file);
        const QByteArray damaged = content(path);
        expectRepairFailure();
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("changes are kept in memory until it can be$")));
        expectRepairFailure();
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("the changes since it was damaged are lost$")));
        {
            FileSizeLimit fullDisk(16);
            QVERIFY(fullDisk.isActive());
            file->settings()->setValue(QStringLiteral("changed"), 2);
            file->sync();
            QVERIFY(file->savePending());
            file.reset();
        }
        QCOMPARE(content(path), damaged);
    }

    // Damaged beyond repair from the start: a handle in memory, the file left alone.
    void damagedFromTheStart()
    {
        const QString path = newFile();
        QVERIFY(append(path, "[General]\nkept=1\n" + damagedLine));
        const QByteArray damaged = content(path);
        expectRepairFailure();
        FileSizeLimit fullDisk(16);
        QVERIFY(fullDisk.isActive());
        CheckedSettingsFile file(path);
        QVERIFY(file.inMemory());
        QVERIFY(file.settings()->fileName().isEmpty());
        file.settings()->setValue(QStringLiteral("changed"), 2);
        file.sync();
        QCOMPARE(file.settings()->value(QStringLiteral("changed")).toInt(), 2);
        QCOMPARE(content(path), damaged);
    }
};

VELMIRA_TEST_MAIN(TestCheckedSettingsFile)

#include "tst_checkedsettingsfile.moc"
