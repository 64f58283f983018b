#include "FakeInstanceChannel.h"
#include "TestEnvironment.h"
#include "logging/LogMgr.h"
#include "settings/ApplicationSettings.h"
#include "startup/Startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The sequence run within the test process, on a root document that gives no window: it ends
// with -1 without entering the event loop, and the application object is gone afterwards.
// (The program started as a user starts it is tested in tst_program.)
class TestStartupSequence : public QObject
{
    Q_OBJECT

private slots:
    void rootDocumentWithoutRootObject()
    {
        QTemporaryDir folder;
        const QString document = folder.path() + "/broken.qml";
        QFile file(document);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick 2.15\nItem { undefinedProperty: 1 }\n");
        file.close();

        int argc = 1;
        char name[] = "velmira";
        char* argv[] = {name, nullptr};
        Startup::Options options;
        options.rootDocument = QUrl::fromLocalFile(document);
        QCOMPARE(Startup::run(argc, argv, options), -1);
        QVERIFY(!QCoreApplication::instance());
        // The run went as far as the log: the failure is written there.
        const QDir logs(ApplicationSettings::desktopDir().absolutePath() + "/VELMIRA/logs");
        const QStringList files = logs.entryList({"log_*.log"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile log(logs.filePath(files.first()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("The main window could not be created"));
    }
};

int main(int argc, char** argv)
{
    TestEnvironment environment;
    TestEnvironment::usePrivateTemporaryFolder();
    // Instances within this process only: nothing of another run of the program is seen.
    FakeInstanceChannel::install();
    // The test itself has no application object: the sequence creates and destroys its own.
    TestStartupSequence test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startupsequence.moc"
