#include "TestEnvironment.h"
#include "logging/LogMgr.h"
#include "logging/MainAppCategory.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QtTest>

#include <memory>
#include <mutex>
#include <vector>

namespace {
// Stands for the console output behind the log: counts what reaches it and keeps the last
// message as the message pattern formats it.
QAtomicInt s_chained;
std::mutex s_chainedMutex;
QString s_lastChainedText;
void chainedHandler(QtMsgType p_type, const QMessageLogContext& p_context, const QString& p_message)
{
    s_chained.ref();
    const std::lock_guard<std::mutex> lock(s_chainedMutex);
    s_lastChainedText = qFormatLogMessage(p_type, p_context, p_message);
}

const QDateTime fixedTime(QDate(2026, 3, 14), QTime(10, 20, 30));
const QString lineTime = QStringLiteral("14/03/2026 10:20:30");
const QString fileTime = QStringLiteral("2026_03_14_10_20_30");

// A line written at fixedTime in the default category with a message of p_length characters
// takes 29 + p_length bytes: time (19), blank, "default" (7), blank, message, line feed.
QString messageForLineOf(int p_bytes)
{
    return QString(p_bytes - 29, QLatin1Char('x'));
}

QByteArray readFile(const QString& p_path)
{
    QFile file(p_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void createFile(const QString& p_path, const QByteArray& p_content = QByteArray("old"))
{
    QFile file(p_path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(p_path));
    file.write(p_content);
}
} // namespace

class TestLogMgr : public QObject
{
    Q_OBJECT

private:
    QString m_folder;
    int m_case = 0;

    QStringList logFiles() const
    {
        return QDir(m_folder).entryList({QStringLiteral("log_*.log")}, QDir::Files | QDir::CaseSensitive,
                                        QDir::Name);
    }
    QString path(const QString& p_name) const { return m_folder + QLatin1Char('/') + p_name; }
    // Every line of every log file, the files taken in the order of their names.
    QStringList allLines() const
    {
        QStringList lines;
        for (const QString& name : logFiles()) {
            const QString text = QString::fromLocal8Bit(readFile(path(name)));
            lines << text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        return lines;
    }

private slots:
    void initTestCase()
    {
        // The pattern of the console output is the program's, not the developer's.
        qunsetenv("QT_MESSAGE_PATTERN");
        qInstallMessageHandler(chainedHandler);
    }

    void init()
    {
        m_folder = TestEnvironment::root() + QStringLiteral("/logs-%1/VELMIRA/logs").arg(++m_case);
        LogMgr::instance()->setClock([] { return fixedTime; });
    }

    void lineOfEachCategory_data()
    {
        QTest::addColumn<bool>("ownCategory");
        QTest::addColumn<QString>("expectedLine");
        QTest::newRow("plain qDebug") << false << lineTime + QStringLiteral(" default plain message");
        QTest::newRow("mainapp") << true << lineTime + QStringLiteral(" mainapp plain message");
    }

    void lineOfEachCategory()
    {
        QFETCH(bool, ownCategory);
        QFETCH(QString, expectedLine);
        LogMgr::instance()->init(m_folder, QStringLiteral("log"));
        QCOMPARE(logFiles(), QStringList{QStringLiteral("log_") + fileTime + QStringLiteral(".log")});

        const int chainedBefore = s_chained.loadRelaxed();
        if (ownCategory)
            qCInfo(mainapp, "plain message");
        else
            qDebug("plain message");

        QCOMPARE(QString::fromLocal8Bit(readFile(LogMgr::instance()->currentFileName())),
                 expectedLine + "\n");
        // The message went on to the previous handler, shaped by the program's pattern.
        QCOMPARE(s_chained.loadRelaxed(), chainedBefore + 1);
        const QRegularExpression pattern(
            QStringLiteral("^(debug|info) \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d \\((0x)?[0-9a-f]+\\) "
                           "(default|mainapp) :  "
                           "plain message \\(.* \\d+\\)$"));
        QVERIFY2(pattern.match(s_lastChainedText).hasMatch(), qPrintable(s_lastChainedText));
    }

    void messageWithLineBreaksSpansLines()
    {
        LogMgr::instance()->init(m_folder, QStringLiteral("log"));
        qDebug("first\nsecond");
        QCOMPARE(readFile(LogMgr::instance()->currentFileName()),
                 (lineTime + QStringLiteral(" default first\nsecond\n")).toLatin1());
    }

    // The line that brings the file to the limit is its last one; the next goes to a new file.
    void sizeLimit_data()
    {
        QTest::addColumn<int>("firstLineBytes");
        QTest::addColumn<int>("filesAfterFirstLine");
        QTest::newRow("49999 bytes stay the current file") << 49999 << 1;
        QTest::newRow("50000 bytes close the file") << 50000 << 2;
    }

    void sizeLimit()
    {
        QFETCH(int, firstLineBytes);
        QFETCH(int, filesAfterFirstLine);
        LogMgr::instance()->init(m_folder, QStringLiteral("log"));
        const QString first = LogMgr::instance()->currentFileName();

        qDebug("%s", qPrintable(messageForLineOf(firstLineBytes)));
        QCOMPARE(QFileInfo(first).size(), qint64(firstLineBytes));
        QCOMPARE(logFiles().size(), filesAfterFirstLine);

        qDebug("next");
        const QByteArray nextLine = (lineTime + QStringLiteral(" default next\n")).toLatin1();
        if (filesAfterFirstLine == 1) {
            // It brings the file over the limit: still written there, then a new file begins.
            QCOMPARE(QFileInfo(first).size(), qint64(firstLineBytes + nextLine.size()));
            QCOMPARE(logFiles().size(), 2);
            QCOMPARE(QFileInfo(LogMgr::instance()->currentFileName()).size(), qint64(0));
        } else {
            QCOMPARE(QFileInfo(first).size(), qint64(firstLineBytes));
            QCOMPARE(readFile(LogMgr::instance()->currentFileName()), nextLine);
        }
        QVERIFY(LogMgr::instance()->currentFileName() != first);
    }

    void initKeepsTheTenNewestOwnFiles()
    {
        QVERIFY(QDir().mkpath(m_folder));
        QStringList old;
        for (int i = 0; i < 12; ++i)
            old << QStringLiteral("log_2020_01_01_00_00_%1.log").arg(i, 2, 10, QLatin1Char('0'));
        for (const QString& name : old)
            createFile(path(name));
        // Files the program did not write, some of them close to its own names.
        const QStringList foreign = {QStringLiteral("notes.txt"),
                                     QStringLiteral("log_2019_01_01_00_00_00.log.bak"),
                                     QStringLiteral("other_2019_01_01_00_00_00.log"),
                                     QStringLiteral("logbook.log"),
                                     QStringLiteral("log_readme.log"),
                                     QStringLiteral("LOG_2019_01_01_00_00_00.log")};
        for (const QString& name : foreign)
            createFile(path(name));
        QVERIFY(QDir().mkpath(path(QStringLiteral("log_2019_01_01_00_00_00.log"))));

        LogMgr::instance()->init(m_folder, QStringLiteral("log"));

        const QStringList own = QDir(m_folder).entryList({QStringLiteral("log_20??_??_??_??_??_??.log")},
                                                         QDir::Files | QDir::CaseSensitive, QDir::Name);
        QCOMPARE(own, old.mid(3) << QStringLiteral("log_") + fileTime + QStringLiteral(".log"));
        for (const QString& name : foreign)
            QVERIFY2(QFileInfo::exists(path(name)), qPrintable(name));
        QVERIFY(QFileInfo(path(QStringLiteral("log_2019_01_01_00_00_00.log"))).isDir());
    }

    // After the clock went back (end of summer time) the new file sorts before older ones; the
    // file being written is never the one removed.
    void fileBeingWrittenIsKeptWhenTheClockWentBack()
    {
        QVERIFY(QDir().mkpath(m_folder));
        QStringList later;
        for (int i = 0; i < 10; ++i)
            later << QStringLiteral("log_2026_03_14_10_59_%1.log").arg(i, 2, 10, QLatin1Char('0'));
        for (const QString& name : later)
            createFile(path(name));

        LogMgr::instance()->init(m_folder, QStringLiteral("log"));
        qDebug("kept");

        QCOMPARE(logFiles(),
                 QStringList{QStringLiteral("log_") + fileTime + QStringLiteral(".log")} << later.mid(1));
        QCOMPARE(readFile(LogMgr::instance()->currentFileName()),
                 (lineTime + QStringLiteral(" default kept\n")).toLatin1());
    }

    // All in one second: a rotation, and a restart, must not reopen (and so empty) a file.
    void rotationWithinTheSameSecondLosesNothing()
    {
        QVERIFY(QDir().mkpath(m_folder));
        const QString earlierRun = path(QStringLiteral("log_") + fileTime + QStringLiteral(".log"));
        createFile(earlierRun, "earlier run\n");

        LogMgr::instance()->init(m_folder, QStringLiteral("log"));
        QCOMPARE(readFile(earlierRun), QByteArray("earlier run\n"));
        QCOMPARE(LogMgr::instance()->currentFileName(),
                 path(QStringLiteral("log_") + fileTime + QStringLiteral("_001.log")));

        // Two lines of 25000 bytes fill a file. Four lines: three files of this run.
        const QString filler = messageForLineOf(25000 - 3);
        for (int i = 0; i < 4; ++i)
            qDebug("%02d %s", i, qPrintable(filler));
        QStringList expected{QStringLiteral("earlier run")};
        for (int i = 0; i < 4; ++i)
            expected << lineTime + QStringLiteral(" default %1 ").arg(i, 2, 10, QLatin1Char('0')) + filler;
        QCOMPARE(allLines(), expected);
        QCOMPARE(logFiles().size(), 4);

        // Sixteen more lines: twelve files of this run; the ten-file rule removes the oldest ones,
        // which the counter makes sort first.
        for (int i = 4; i < 20; ++i)
            qDebug("%02d %s", i, qPrintable(filler));
        QCOMPARE(logFiles().size(), 10);
        QVERIFY(!QFileInfo::exists(earlierRun));
        const QStringList lines = allLines();
        QCOMPARE(lines.size(), 18);
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY(lines.at(i).startsWith(
                lineTime + QStringLiteral(" default %1 ").arg(i + 2, 2, 10, QLatin1Char('0'))));
    }

    void linesOfSeveralThreadsStayWhole()
    {
        LogMgr::instance()->init(m_folder, QStringLiteral("log"));
        constexpr int threads = 4;
        constexpr int linesPerThread = 1000;
        std::vector<std::unique_ptr<QThread>> writers;
        for (int t = 0; t < threads; ++t) {
            writers.emplace_back(QThread::create([t] {
                for (int i = 0; i < linesPerThread; ++i)
                    qCDebug(mainapp, "thread %d line %04d %s", t, i, "abcdefghijklmnopqrstuvwxyz");
            }));
            writers.back()->start();
        }
        for (auto& writer : writers)
            QVERIFY(writer->wait(60000));

        // About 200 kB: several rotations, fewer than ten files, so every line is still there.
        QVERIFY(logFiles().size() > 2 && logFiles().size() < 10);
        const QRegularExpression whole(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(lineTime) +
            QStringLiteral(" mainapp thread (\\d) line (\\d{4}) abcdefghijklmnopqrstuvwxyz")));
        std::vector<int> next(threads, 0);
        const QStringList lines = allLines();
        for (const QString& line : lines) {
            const QRegularExpressionMatch match = whole.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            const int t = match.captured(1).toInt();
            QCOMPARE(match.captured(2).toInt(), next[t]++);
        }
        for (int t = 0; t < threads; ++t)
            QCOMPARE(next[t], linesPerThread);
    }

    // With nothing installed before it, the chained output is Qt's own console output, shaped by
    // the program's pattern; at exit the log closes cleanly.
    void consoleOutputOfAFreshProcess()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
        environment.insert(QStringLiteral("QT_LOGGING_TO_CONSOLE"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--log-child"), m_folder});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        const QString console = QString::fromLocal8Bit(child.readAllStandardError());
        const QRegularExpression pattern(
            QStringLiteral("^info \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d \\((0x)?[0-9a-f]+\\) mainapp :  "
                           "from the child \\(.* \\d+\\)$"),
            QRegularExpression::MultilineOption);
        QVERIFY2(pattern.match(console).hasMatch(), qPrintable(console));
        QCOMPARE(logFiles().size(), 1);
        const QString line = QString::fromLocal8Bit(readFile(path(logFiles().first())));
        QVERIFY2(line.endsWith(QStringLiteral(" mainapp from the child\n")), qPrintable(line));
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--log-child") == 0) {
        LogMgr::instance()->init(QString::fromLocal8Bit(argv[2]), QStringLiteral("log"));
        qCInfo(mainapp, "from the child");
        return 0;
    }
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    TestLogMgr test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_logmgr.moc"
