#include "TestEnvironment.h"
#include "files/DataLocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <unistd.h>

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
        if (readOnly) {
            if (geteuid() == 0)
                QSKIP("root may write into any folder");
            QVERIFY(QFile::setPermissions(machine, QFile::ReadOwner | QFile::ExeOwner));
        }
        const QString user = TestEnvironment::userDataDir();
        const QString result = DataLocations::chooseMachineDataDir({user, machine, "/usr/share"}, user);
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
