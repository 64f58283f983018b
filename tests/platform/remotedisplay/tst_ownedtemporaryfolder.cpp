#include "ProcessTable.h"
#include "TestEnvironment.h"
#include "remotedisplay/OwnedTemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <csignal>
#include <sys/stat.h>

// The private folders remote mode keeps in the temporary folder, and the sweep of those whose
// owner was killed.
class TestOwnedTemporaryFolder : public QObject
{
    Q_OBJECT

private slots:
    void createsAPrivateOwnedFolder()
    {
        OwnedTemporaryFolder folder;
        QCOMPARE(folder.path(), QString());
        QString error;
        QVERIFY2(folder.create("velmira-test-own-", "the test", &error), qPrintable(error));
        const QString path = folder.path();
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(QDir::tempPath()).absolutePath());
        QVERIFY(QFileInfo(path).fileName().startsWith("velmira-test-own-"));
        // Nobody else may look in: it holds a VNC socket and a display's cookie.
        struct stat status = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0700));
        // The lock names this process.
        QLockFile owner(path + "/owner.lock");
        qint64 pid = 0;
        QString host;
        QString application;
        QVERIFY(owner.getLockInfo(&pid, &host, &application));
        QCOMPARE(pid, QCoreApplication::applicationPid());
        // Its own owner's folder is no leftover.
        QVERIFY(OwnedTemporaryFolder::removeLeftovers(QDir::tempPath(), "velmira-test-own-").isEmpty());
        QVERIFY(QFileInfo::exists(path));

        folder.release();
        QCOMPARE(folder.path(), QString());
        QVERIFY(!QFileInfo::exists(path));
    }

    void temporaryFolderIsAFile()
    {
        // Nothing can be made in it, not even by root.
        const QString file = QDir(TestEnvironment::root()).filePath("not-a-folder");
        QFile made(file);
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.close();
        const QByteArray previousTemporary = qgetenv("TMPDIR");
        auto restore = qScopeGuard([&] { qputenv("TMPDIR", previousTemporary); });
        qputenv("TMPDIR", QFile::encodeName(file));
        OwnedTemporaryFolder folder;
        QString error;
        QVERIFY(!folder.create("velmira-test-missing-", "the test", &error));
        QVERIFY2(error.startsWith("no folder for the test: "), qPrintable(error));
        QCOMPARE(folder.path(), QString());
    }

    void sweepsWhatAKilledOwnerLeft_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("owner killed") << true;
        QTest::newRow("owner running") << false;
    }

    void sweepsWhatAKilledOwnerLeft()
    {
        QFETCH(bool, killed);
        const QString prefix = QStringLiteral("velmira-test-%1-").arg(killed ? "killed" : "running");
        // The owner is a child of this test, the same binary asked to make a folder and wait.
        QProcess owner;
        owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        owner.start(QCoreApplication::applicationFilePath(), {"owner", prefix});
        auto end = qScopeGuard([&] {
            owner.kill();
            owner.waitForFinished();
        });
        QVERIFY(owner.waitForReadyRead(10000));
        const QString path = QString::fromLocal8Bit(owner.readLine().trimmed());
        QVERIFY2(QFileInfo(path).isDir(), qPrintable(path));
        if (killed) {
            // No destructor runs: the folder and the lock stay behind.
            QVERIFY(ProcessTable::signalProcess(owner.processId(), SIGKILL));
            QVERIFY(owner.waitForFinished());
            QVERIFY(QFileInfo::exists(path + "/owner.lock"));
        }

        const QVector<OwnedTemporaryFolder::Leftover> leftovers =
            OwnedTemporaryFolder::removeLeftovers(QDir::tempPath(), prefix);
        if (killed) {
            QCOMPARE(leftovers.size(), 1);
            QCOMPARE(leftovers.first().path, path);
            QVERIFY(leftovers.first().removed);
            QVERIFY(!QFileInfo::exists(path));
        } else {
            QVERIFY(leftovers.isEmpty());
            QVERIFY(QFileInfo::exists(path + "/owner.lock"));
            // An owner that ends normally takes its folder with it.
            owner.closeWriteChannel();
            QVERIFY(owner.waitForFinished());
            QCOMPARE(owner.exitCode(), 0);
            QVERIFY(!QFileInfo::exists(path));
        }
    }
};

// The owner of sweepsWhatAKilledOwnerLeft: makes a folder named p_prefix..., prints its path and
// waits for the end of its input.
static int runOwner(int p_argc, char** p_argv)
{
    QCoreApplication application(p_argc, p_argv);
    OwnedTemporaryFolder folder;
    QString error;
    if (!folder.create(QString::fromLocal8Bit(p_argv[2]), "the test", &error)) {
        qWarning("%s", qPrintable(error));
        return 1;
    }
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    out.write(QFile::encodeName(folder.path()) + "\n");
    out.flush();
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    in.readAll();
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "owner")
        return runOwner(argc, argv);
    TestEnvironment environment;
    // The owners, children of this test, inherit it.
    TestEnvironment::usePrivateTemporaryFolder();
    QCoreApplication app(argc, argv);
    TestOwnedTemporaryFolder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ownedtemporaryfolder.moc"
