/*
 * Tests BuildInfo and the CMake script that writes BuildInfo.cpp. The script runs as "cmake -P" on
 * temporary folders, some of them fresh git repositories with commits at fixed dates. The test
 * reads the generated file back, taking each function's name and returned literal. The texts
 * compiled into this program are also checked against the state of its own source folder.
 */
#include "TestEnvironment.h"
#include "info/BuildInfo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Runs a program, with git's identity set for commits; its standard output, trimmed.
QString run(const QString& p_program, const QStringList& p_arguments, const QString& p_folder,
            const QMap<QString, QString>& p_environment = {})
{
    // Setting git's author and committer identity lets commits succeed on machines with none
    // configured; p_environment is inserted afterwards, so it can override these values.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Test"));
    environment.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("test@example.invalid"));
    environment.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Test"));
    environment.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("test@example.invalid"));
    for (auto it = p_environment.cbegin(); it != p_environment.cend(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(p_folder);
    process.start(p_program, p_arguments);
    // A timeout, crash or non-zero exit logs stderr and returns "failed". This makes comparisons
    // fail visibly instead of matching an empty output.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(p_program), qPrintable(p_arguments.join(QLatin1Char(' '))),
                 process.readAllStandardError().constData());
        return QStringLiteral("failed");
    }
    // Trimming removes git's trailing newline, so a hash compares equal to the generated text.
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

QString git(const QString& p_folder, const QStringList& p_arguments,
            const QMap<QString, QString>& p_environment = {})
{
    return run(QStringLiteral("git"), p_arguments, p_folder, p_environment);
}

bool isGitCheckout(const QString& p_folder)
{
    QProcess process;
    process.setWorkingDirectory(p_folder);
    process.start(QStringLiteral("git"), {QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")});
    // True only when p_folder is itself the top level: in a subfolder git reports the parent's top
    // level, and the QDir comparison fails.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0 &&
           QDir(QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed()) == QDir(p_folder);
}

// The texts the build script writes for p_source, as name -> value.
QMap<QString, QString> buildTexts(const QString& p_source)
{
    const QString output = TestEnvironment::root() + QStringLiteral("/BuildInfo.cpp");
    // Removing the old output first means a failed script run leaves no file, and the function
    // returns an empty map instead of stale texts.
    QFile::remove(output);
    // Version and build number are fixed, so every generated file can be compared with
    // "1.4.99.1741" and "1741".
    run(QStringLiteral(CMAKE_COMMAND),
        {QStringLiteral("-DSOURCE_DIR=") + p_source, QStringLiteral("-DTEMPLATE=" BUILD_INFO_TEMPLATE),
         QStringLiteral("-DOUTPUT=") + output, QStringLiteral("-DVERSION=1.4.99.1741"),
         QStringLiteral("-DBUILD_NUMBER=1741"), QStringLiteral("-P"), QStringLiteral(BUILD_INFO_SCRIPT)},
        TestEnvironment::root());
    QFile file(output);
    QMap<QString, QString> texts;
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    const QString code = QString::fromUtf8(file.readAll());
    // Matches code such as QString version() { return QStringLiteral("1.4.99.1741"); }, which maps
    // version to 1.4.99.1741; a value containing a double quote would not match.
    const QRegularExpression function(
        QStringLiteral("QString (\\w+)\\(\\)\\s*\\{\\s*return QStringLiteral\\(\"([^\"]*)\"\\);"));
    for (auto it = function.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        texts.insert(match.captured(1), match.captured(2));
    }
    return texts;
}

const QString unknown = QStringLiteral("unknown (not built from a git checkout)");
// Git's default date form: day of month without padding, a 24-hour time, year, then the zone
// offset, as in "Thu Apr 2 08:05:09 2026 -0430".
const QRegularExpression
    gitDate(QStringLiteral("^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                           "\\d{1,2} \\d\\d:\\d\\d:\\d\\d \\d{4} [-+]\\d{4}$"));
} // namespace

class TestBuildInfo : public QObject
{
    Q_OBJECT

private slots:
    void versionTexts()
    {
        QCOMPARE(BuildInfo::version(), QStringLiteral("1.4.99.1741"));
        QCOMPARE(BuildInfo::buildNumber(), QStringLiteral("1741"));
        QCOMPARE(BuildInfo::unknownCommit(), unknown);
    }

    // The program carries the commit of its source as it was when the program was last built.
    void commitOfThisBuild()
    {
        const QString source = QStringLiteral(PROJECT_SOURCE_DIR);
        // A source folder that is not a checkout must give the unknown text for both hash and
        // date.
        if (!isGitCheckout(source)) {
            QCOMPARE(BuildInfo::commitHash(), unknown);
            QCOMPARE(BuildInfo::commitDate(), unknown);
            return;
        }
        // The hash must equal HEAD now, so a commit made after the last build fails this check
        // until the program is built again.
        QVERIFY2(BuildInfo::commitHash() ==
                     git(source, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}),
                 "the build texts are older than the last commit: build again before testing");
        QVERIFY2(gitDate.match(BuildInfo::commitDate()).hasMatch(), qPrintable(BuildInfo::commitDate()));
    }

    void folderThatIsNoCheckout()
    {
        // An empty temporary folder is not a checkout; version and build number still come through
        // from the arguments.
        QTemporaryDir source(TestEnvironment::root() + QStringLiteral("/source-XXXXXX"));
        const QMap<QString, QString> texts = buildTexts(source.path());
        QCOMPARE(texts.value(QStringLiteral("version")), QStringLiteral("1.4.99.1741"));
        QCOMPARE(texts.value(QStringLiteral("buildNumber")), QStringLiteral("1741"));
        QCOMPARE(texts.value(QStringLiteral("commitHash")), unknown);
        QCOMPARE(texts.value(QStringLiteral("commitDate")), unknown);
    }

    void checkoutAndFolderInsideOne()
    {
        QTemporaryDir source(TestEnvironment::root() + QStringLiteral("/checkout-XXXXXX"));
        const QString folder = source.path();
        // Naming the branch and using -q keeps git silent, so success shows as an empty output.
        QCOMPARE(git(folder, {QStringLiteral("-c"), QStringLiteral("init.defaultBranch=main"),
                              QStringLiteral("init"), QStringLiteral("-q")}),
                 QString());
        // A date form of its own in the checkout's settings changes nothing.
        git(folder, {QStringLiteral("config"), QStringLiteral("log.date"), QStringLiteral("iso")});
        // Each commit is empty and carries a fixed committer date; the lambda returns the new HEAD
        // hash.
        const auto commit = [&](const QString& p_date) {
            git(folder,
                {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                 QStringLiteral("-m"), QStringLiteral("step")},
                {{QStringLiteral("GIT_COMMITTER_DATE"), p_date}});
            return git(folder, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
        };

        const QString first = commit(QStringLiteral("2026-03-14T10:20:30+01:00"));
        // A full commit hash: 40 lowercase hexadecimal digits.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$")).match(first).hasMatch());
        QMap<QString, QString> texts = buildTexts(folder);
        QCOMPARE(texts.value(QStringLiteral("commitHash")), first);
        // The date keeps the commit's own offset, +01:00 becoming +0100, even though the checkout
        // asks for iso dates.
        QCOMPARE(texts.value(QStringLiteral("commitDate")), QStringLiteral("Sat Mar 14 10:20:30 2026 +0100"));

        // The next build after a commit carries the new one.
        const QString second = commit(QStringLiteral("2026-04-02T08:05:09-0430"));
        texts = buildTexts(folder);
        QCOMPARE(texts.value(QStringLiteral("commitHash")), second);
        // Day 2 is printed unpadded, and the -0430 offset is kept as given.
        QCOMPARE(texts.value(QStringLiteral("commitDate")), QStringLiteral("Thu Apr 2 08:05:09 2026 -0430"));

        // A folder inside a checkout is not the checkout.
        QVERIFY(QDir(folder).mkdir(QStringLiteral("inner")));
        // The inner folder lies inside the checkout but is not its top level, so the script
        // reports unknown.
        QCOMPARE(buildTexts(folder + QStringLiteral("/inner")).value(QStringLiteral("commitHash")), unknown);
    }
};

VELMIRA_TEST_MAIN(TestBuildInfo)

#include "tst_buildinfo.moc"
