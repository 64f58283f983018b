#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <QTest>

// Points every standard location (home, XDG config, data, cache and runtime folders, and the
// machine-wide data folders) at a temporary folder that lives as long as the process, so that no
// test ever reads or writes the user's own files. Call before the application object exists.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();

    // The temporary root; every redirected folder lies below it.
    static QString root();
    // Points the temporary folder (TMPDIR) below the root too, for tests of what the program
    // keeps there per user (the instance lock, remote mode's leftovers): the machine's own
    // temporary folder holds those of every run of the program.
    static void usePrivateTemporaryFolder();
    // The user's writable generic data folder and the machine-wide one (second generic data location).
    static QString userDataDir();
    static QString machineDataDir();

private:
    Q_DISABLE_COPY(TestEnvironment)
};

// For what a test needs of the machine and CI always has (root, the right to mount a small disk):
// run by hand without it, the function is skipped; under CI (CI=true) it fails, where a skip would
// let the run pass without the only test of its fault.
#define VELMIRA_SKIP_UNLESS_CI(message)                                                                      \
    do {                                                                                                     \
        if (qgetenv("CI") == "true")                                                                         \
            QFAIL(message);                                                                                  \
        QSKIP(message);                                                                                      \
    } while (false)

// Like QTEST_GUILESS_MAIN / QTEST_MAIN, with the isolated environment set up first; Prepare is a
// statement run before anything else, while the process has one thread.
#define VELMIRA_TEST_MAIN_PREPARED(AppClass, TestObject, Prepare)                                            \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        Prepare;                                                                                             \
        TestEnvironment environment;                                                                         \
        AppClass app(argc, argv);                                                                            \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }

#define VELMIRA_TEST_MAIN_IMPL(AppClass, TestObject) VELMIRA_TEST_MAIN_PREPARED(AppClass, TestObject, (void)0)
#define VELMIRA_TEST_MAIN(TestObject) VELMIRA_TEST_MAIN_IMPL(QCoreApplication, TestObject)
#define VELMIRA_TEST_GUI_MAIN(TestObject) VELMIRA_TEST_MAIN_IMPL(QGuiApplication, TestObject)
