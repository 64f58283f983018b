#include "TestEnvironment.h"
#include "termination/UnplannedExit.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

// A library's exit() during the event loop runs the armed function once, before static objects are
// destroyed, also those first used in the event loop (a library's data made on demand); a normal
// end does not run it. The ends are those of a real process: this test's binary run as a program.
class TestUnplannedExit : public QObject
{
    Q_OBJECT

private slots:
    void ends_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("exit() during the event loop")
            << "exit" << 3 << "armed function ran\nstatic object destroyed\n";
        QTest::newRow("quit and return from main") << "quit" << 0 << "returned\nstatic object destroyed\n";
        QTest::newRow("exit() after the event loop") << "exitAfter" << 4 << "static object destroyed\n";
    }

    void ends()
    {
        QFETCH(QString, how);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"endsBy", how});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), exitCode);
        QCOMPARE(QString::fromLocal8Bit(child.readAllStandardOutput()), said);
    }
};

namespace {
struct Said
{
    ~Said()
    {
        std::fputs("static object destroyed\n", stdout);
        std::fflush(stdout);
    }
};

// Made on first use, in the event loop: destroyed before the objects made earlier.
const Said& madeInTheLoop()
{
    static const Said said;
    return said;
}

int endBy(int p_argc, char** p_argv)
{
    QCoreApplication application(p_argc, p_argv);
    const QByteArray how = p_argv[2];
    UnplannedExit::arm([] {
        std::fputs("armed function ran\n", stdout);
        std::fflush(stdout);
    });
    QTimer::singleShot(0, &application, [&] {
        madeInTheLoop();
        if (how == "exit")
            std::exit(3);
        application.quit();
    });
    application.exec();
    UnplannedExit::disarm();
    if (how == "exitAfter")
        std::exit(4);
    std::fputs("returned\n", stdout);
    std::fflush(stdout);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "endsBy")
        return endBy(argc, argv);
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    TestUnplannedExit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_unplannedexit.moc"
