/*
 * Tests the process priority helper. lowestAcceptedNice searches the nice values below the current
 * one, asking a probe whether the system accepts each. raise() is checked against getpriority
 * before and after, and must not switch to real-time scheduling. setImplementation swaps in a
 * replacement for raise().
 */
#include "TestEnvironment.h"
#include "priority/ProcessPriority.h"

#include <QTest>
#include <cerrno>
#include <sched.h>
#include <sys/resource.h>

class TestProcessPriority : public QObject
{
    Q_OBJECT

private slots:
    void lowestAccepted_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("lowestPermitted"); // what the system accepts; 100 = nothing
        QTest::addColumn<int>("expected");
        QTest::newRow("privileged") << 0 << -20 << -20;
        QTest::newRow("limited by RLIMIT_NICE") << 0 << -5 << -5;
        // With 100 every probe is refused, so the current value 0 is kept.
        QTest::newRow("no permission") << 0 << 100 << 0;
        QTest::newRow("already lowest") << -20 << -20 << -20;
        // Started at 10, probes are accepted down to 5 and refused below it.
        QTest::newRow("started niced") << 10 << 5 << 5;
    }

    void lowestAccepted()
    {
        QFETCH(int, current);
        QFETCH(int, lowestPermitted);
        QFETCH(int, expected);
        QList<int> tried;
        const int obtained = ProcessPriority::lowestAcceptedNice(current, -20, [&](int p_nice) {
            tried << p_nice;
            // The probe stands for the system's limit: values at or above lowestPermitted are
            // accepted.
            return p_nice >= lowestPermitted;
        });
        QCOMPARE(obtained, expected);
        // Never a value above the current one: the priority is never lowered.
        for (int nice : tried)
            QVERIFY(nice < current);
    }

    void raiseReportsWhatTheSystemGave()
    {
        // getpriority can rightly return -1, so only errno shows a failure.
        errno = 0;
        const int before = getpriority(PRIO_PROCESS, 0);
        QCOMPARE(errno, 0);
        const ProcessPriority::Result result = ProcessPriority::raise();
        const int after = getpriority(PRIO_PROCESS, 0);
        QVERIFY(after <= before);
        // raised must be true exactly when the nice value went down.
        QCOMPARE(result.raised, after < before);
        QVERIFY(result.description.contains(QString::number(after)));
        // No real-time scheduling, whatever the privileges.
        QCOMPARE(sched_getscheduler(0), SCHED_OTHER);
    }

    void replacementIsUsed()
    {
        ProcessPriority::setImplementation([] {
            return ProcessPriority::Result{true, QStringLiteral("fake")};
        });
        QCOMPARE(ProcessPriority::raise().description, QStringLiteral("fake"));
        // Clears the replacement so later tests call raise() without it.
        ProcessPriority::setImplementation({});
    }
};

VELMIRA_TEST_MAIN(TestProcessPriority)
#include "tst_processpriority.moc"
