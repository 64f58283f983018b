// The test command as CI runs it: .ci/run, and the summary of a failing run that scripts/test.sh
// prints at its end (scripts/failed-checks.sh), on a real ctest run of tests that fail or that a
// signal ends.
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool writeFile(const QString& p_path, const QByteArray& p_text, bool p_executable = false)
{
    QFile file(p_path);
    if (!QDir().mkpath(QFileInfo(p_path).absolutePath()) || !file.open(QIODevice::WriteOnly) ||
        file.write(p_text) != p_text.size())
        return false;
    file.close();
    return !p_executable ||
           file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

// Runs p_program and returns its standard output; p_status gets its exit code, -1 when it did not
// end by itself within a minute.
QByteArray run(const QString& p_program, const QStringList& p_arguments, const QString& p_folder,
               const QProcessEnvironment& p_environment, int* p_status)
{
    QProcess process;
    process.setWorkingDirectory(p_folder);
    process.setProcessEnvironment(p_environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(p_program, p_arguments);
    const bool ended = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    *p_status = ended ? process.exitCode() : -1;
    return process.readAll();
}

} // namespace

class TestTestCommand : public QObject
{
    Q_OBJECT

private slots:
    // CI's runner may not set CI=true: .ci/run sets it, so that a check the machine cannot run
    // fails instead of being skipped; and it runs the test command only.
    void ciRunSetsCI()
    {
        QTemporaryDir copy;
        QVERIFY(copy.isValid());
        QFile original(QStringLiteral(PROJECT_DIR "/.ci/run"));
        QVERIFY(original.open(QIODevice::ReadOnly));
        QVERIFY(writeFile(copy.filePath(".ci/run"), original.readAll(), true));
        // The test command of the copy says what it got.
        QVERIFY(writeFile(copy.filePath("scripts/test.sh"),
                          "#!/bin/sh\necho \"test command: CI=${CI-unset} arguments: $*\"\n", true));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("CI"));
        int status = 0;
        const QByteArray output =
            run(QStringLiteral("bash"), {copy.filePath(".ci/run")}, copy.path(), environment, &status);
        QCOMPARE(status, 0);
        QCOMPARE(output, QByteArray("test command: CI=true arguments: \n"));
    }

    // A test a signal ended leaves no failed check of its own in its output: the summary names it
    // and says how it ended, beside the failed checks of the others.
    void summaryNamesTestsEndedBySignals()
    {
        QTemporaryDir build;
        QVERIFY(build.isValid());
        QVERIFY(writeFile(build.filePath("CTestTestfile.cmake"),
                          "add_test(area.passes /bin/sh -c \"echo PASS\")\n"
                          "add_test(area.fails /bin/sh -c \"echo 'FAIL!  : T::f() Compared values are "
                          "not the same'; exit 1\")\n"
                          "add_test(area.segfault /bin/sh -c \"echo started; kill -SEGV $$\")\n"
                          "add_test(area.aborted /bin/sh -c \"echo started; kill -ABRT $$\")\n"
                          "add_test(area.interrupted /bin/sh -c \"echo started; kill -INT $$\")\n"));
        // As scripts/test.sh runs ctest.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        int status = 0;
        const QByteArray output = run(QStringLiteral(CTEST_PROGRAM), {"--output-on-failure", "-j", "2"},
                                      build.path(), environment, &status);
        QVERIFY2(status > 0, output.constData());
        QVERIFY(writeFile(build.filePath("ctest-output.txt"), output));

        const QByteArray summary =
            run(QStringLiteral(PROJECT_DIR "/scripts/failed-checks.sh"),
                {build.path(), build.filePath("ctest-output.txt")}, build.path(), environment, &status);
        QCOMPARE(status, 0);
        const QList<QByteArray> lines = summary.split('\n');
        for (const QByteArray& expected : {QByteArray("FAIL!  : T::f() Compared values are not the same"),
                                           QByteArray("area.segfault ended: SEGFAULT"),
                                           QByteArray("area.aborted ended: Subprocess aborted"),
                                           QByteArray("area.interrupted ended: INTERRUPT")})
            QVERIFY2(lines.contains(expected),
                     qPrintable(QString::fromUtf8(expected + "\nnot in:\n" + summary)));
        QVERIFY2(!summary.contains("area.passes") && !summary.contains("area.fails ended"),
                 summary.constData());
    }
};

VELMIRA_TEST_MAIN(TestTestCommand)
#include "tst_testcommand.moc"
