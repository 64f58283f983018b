#include "TestEnvironment.h"
#include "remotedisplay/LineBudget.h"

#include <QTest>

// Which lines of a talkative source reach the log, and how many it is told it did not get.
class TestLineBudget : public QObject
{
    Q_OBJECT

private slots:
    void admit_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QList<qint64>>("times");
        // One letter per line: y logged, n refused.
        QTest::addColumn<QString>("logged");
        // What takeRefused() reports at the end of the sequence plus one window, and before it.
        QTest::addColumn<int>("refusedBefore");
        QTest::addColumn<int>("refusedAfter");

        // Windows of 1000 ms.
        QTest::newRow("within the budget") << 3 << QList<qint64>{0, 10, 20} << "yyy" << 0 << 0;
        QTest::newRow("a flood") << 2 << QList<qint64>{0, 1, 2, 3, 4} << "yynnn" << 0 << 3;
        QTest::newRow("next window logs again")
            << 2 << QList<qint64>{0, 1, 2, 1000, 1001, 1002} << "yynyyn" << 1 << 1;
        // The window opens with the first line after a quiet time, not on a fixed grid.
        QTest::newRow("window opens with a line")
            << 1 << QList<qint64>{500, 1400, 1499, 1500, 2499} << "ynnyn" << 2 << 1;
        QTest::newRow("no line at all") << 5 << QList<qint64>{} << "" << 0 << 0;
    }

    void admit()
    {
        QFETCH(int, lines);
        QFETCH(QList<qint64>, times);
        QFETCH(QString, logged);
        QFETCH(int, refusedBefore);
        QFETCH(int, refusedAfter);

        LineBudget budget(lines, 1000);
        QString result;
        for (qint64 time : times)
            result += budget.admit(time) ? 'y' : 'n';
        QCOMPARE(result, logged);
        const qint64 last = times.isEmpty() ? 0 : times.last();
        // The open window's refusals wait for its end; each is reported once.
        QCOMPARE(budget.takeRefused(last), refusedBefore);
        QCOMPARE(budget.takeRefused(last), 0);
        QCOMPARE(budget.takeRefused(last + 1000), refusedAfter);
        QCOMPARE(budget.takeRefused(last + 1000), 0);
        QCOMPARE(budget.takeAllRefused(), 0);
    }

    void takeAllRefusedAtTheEnd()
    {
        LineBudget budget(1, 60000);
        QVERIFY(budget.admit(0));
        QVERIFY(!budget.admit(1));
        QVERIFY(!budget.admit(2));
        // The source ends before the window: its refusals are reported all the same.
        QCOMPARE(budget.takeRefused(3), 0);
        QCOMPARE(budget.takeAllRefused(), 2);
        QCOMPARE(budget.takeAllRefused(), 0);
        // The window's budget stays spent.
        QVERIFY(!budget.admit(4));
        QCOMPARE(budget.takeRefused(60000), 1);
    }

    void windowEnd()
    {
        LineBudget budget(1, 1000);
        QCOMPARE(budget.windowEndMs(), -1);
        QVERIFY(budget.admit(250));
        QCOMPARE(budget.windowEndMs(), 1250);
        QVERIFY(!budget.admit(900));
        QCOMPARE(budget.windowEndMs(), 1250);
        // Closed by the report at its end; the next line opens a window of its own.
        QCOMPARE(budget.takeRefused(1250), 1);
        QCOMPARE(budget.windowEndMs(), -1);
        QVERIFY(budget.admit(3000));
        QCOMPARE(budget.windowEndMs(), 4000);
    }
};

VELMIRA_TEST_MAIN(TestLineBudget)
#include "tst_linebudget.moc"
