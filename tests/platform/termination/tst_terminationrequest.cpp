#include "ProcessTable.h"
#include "TestEnvironment.h"
#include "termination/TerminationRequest.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

// Requests to end reach the event loop; while a quit runs, a second one leaves it alone and a
// third ends the process at once. The quits are those of a real process, this test's binary run
// as a program that quits slowly, and the signals real ones sent to it.
class TestTerminationRequest : public QObject
{
    Q_OBJECT

private slots:
    void signalArrivesOnTheEventLoop()
    {
        QObject context;
        QList<int> requests;
        QVERIFY(TerminationRequest::install(&context, [&](int p_signal) { requests << p_signal; }));
        ::raise(SIGTERM);
        // Still alive: the handler only wrote to the pipe; the call comes from the event loop.
        QVERIFY(requests.isEmpty());
        QTRY_COMPARE(requests, QList<int>{SIGTERM});
        // The handler stays for the requests that come while the program quits.
        struct sigaction current = {};
        QCOMPARE(::sigaction(SIGTERM, nullptr, &current), 0);
        QVERIFY(current.sa_handler != SIG_DFL);
        ::raise(SIGINT);
        QTRY_COMPARE(requests, (QList<int>{SIGTERM, SIGINT}));
    }

    void signalsDuringAQuit_data()
    {
        QTest::addColumn<QList<int>>("together");
        QTest::addColumn<QList<int>>("duringTearDown");
        QTest::addColumn<bool>("quitFinishes");

        // A signal sent again before the first was delivered is delivered once: the rows count on
        // deliveries, so signals sent together differ, or the first is known to have come (the
        // tear-down has begun).
        QTest::newRow("one SIGTERM") << QList<int>{SIGTERM} << QList<int>{} << true;
        QTest::newRow("SIGINT and SIGTERM together") << QList<int>{SIGINT, SIGTERM} << QList<int>{} << true;
        // timeout(1) and service managers: the process, then its group.
        QTest::newRow("SIGTERM while tearing down") << QList<int>{SIGTERM} << QList<int>{SIGTERM} << true;
        QTest::newRow("SIGHUP while tearing down") << QList<int>{SIGTERM} << QList<int>{SIGHUP} << true;
        QTest::newRow("third while tearing down")
            << QList<int>{SIGTERM} << QList<int>{SIGINT, SIGTERM} << false;
        QTest::newRow("three together") << QList<int>{SIGTERM, SIGINT, SIGHUP} << QList<int>{} << false;
    }

    void signalsDuringAQuit()
    {
        QFETCH(QList<int>, together);
        QFETCH(QList<int>, duringTearDown);
        QFETCH(bool, quitFinishes);

        QTemporaryDir folder;
        const QString done = folder.filePath("torn-down");
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QCoreApplication::applicationFilePath(), {"quitsSlowly", done});
        QVERIFY(program.waitForReadyRead(30000));
        QCOMPARE(program.readLine(), QByteArray("running\n"));
        const qint64 pid = program.processId();

        for (int signal : together)
            QVERIFY(ProcessTable::signalProcess(pid, signal));
        if (quitFinishes || !duringTearDown.isEmpty()) {
            // The event loop has ended: the tear-down waits for a word from the test.
            while (!program.canReadLine())
                QVERIFY(program.waitForReadyRead(30000));
            QCOMPARE(program.readLine(), QByteArray("tearing down\n"));
            for (int signal : duringTearDown)
                QVERIFY(ProcessTable::signalProcess(pid, signal));
            program.write("go\n");
        }
        QVERIFY(program.waitForFinished(30000));
        if (quitFinishes) {
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 0);
            // The requests that came once no event loop ran any more reached the call too (the
            // program logs them), by deliverPending. (Of signals sent together, the later ones may
            // come after the loop has ended: those rows say nothing here.)
            QFile file(done);
            QVERIFY(file.open(QIODevice::ReadOnly));
            if (together.size() > 1)
                return;
            QStringList delivered;
            for (int signal : duringTearDown)
                delivered << QString::number(signal);
            QCOMPARE(QString::fromLatin1(file.readAll()), delivered.join(' '));
        } else {
            QCOMPARE(program.exitStatus(), QProcess::CrashExit);
            QVERIFY(!QFile::exists(done));
        }
    }
};

// The program of signalsDuringAQuit: quits its event loop on the first request and then tears
// down until the test says "go" on its standard input, when it takes the requests that came
// meanwhile and writes their signals to the file p_done.
static int quitSlowly(int p_argc, char** p_argv)
{
    QCoreApplication application(p_argc, p_argv);
    const QString done = QString::fromLocal8Bit(p_argv[2]);
    static bool looping = true;
    static QStringList afterTheLoop;
    TerminationRequest::install(&application, [](int p_signal) {
        if (looping)
            QCoreApplication::quit();
        else
            afterTheLoop << QString::number(p_signal);
    });
    QFile out;
    out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    out.write("running\n");
    application.exec();
    looping = false;
    out.write("tearing down\n");
    QFile in;
    in.open(STDIN_FILENO, QIODevice::ReadOnly);
    if (in.readLine() != "go\n")
        return 2;
    TerminationRequest::deliverPending();
    QFile file(done);
    return file.open(QIODevice::WriteOnly) && file.write(afterTheLoop.join(' ').toLatin1()) >= 0 ? 0 : 3;
}

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "quitsSlowly")
        return quitSlowly(argc, argv);
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    TestTerminationRequest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_terminationrequest.moc"
