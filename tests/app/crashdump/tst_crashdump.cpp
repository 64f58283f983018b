/*
 * Tests the crash handler from outside. It checks where the dumps folder goes and that asking for
 * the directory creates it. For each fault it runs the crash_child helper with a fresh home, then
 * checks that the process still dies of its signal and leaves exactly one dump with the expected
 * name and header lines. A termination request must leave no folder at all.
 */
#include "TestEnvironment.h"
#include "crashdump/CrashDump.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>

class TestCrashDump : public QObject
{
    Q_OBJECT

private:
    // Incremented before each use, so the first case's home is crash-1, and no case sees another's
    // dumps.
    int m_case = 0;

    // A home of its own for each case, so that each desktop starts without a dumps folder.
    QString newHome() { return TestEnvironment::root() + QStringLiteral("/crash-%1/home").arg(++m_case); }

private slots:
    void dumpDirIsOnTheDesktopAndIsCreated()
    {
        const QString home = newHome();
        QVERIFY(QDir().mkpath(home));
        // The folder is derived from HOME inside this process, so the variable is changed for the
        // process itself rather than for a child.
        qputenv("HOME", QFile::encodeName(home));
        const QString expected = home + QStringLiteral("/Desktop/VELMIRA/dumps");
        QCOMPARE(CrashDump::dumpFolder(), expected);
        // dumpFolder only names the path; dumpDir is what creates it.
        QVERIFY(!QFileInfo::exists(expected));
        QCOMPARE(CrashDump::dumpDir().absolutePath(), expected);
        QVERIFY(QFileInfo(expected).isDir());
    }

    void crashLeavesOneDump_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("signalLine");
        QTest::addColumn<QString>("addressLine");
        // A pattern rather than a literal: for signals sent by abort or raise, no fault address is
        // expected but the sender's pid, which changes on every run.
        const QString sent = QStringLiteral("Address: none, sent by process \\d+");
        QTest::newRow("null pointer")
            << QStringList{QStringLiteral("null-pointer")} << int(SIGSEGV)
            << QStringLiteral("Signal: 11 (SIGSEGV)") << QStringLiteral("Address: 0x0000000000000000");
        QTest::newRow("abort") << QStringList{QStringLiteral("abort")} << int(SIGABRT)
                               << QStringLiteral("Signal: 6 (SIGABRT)") << sent;
        // SIGBUS does not have the same number on every system, so its line is built from the
        // constant.
        QTest::newRow("SIGBUS") << QStringList{QStringLiteral("raise"), QString::number(SIGBUS)}
                                << int(SIGBUS) << QStringLiteral("Signal: %1 (SIGBUS)").arg(SIGBUS) << sent;
        QTest::newRow("SIGFPE") << QStringList{QStringLiteral("raise"), QString::number(SIGFPE)}
                                << int(SIGFPE) << QStringLiteral("Signal: 8 (SIGFPE)") << sent;
        QTest::newRow("SIGILL") << QStringList{QStringLiteral("raise"), QString::number(SIGILL)}
                                << int(SIGILL) << QStringLiteral("Signal: 4 (SIGILL)") << sent;
    }

    void crashLeavesOneDump()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, signal);
        QFETCH(QString, signalLine);
        QFETCH(QString, addressLine);

        const QString home = newHome();
        QVERIFY(QDir().mkpath(home));
        const QString folder = home + QStringLiteral("/Desktop/VELMIRA/dumps");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        // The child's configuration folder also points into the fresh home.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        child.setProcessEnvironment(environment);

        // One second of slack on each side, because the stamp in the file name has whole seconds.
        // A crash at 0.7 s past a second is stamped at that whole second, which lies before the
        // unpadded start time.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        child.start(QStringLiteral(CRASH_CHILD), arguments);
        QVERIFY(child.waitForStarted(30000));
        const qint64 pid = child.processId();
        QVERIFY(child.waitForFinished(30000));
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        // It still died of its signal.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // For a crash exit, QProcess reports the ending signal as the exit code. This checks that
        // the handler let the original signal end the process.
        QCOMPARE(child.exitCode(), signal);

        // One dump, in the folder that the crash created.
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
        // Exactly one file. A second file would mean the handler wrote twice or a case shared its
        // folder.
        QCOMPARE(files.size(), 1);
        const QRegularExpressionMatch name =
            QRegularExpression(QStringLiteral("^VELMIRA_(\\d{14})\\.dmp$")).match(files.first());
        QVERIFY2(name.hasMatch(), qPrintable(files.first()));
        // The 14 digits are read as day, month, year, hour, minute and second, in that order.
        const QDateTime stamp = QDateTime::fromString(name.captured(1), QStringLiteral("ddMMyyyyhhmmss"));
        QVERIFY2(stamp.isValid() && stamp >= before && stamp <= after, qPrintable(name.captured(1)));

        QFile dump(folder + QLatin1Char('/') + files.first());
        QVERIFY(dump.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLocal8Bit(dump.readAll()).split(QLatin1Char('\n'));
        // More than 8 pieces means the seven header lines plus at least one more piece.
        QVERIFY2(lines.size() > 8, qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(lines.at(0), QStringLiteral("VELMIRA crash dump"));
        QCOMPARE(lines.at(1), signalLine);
        QVERIFY(lines.at(2).startsWith(QStringLiteral("Code: ")));
        // Anchored so that the whole line must match, not just a part of it.
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(addressLine))
                     .match(lines.at(3))
                     .hasMatch(),
                 qPrintable(lines.at(3)));
        // The pid taken right after start, so the dump must name the crashing child and not some
        // other process.
        QCOMPARE(lines.at(4), QStringLiteral("Process: %1").arg(pid));
        // The Time line must repeat the file name's stamp digit for digit.
        QCOMPARE(lines.at(5), QStringLiteral("Time: ") + name.captured(1));
        QCOMPARE(lines.at(6), QStringLiteral("Backtrace:"));
        // Frames of the crashing program, down to the function that failed.
        const QString backtrace = lines.mid(7).join(QLatin1Char('\n'));
        QVERIFY2(backtrace.contains(QFileInfo(QStringLiteral(CRASH_CHILD)).fileName()),
                 qPrintable(backtrace));
        // Only this case has a function of its own to look for; the others stop inside std::abort
        // or std::raise.
        if (arguments.first() == QLatin1String("null-pointer"))
            QVERIFY2(backtrace.contains(QStringLiteral("writeThroughNullPointer")), qPrintable(backtrace));
    }

    // Only faults leave a dump: a request to terminate ends the process as usual.
    void terminationLeavesNoDump()
    {
        const QString home = newHome();
        QVERIFY(QDir().mkpath(home));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral(CRASH_CHILD), {QStringLiteral("raise"), QString::number(SIGTERM)});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.exitCode(), int(SIGTERM));
        // Not even the parent folder may exist, so installing the handler must not create the
        // dumps folder ahead of a fault.
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/Desktop/VELMIRA")));
    }
};

VELMIRA_TEST_MAIN(TestCrashDump)

#include "tst_crashdump.moc"
