/*
 * Checks PrivateFolder in three ways. `forUser` must give one fixed place below the user's data
 * folder, whatever `XDG_RUNTIME_DIR` and `TMPDIR` say. `make` is given a path prepared in one of
 * several states and must return either an empty string or the expected problem text, and on
 * success leave a folder of mode 0700 owned by the effective user. `check` must report a missing
 * path without creating anything.
 */
#include "TestEnvironment.h"
#include "singleinstance/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

// The folder of the instance lock, as other users of the machine may have left it: made when
// missing, refused when anybody else could change it. Other users' folders are made for real
// (as root, the test hands them to "nobody").
class TestPrivateFolder : public QObject
{
    Q_OBJECT

private:
    // The user id the folder is handed to; the "another user's" row expects "user 65534" in its
    // text, so changing this means changing that row too.
    static constexpr uid_t nobody = 65534;

    // Uses lstat so a symbolic link is looked at itself, not followed. Masks with 07777 so the
    // sticky, setuid and setgid bits count as well as the permissions. Gives 0 when the path is
    // missing, which never equals 0700.
    static mode_t modeOf(const QString& p_path)
    {
        struct stat status = {};
        return ::lstat(QFile::encodeName(p_path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
    }

    // Gives uid_t(-1) when lstat fails, which no real owner compares equal to.
    static uid_t ownerOf(const QString& p_path)
    {
        struct stat status = {};
        return ::lstat(QFile::encodeName(p_path).constData(), &status) == 0 ? status.st_uid : uid_t(-1);
    }

private slots:
    // The same answer must come with both variables changed and with both unset; both are put back
    // at the end so later tests see the environment as before.
    void forUserIsOnePlacePerUser()
    {
        // Beside the user's settings: neither the session's runtime folder nor the shell's
        // temporary folder has a say, and no other user can take the place first.
        const QString expected = TestEnvironment::userDataDir() + "/VELMIRA/instance";
        QCOMPARE(PrivateFolder::forUser("VELMIRA"), expected);
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray temporary = qgetenv("TMPDIR");
        qputenv("XDG_RUNTIME_DIR", "/somewhere/else");
        qputenv("TMPDIR", "/another/temporary/folder");
        QCOMPARE(PrivateFolder::forUser("VELMIRA"), expected);
        qunsetenv("XDG_RUNTIME_DIR");
        qunsetenv("TMPDIR");
        QCOMPARE(PrivateFolder::forUser("VELMIRA"), expected);
        qputenv("XDG_RUNTIME_DIR", runtime);
        qputenv("TMPDIR", temporary);
    }

    // An empty problem means make must succeed; in the others, make puts %1 for the path and %2
    // for the effective user id before comparing.
    void make_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing: made") << "missing"
                                       << "";
        // Under umask 0277 a plain mkdir with 0700 gives 0700 & ~0277 = 0500, so this row passes
        // only if make sets the mode itself.
        QTest::newRow("missing, strict umask: made 0700") << "missing, umask 0277"
                                                          << "";
        QTest::newRow("own, 0700") << "own 0700"
                                   << "";
        QTest::newRow("own, readable by others") << "own 0755"
                                                 << "%1 has mode 0755, not 0700";
        QTest::newRow("own, writable by all") << "own 0777"
                                              << "%1 has mode 0777, not 0700";
        // 1700 differs from 0700 only in the sticky bit, which the 07777 mask keeps.
        QTest::newRow("own, sticky") << "own 1700"
                                     << "%1 has mode 1700, not 0700";
        QTest::newRow("another user's, 0700") << "nobody's 0700"
                                              << "%1 belongs to user 65534, not to user %2";
        // The target is a good 0700 folder, so this row is refused only because the path itself is
        // a link.
        QTest::newRow("link to an own 0700 folder") << "link"
                                                    << "%1 is a symbolic link";
        QTest::newRow("dangling link") << "dangling link"
                                       << "%1 is a symbolic link";
        QTest::newRow("a file") << "file"
                                << "%1 is not a folder";
        // The parent is never made, so make must not create folders above the last one and reports
        // the errno text of ENOENT.
        QTest::newRow("parent missing") << "no parent"
                                        << "cannot create %1: No such file or directory";
    }

    void make()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        QTemporaryDir base;
        // Inside the temporary folder, so all of it goes when base is destroyed.
        QString path = base.filePath("velmira-lock");
        const QByteArray name = QFile::encodeName(path);
        if (kind.startsWith("own ")) {
            QCOMPARE(::mkdir(name.constData(), 0700), 0);
            // "own 0755".mid(4) is "0755", read in base 8. chmod after mkdir sets the exact mode,
            // because mkdir's mode is reduced by the umask.
            QCOMPARE(::chmod(name.constData(), mode_t(kind.mid(4).toUInt(nullptr, 8))), 0);
        } else if (kind == "nobody's 0700") {
            // Only root can hand a folder to another user.
            if (::geteuid() != 0)
                VELMIRA_SKIP_UNLESS_CI("handing a folder to another user needs root");
            QCOMPARE(::mkdir(name.constData(), 0700), 0);
            QCOMPARE(::chown(name.constData(), nobody, nobody), 0);
        } else if (kind == "link") {
            QVERIFY(QDir().mkdir(base.filePath("target")));
            // Made 0700 so that nothing but the link itself is wrong.
            QCOMPARE(::chmod(QFile::encodeName(base.filePath("target")).constData(), 0700), 0);
            QVERIFY(QFile::link(base.filePath("target"), path));
        } else if (kind == "dangling link") {
            QVERIFY(QFile::link(base.filePath("nowhere"), path));
        } else if (kind == "file") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == "no parent") {
            path = base.filePath("missing/velmira-lock");
        }
        // ::umask returns the previous mask, which is put back right after the call; the other
        // rows run under a known 0022.
        const mode_t umask = kind.endsWith("umask 0277") ? ::umask(0277) : ::umask(0022);
        const QString found = PrivateFolder::make(path);
        ::umask(umask);

        // Fills the row's message with the actual path and effective user id, so it matches make's
        // text exactly.
        problem.replace("%1", path).replace("%2", QString::number(::geteuid()));
        QCOMPARE(found, problem);
        // On success the path must be the folder itself, with mode exactly 0700 and owned by the
        // effective user.
        if (problem.isEmpty()) {
            QCOMPARE(modeOf(path), mode_t(0700));
            QCOMPARE(ownerOf(path), ::geteuid());
            QVERIFY(QFileInfo(path).isDir());
        } else if (kind.startsWith("own ")) {
            // Never changed: its user decides.
            QCOMPARE(modeOf(path), mode_t(kind.mid(4).toUInt(nullptr, 8)));
        }
    }

    // check gives the errno text for a missing path and must not create it; an existing folder
    // gives a null string.
    void checkMakesNothing()
    {
        QTemporaryDir base;
        const QString missing = base.filePath("velmira-lock");
        QCOMPARE(PrivateFolder::check(missing), missing + ": No such file or directory");
        QVERIFY(!QFileInfo::exists(missing));
        QCOMPARE(PrivateFolder::check(base.path()), QString());
    }
};

VELMIRA_TEST_MAIN(TestPrivateFolder)
#include "tst_privatefolder.moc"
