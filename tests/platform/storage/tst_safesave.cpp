/*
 * Checks SafeSave::replaceFile on real files in fresh folders below the test root. It covers a
 * plain replacement, a file-size limit that makes every write fail with EFBIG, and a folder that
 * refuses new files so no temporary file can be made beside the target. In each case the test
 * checks the file's bytes, the error text, and that nothing else is left in the folder.
 * FileSizeLimit and PermissionsEnforced act only inside their blocks, and folder permissions are
 * put back before the checks, because a failing QVERIFY returns at once.
 */
#include "FileSystemFaults.h"
#include "TestEnvironment.h"
#include "storage/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cerrno>

namespace {

// 0555: anybody may list and enter the folder, nobody may add to it; writableFolder adds owner
// write, giving 0755.
const QFile::Permissions readOnlyFolder = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
const QFile::Permissions writableFolder = readOnlyFolder | QFile::WriteOwner;

// A new empty folder below the test root.
QString newFolder()
{
    // Numbers each folder in the run (safesave-1, safesave-2, …), so no test sees another's files.
    static int counter = 0;
    const QString path = TestEnvironment::root() + QStringLiteral("/safesave-%1").arg(++counter);
    QDir().mkpath(path);
    return path;
}

QByteArray readFile(const QString& p_path)
{
    QFile file(p_path);
    // The marker text is returned for an unreadable file and never equals the contents under test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// QVERIFY and QCOMPARE here return only from this helper: a failure is recorded, but the calling
// test goes on.
void writeFile(const QString& p_path, const QByteArray& p_bytes)
{
    QFile file(p_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(p_bytes), qint64(p_bytes.size()));
}

QStringList entries(const QString& p_folder)
{
    // Hidden entries are included, so a temporary file whose name starts with a dot still shows.
    return QDir(p_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Old and new contents: the new one longer (a summary put in), shorter, or empty.
void contents()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // 26 bytes times 300 lines is 7800 bytes, more than one 4096-byte block.
    const QByteArray lines = QByteArray("one line of the old file\r\n").repeated(300);
    QTest::newRow("longer") << lines << QByteArray("inserted\r\n") + lines;
    QTest::newRow("shorter") << lines << QByteArray("short\r\n");
    QTest::newRow("empty") << lines << QByteArray();
}

} // namespace

class TestSafeSave : public QObject
{
    Q_OBJECT

private slots:
    void replacesTheFile_data() { contents(); }

    void replacesTheFile()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const QString folder = newFolder();
        const QString path = folder + QStringLiteral("/file.txt");
        writeFile(path, before);
        QString error;
        // Replaces an existing file; the call at 211 creates a file that was not there, and passes
        // no error pointer.
        QVERIFY(SafeSave::replaceFile(path, after, &error));
        QCOMPARE(readFile(path), after);
        // Only the target is left: no temporary file remains.
        QCOMPARE(entries(folder), QStringList{"file.txt"});
        QVERIFY(SafeSave::replaceFile(folder + QStringLiteral("/new.txt"), after));
        QCOMPARE(readFile(folder + QStringLiteral("/new.txt")), after);
    }

    // Without room for the new content the old file stays, byte for byte, and the temporary file
    // goes: however little of the new content reached the disk.
    void fullDiskLeavesTheOldFile_data()
    {
        // A negative value stands for one byte less than the new content: 10 + 7800 = 7810, so the
        // limit is 7809.
        QTest::addColumn<int>("room"); // bytes a file may hold
        QTest::newRow("nothing") << 0;
        QTest::newRow("one block") << 4096;
        QTest::newRow("all but the last byte") << -1;
    }

    void fullDiskLeavesTheOldFile()
    {
#if defined(Q_OS_UNIX)
        QFETCH(int, room);
        const QString folder = newFolder();
        const QString path = folder + QStringLiteral("/file.txt");
        const QByteArray before = QByteArray("one line of the old file\r\n").repeated(300);
        const QByteArray after = QByteArray("inserted\r\n") + before;
        writeFile(path, before);
        QString error;
        {
            // The limit ends with this block, before readFile and the checks below run.
            FileSizeLimit full(room < 0 ? after.size() - 1 : room);
            QVERIFY(full.isActive());
            QVERIFY(!SafeSave::replaceFile(path, after, &error));
        }
        // The error text must be the system's text for EFBIG, not a wrapper message.
        QCOMPARE(error, qt_error_string(EFBIG));
        QCOMPARE(readFile(path), before);
        QCOMPARE(entries(folder), QStringList{"file.txt"});
#else
        QSKIP("needs a file-size limit");
#endif
    }

    // A folder that refuses new files (no temporary file beside the file) while the file itself
    // may be written: the file is rewritten in place.
    void folderThatRefusesNewFiles_data()
    {
        contents();
    }

    void folderThatRefusesNewFiles()
    {
#if defined(Q_OS_LINUX)
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const QString folder = newFolder();
        const QString path = folder + QStringLiteral("/file.txt");
        writeFile(path, before);
        // The folder becomes 0555 while file.txt itself stays writable.
        QVERIFY(QFile::setPermissions(folder, readOnlyFolder));
        bool replaced = false;
        bool created = true;
        QString error;
        {
            // PermissionsEnforced must be active, since only then are the folder's permissions
            // enforced for root.
            PermissionsEnforced enforced;
            QVERIFY(enforced.isActive());
            replaced = SafeSave::replaceFile(path, after);
            created = SafeSave::replaceFile(folder + QStringLiteral("/new.txt"), after, &error);
        }
        // Made writable again before any check can return early.
        QVERIFY(QFile::setPermissions(folder, writableFolder));
        QVERIFY(replaced);
        QCOMPARE(readFile(path), after);
        QVERIFY(!created);
        QCOMPARE(error, qt_error_string(EACCES));
        QCOMPARE(entries(folder), QStringList{"file.txt"});
#else
        QSKIP("needs Linux capabilities to enforce permissions for root");
#endif
    }

    // In place as well, a full disk is found before any old byte is overwritten.
    void folderThatRefusesNewFilesOnAFullDisk()
    {
#if defined(Q_OS_LINUX)
        const QString folder = newFolder();
        const QString path = folder + QStringLiteral("/file.txt");
        const QByteArray before = QByteArray("one line of the old file\r\n").repeated(300);
        writeFile(path, before);
        QVERIFY(QFile::setPermissions(folder, readOnlyFolder));
        bool replaced = true;
        QString error;
        {
            PermissionsEnforced enforced;
            QVERIFY(enforced.isActive());
            // The limit is 7805 bytes: the old 7800 bytes fit, the new 7810 do not. The failure
            // must therefore be found before the old bytes are overwritten in place.
            FileSizeLimit full(before.size() + 5);
            QVERIFY(full.isActive());
            replaced = SafeSave::replaceFile(path, QByteArray("inserted\r\n") + before, &error);
        }
        QVERIFY(QFile::setPermissions(folder, writableFolder));
        QVERIFY(!replaced);
        QCOMPARE(error, qt_error_string(EFBIG));
        QCOMPARE(readFile(path), before);
#else
        QSKIP("needs Linux capabilities to enforce permissions for root");
#endif
    }
};

VELMIRA_TEST_MAIN(TestSafeSave)
#include "tst_safesave.moc"
