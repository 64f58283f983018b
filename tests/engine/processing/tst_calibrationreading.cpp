// Whether the seconds of a 94 dB calibration are a calibrator's: steady, not clipped, and
// proposing a sensitivity a measurement microphone has.
#include "TestEnvironment.h"
#include "processing/CalibrationReading.h"

#include <QtTest>

#include <limits>

using Verdict = CalibrationReading::Verdict;

Q_DECLARE_METATYPE(Verdict)

namespace {

constexpr double silence = -std::numeric_limits<double>::infinity();

} // namespace

class TestCalibrationReading : public QObject
{
    Q_OBJECT

private slots:
    // Proposals of consecutive seconds (the sensitivity each would store), those that clipped,
    // and the verdict after the last.
    void verdict_data()
    {
        QTest::addColumn<QVector<double>>("proposals");
        QTest::addColumn<QVector<bool>>("clipped");
        QTest::addColumn<Verdict>("verdict");
        const QVector<bool> none(6, false);
        QTest::newRow("nothing yet") << QVector<double>{} << none << Verdict::NoReading;
        QTest::newRow("one second") << QVector<double>{-6.04} << none << Verdict::Settling;
        QTest::newRow("two seconds") << QVector<double>{-6.04, -6.04} << none << Verdict::Settling;
        QTest::newRow("three steady seconds")
            << QVector<double>{-6.04, -6.05, -6.03} << none << Verdict::Steady;
        QTest::newRow("spread of 0.5 dB") << QVector<double>{-6.0, -6.5, -6.2} << none << Verdict::Steady;
        QTest::newRow("spread of 0.6 dB") << QVector<double>{-6.0, -6.6, -6.2} << none << Verdict::Unsteady;
        // The calibrator switched off: the second in which it stops reads 4 dB lower.
        QTest::newRow("calibrator stops")
            << QVector<double>{-6.04, -6.04, -6.04, -10.04} << none << Verdict::Unsteady;
        QTest::newRow("an unsteady second leaves the window")
            << QVector<double>{-10.0, -6.04, -6.04, -6.04} << none << Verdict::Steady;
        QTest::newRow("silence") << QVector<double>{-6.04, -6.04, silence} << none << Verdict::Silence;
        QTest::newRow("silence only") << QVector<double>{silence} << none << Verdict::Silence;
        QTest::newRow("silence left the window, but not yet")
            << QVector<double>{silence, -6.04, -6.04} << none << Verdict::Unsteady;
        // A quiet room instead of a calibrator: steady, 66 dB below.
        QTest::newRow("quiet room") << QVector<double>{-72.09, -72.1, -72.08} << none << Verdict::OutOfRange;
        QTest::newRow("lowest sensitivity")
            << QVector<double>{-60.0, -60.0, -60.0} << none << Verdict::Steady;
        QTest::newRow("below the lowest")
            << QVector<double>{-60.01, -60.01, -60.01} << none << Verdict::OutOfRange;
        QTest::newRow("highest sensitivity") << QVector<double>{20.0, 20.0, 20.0} << none << Verdict::Steady;
        QTest::newRow("above the highest")
            << QVector<double>{20.5, 20.5, 20.5} << none << Verdict::OutOfRange;
        QTest::newRow("clipped second in the window")
            << QVector<double>{-6.04, -6.04, -6.04} << QVector<bool>{false, true, false} << Verdict::Clipped;
        QTest::newRow("clipped from the first second")
            << QVector<double>{-6.04} << QVector<bool>{true} << Verdict::Clipped;
        QTest::newRow("clipped second left the window")
            << QVector<double>{-6.04, -6.04, -6.04, -6.04} << QVector<bool>{true, false, false, false}
            << Verdict::Steady;
    }

    void verdict()
    {
        QFETCH(QVector<double>, proposals);
        QFETCH(QVector<bool>, clipped);
        QFETCH(Verdict, verdict);
        CalibrationReading reading;
        for (int i = 0; i < proposals.size(); ++i)
            reading.add(proposals.at(i), clipped.value(i, false));
        QCOMPARE(reading.verdict(), verdict);
    }

    void spread()
    {
        CalibrationReading reading;
        QCOMPARE(reading.spread(), 0.0);
        for (double proposal : {-6.0, -6.25, -5.75, -6.1})
            reading.add(proposal, false);
        QCOMPARE(reading.spread(), 0.5);
        reading.add(silence, false);
        QVERIFY(qIsInf(reading.spread()));
    }

    // A source that stops delivering, a stop or a new start: the reading begins again.
    void clearStartsAgain()
    {
        CalibrationReading reading;
        for (int i = 0; i < 3; ++i)
            reading.add(-6.04, false);
        QCOMPARE(reading.verdict(), Verdict::Steady);
        reading.clear();
        QCOMPARE(reading.verdict(), Verdict::NoReading);
        reading.add(-6.04, false);
        QCOMPARE(reading.verdict(), Verdict::Settling);
    }
};

VELMIRA_TEST_MAIN(TestCalibrationReading)
#include "tst_calibrationreading.moc"
