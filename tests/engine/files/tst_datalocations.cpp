#include "FileSystemFaults.h"
#include "TestEnvironment.h"
#include "files/DataLocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <optional>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const uid_t nobody = 65534;

// Runs p_work with the rights of a normal user and returns its text, so that folder permissions
// count: directly for a normal user; for root (who may write anywhere) in a child process that
// takes the identity of "nobody". An empty optional when the child could not change identity.
std::optional<QString> asNormalUser(const std::function<QString()>& p_work)
{
    if (geteuid() != 0)
        return p_work();
    int channel[2];
    if (pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(2);
        const QByteArray text = p_work().toUtf8();
        const bool written = write(channel[1], text.constData(), size_t(text.size())) == text.size();
        _exit(written ? 0 : 3);
    }
    close(channel[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, int(n));
    close(channel[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return QString::fromUtf8(text);
}

} // namespace

class TestDataLocations : public QObject
{
    Q_OBJECT

private slots:
    void choice_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("chosen");

        const QString root = TestEnvironment::root();
        QDir().mkpath(root + "/writable");
        QFile file(root + "/a-file");
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDir().mkpath(root + "/read-only");

        QTest::newRow("writable folder") << root + "/writable" << false << true;
        QTest::newRow("missing folder") << root + "/missing/share" << false << false;
        QTest::newRow("a file, not a folder") << root + "/a-file" << false << false;
        QTest::newRow("below a file, as no user can create") << root + "/a-file/share" << false << false;
        QTest::newRow("read-only folder") << root + "/read-only" << true << false;
    }

    void choice()
    {
        QFETCH(QString, machine);
        QFETCH(bool, readOnly);
        QFETCH(bool, chosen);
        if (readOnly)
            QVERIFY(QFile::setPermissions(machine, QFile::ReadOwner | QFile::ExeOwner));
        const QString user = TestEnvironment::userDataDir();
        QString result;
        {
            // Root, who may write into any folder, meets the refusal a user meets.
            PermissionsEnforced enforced;
            QVERIFY(enforced.isActive());
            result = DataLocations::chooseMachineDataDir({user, machine, "/usr/share"}, user);
        }
        if (readOnly)
            QFile::setPermissions(machine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(result, chosen ? machine : user);
    }

    void withoutSecondLocationTheUserFolderIsUsed()
    {
        const QString user = TestEnvironment::userDataDir();
        QCOMPARE(DataLocations::chooseMachineDataDir({user}, user), user);
        QCOMPARE(DataLocations::chooseMachineDataDir({}, user), user);
    }

    // The application's folder in the machine-wide data folder is used whenever it can be written,
    // also where the machine folder itself cannot (an administrator made a shared folder for every
    // user); one that cannot be written gives way to the user's folder.
    void sharedApplicationFolder_data()
    {
        QTest::addColumn<bool>("machineWritable");
        QTest::addColumn<QString>(
            "existing"); // what the application folder is: "", "folder", "read-only folder", "file"
        QTest::addColumn<bool>("shared");
        QTest::newRow("writable shared folder, machine folder read-only") << false << "folder" << true;
        QTest::newRow("writable shared folder, machine folder writable") << true << "folder" << true;
        QTest::newRow("no shared folder, machine folder writable") << true << "" << true;
        QTest::newRow("no shared folder, machine folder read-only") << false << "" << false;
        QTest::newRow("read-only shared folder") << true << "read-only folder" << false;
        QTest::newRow("a file where the shared folder would be") << true << "file" << false;
    }

    void sharedApplicationFolder()
    {
        QFETCH(bool, machineWritable);
        QFETCH(QString, existing);
        QFETCH(bool, shared);
        // Outside the private test root, which a child of another identity could not enter.
        QTemporaryDir base(QDir::tempPath() + "/velmira-shared-XXXXXX");
        QVERIFY(base.isValid());
        const QString machine = base.path() + "/machine";
        const QString user = base.path() + "/user";
        const QString folder = machine + "/VELMIRA";
        QVERIFY(QDir().mkpath(machine) && QDir().mkpath(user));
        if (existing == "file") {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (!existing.isEmpty()) {
            QVERIFY(QDir().mkpath(folder));
        }
        const QFile::Permissions everyone = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        const QFile::Permissions writable =
            everyone | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
        QVERIFY(QFile::setPermissions(base.path(), everyone | QFile::WriteOwner));
        QVERIFY(QFile::setPermissions(user, writable));
        QVERIFY(QFile::setPermissions(machine, machineWritable ? writable : everyone));
        if (existing == "folder")
            QVERIFY(QFile::setPermissions(folder, writable));
        else if (existing == "read-only folder")
            QVERIFY(QFile::setPermissions(folder, everyone));

        const std::optional<QString> chosen = asNormalUser([&] {
            const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
            const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
            qputenv("XDG_DATA_HOME", QFile::encodeName(user));
            qputenv("XDG_DATA_DIRS", QFile::encodeName(machine));
            const QString path = DataLocations::machineDataFolder("VELMIRA");
            qputenv("XDG_DATA_HOME", savedHome);
            qputenv("XDG_DATA_DIRS", savedDirs);
            return QFileInfo(path).isDir() ? path : QStringLiteral("not a folder: ") + path;
        });
        QFile::setPermissions(machine, writable | QFile::WriteOwner);
        QFile::setPermissions(folder, writable | QFile::WriteOwner);
        if (!chosen)
            QSKIP("could not run as a normal user");
        QCOMPARE(*chosen, shared ? folder : user + "/VELMIRA");
    }

    // The standard locations: the second generic data location is the first of XDG_DATA_DIRS.
    void followsTheStandardLocations()
    {
        QCOMPARE(DataLocations::machineDataDir(), TestEnvironment::machineDataDir());

        const QByteArray saved = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(TestEnvironment::root() + "/not-there"));
        const QString fallback = DataLocations::machineDataDir();
        const QString folder = DataLocations::machineDataFolder("Orvane");
        qputenv("XDG_DATA_DIRS", saved);

        QCOMPARE(fallback, TestEnvironment::userDataDir());
        QCOMPARE(folder, TestEnvironment::userDataDir() + "/Orvane");
        QVERIFY(QFileInfo(folder).isDir());
    }
};

VELMIRA_TEST_MAIN(TestDataLocations)
#include "tst_datalocations.moc"
