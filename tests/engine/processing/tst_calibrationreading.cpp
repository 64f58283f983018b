// Whether the seconds of a 94 dB calibration are a calibrator's: steady, not clipped, proposing a
// sensitivity a measurement microphone has, and a 1 kHz tone.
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
    // their shares in the 1 kHz octave band (a tone's when not given), and the verdict after the
    // last.
    void verdict_data()
    {
        QTest::addColumn<QVector<double>>("proposals");
        QTest::addColumn<QVector<bool>>("clipped");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<QVector<double>>("toneShares");
        const QVector<bool> none(6, false);
        const QVector<double> tone; // every second's energy in the band
        QTest::newRow("nothing yet") << QVector<double>{} << none << Verdict::NoReading << tone;
        QTest::newRow("one second") << QVector<double>{-6.04} << none << Verdict::Settling << tone;
        QTest::newRow("two seconds") << QVector<double>{-6.04, -6.04} << none << Verdict::Settling << tone;
        QTest::newRow("three steady seconds")
            << QVector<double>{-6.04, -6.05, -6.03} << none << Verdict::Steady << tone;
        QTest::newRow("spread of 0.5 dB")
            << QVector<double>{-6.0, -6.5, -6.2} << none << Verdict::Steady << tone;
        QTest::newRow("spread of 0.6 dB")
            << QVector<double>{-6.0, -6.6, -6.2} << none << Verdict::Unsteady << tone;
        // The calibrator switched off: the second in which it stops reads 4 dB lower.
        QTest::newRow("calibrator stops")
            << QVector<double>{-6.04, -6.04, -6.04, -10.04} << none << Verdict::Unsteady << tone;
        QTest::newRow("an unsteady second leaves the window")
            << QVector<double>{-10.0, -6.04, -6.04, -6.04} << none << Verdict::Steady << tone;
        QTest::newRow("silence") << QVector<double>{-6.04, -6.04, silence} << none << Verdict::Silence
                                 << tone;
        QTest::newRow("silence only") << QVector<double>{silence} << none << Verdict::Silence << tone;
        QTest::newRow("silence left the window, but not yet")
            << QVector<double>{silence, -6.04, -6.04} << none << Verdict::Unsteady << tone;
        // A quiet room instead of a calibrator: steady, 66 dB below.
        QTest::newRow("quiet room") << QVector<double>{-72.09, -72.1, -72.08} << none << Verdict::OutOfRange
                                    << tone;
        QTest::newRow("lowest sensitivity")
            << QVector<double>{-60.0, -60.0, -60.0} << none << Verdict::Steady << tone;
        QTest::newRow("below the lowest")
            << QVector<double>{-60.01, -60.01, -60.01} << none << Verdict::OutOfRange << tone;
        QTest::newRow("highest sensitivity")
            << QVector<double>{20.0, 20.0, 20.0} << none << Verdict::Steady << tone;
        QTest::newRow("above the highest")
            << QVector<double>{20.5, 20.5, 20.5} << none << Verdict::OutOfRange << tone;
        QTest::newRow("clipped second in the window")
            << QVector<double>{-6.04, -6.04, -6.04} << QVector<bool>{false, true, false} << Verdict::Clipped
            << tone;
        QTest::newRow("clipped from the first second")
            << QVector<double>{-6.04} << QVector<bool>{true} << Verdict::Clipped << tone;
        QTest::newRow("clipped second left the window")
            << QVector<double>{-6.04, -6.04, -6.04, -6.04} << QVector<bool>{true, false, false, false}
            << Verdict::Steady << tone;
        // Pink noise steady at -60 dBFS instead of the calibrator: a microphone's sensitivity, but
        // a fourteenth of its energy in the 1 kHz band.
        const QVector<double> quietNoise{-57.37, -57.4, -57.35};
        QTest::newRow("pink noise") << quietNoise << none << Verdict::NotTone
                                    << QVector<double>{0.07, 0.07, 0.07};
        QTest::newRow("one second of music in the window")
            << QVector<double>{-6.04, -6.04, -6.04} << none << Verdict::NotTone
            << QVector<double>{1.0, 0.6, 1.0};
        QTest::newRow("the music left the window") << QVector<double>{-6.04, -6.04, -6.04, -6.04} << none
                                                   << Verdict::Steady << QVector<double>{0.6, 1.0, 1.0, 1.0};
        QTest::newRow("smallest tone share")
            << quietNoise << none << Verdict::Steady << QVector<double>{0.95, 0.99, 0.95};
        QTest::newRow("below the smallest tone share")
            << quietNoise << none << Verdict::NotTone << QVector<double>{0.99, 0.9499, 0.99};
        QTest::newRow("share not a number")
            << quietNoise << none << Verdict::NotTone
            << QVector<double>{1.0, std::numeric_limits<double>::quiet_NaN(), 1.0};
        // The other reasons come first: each tells the user more.
        QTest::newRow("quiet room, out of range before the share")
            << QVector<double>{-72.09, -72.1, -72.08} << none << Verdict::OutOfRange
            << QVector<double>{0.07, 0.07, 0.07};
        QTest::newRow("unsteady before the share") << QVector<double>{-6.0, -6.6, -6.2} << none
                                                   << Verdict::Unsteady << QVector<double>{0.3, 0.3, 0.3};
        QTest::newRow("settling before the share")
            << QVector<double>{-6.04} << none << Verdict::Settling << QVector<double>{0.3};
    }

    void verdict()
    {
        QFETCH(QVector<double>, proposals);
        QFETCH(QVector<bool>, clipped);
        QFETCH(Verdict, verdict);
        QFETCH(QVector<double>, toneShares);
        CalibrationReading reading;
        for (int i = 0; i < proposals.size(); ++i)
            reading.add(proposals.at(i), clipped.value(i, false), toneShares.value(i, 1.0));
        QCOMPARE(reading.verdict(), verdict);
    }

    void spread()
    {
        CalibrationReading reading;
        QCOMPARE(reading.spread(), 0.0);
        for (double proposal : {-6.0, -6.25, -5.75, -6.1})
            reading.add(proposal, false, 1.0);
        QCOMPARE(reading.spread(), 0.5);
        reading.add(silence, false, 1.0);
        QVERIFY(qIsInf(reading.spread()));
    }

    // A source that stops delivering, a stop or a new start: the reading begins again.
    void clearStartsAgain()
    {
        CalibrationReading reading;
        for (int i = 0; i < 3; ++i)
            reading.add(-6.04, false, 1.0);
        QCOMPARE(reading.verdict(), Verdict::Steady);
        reading.clear();
        QCOMPARE(reading.verdict(), Verdict::NoReading);
        reading.add(-6.04, false, 1.0);
        QCOMPARE(reading.verdict(), Verdict::Settling);
    }
};

VELMIRA_TEST_MAIN(TestCalibrationReading)
#include "tst_calibrationreading.moc"
