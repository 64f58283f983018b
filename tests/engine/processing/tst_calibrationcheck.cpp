// Which calibrations may be stored: every vector complete, sound in both steps, no band
// correction beyond 40 dB, and the A- and C-weighted corrections of every band no further apart
// than the weightings explain. The level module's use of it, on levels the real filter bank measured,
// is in tst_calibrationcomputation.
#include "TestEnvironment.h"
#include "processing/CalibrationCheck.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

using Levels = QVector<double>;

// Band levels of one step, the same in the three weightings unless the A levels are given.
struct Step
{
    Levels z;
    Levels a;
};

Step step(const Levels& p_levels, const Levels& p_aLevels = Levels())
{
    return {p_levels, p_aLevels.isEmpty() ? p_levels : p_aLevels};
}

MusicCorrectionResults results(const Step& p_room, const Step& p_console)
{
    MusicCorrectionResults r;
    r.dBMaxRoom = r.dBCMaxRoom = p_room.z;
    r.dBAMaxRoom = p_room.a;
    r.dBMaxConsole = r.dBCMaxConsole = p_console.z;
    r.dBAMaxConsole = p_console.a;
    const auto difference = [](const Levels& p_room, const Levels& p_console) {
        Levels d;
        for (int b = 0; b < std::min(p_room.size(), p_console.size()); ++b)
            d.append(p_room.at(b) - p_console.at(b));
        return d;
    };
    r.dBCorrection = r.dBCCorrection = difference(p_room.z, p_console.z);
    r.dBACorrection = difference(p_room.a, p_console.a);
    return r;
}

Levels shifted(Levels p_levels, double p_by, int p_band = -1)
{
    for (int b = 0; b < p_levels.size(); ++b) {
        if (p_band < 0 || b == p_band)
            p_levels[b] += p_by;
    }
    return p_levels;
}

// Music at the console, 31.5 Hz to 16 kHz.
const Levels music{84, 88, 90, 89, 87, 86, 84, 80, 74, 65};
// What the filter bank gave for the first second of digital silence at 48000 Hz and an offset of
// 103 dB, and for the seconds after it (the 31.5 Hz band still falling).
const Levels firstSilentSecond{-140.149, -137.149, -134.148, -131.147, -128.143,
                               -125.127, -122.062, -118.798, -114.651, -102.475};
const Levels laterSilentSecond{-341.367, -496.505, -512.934, -478.325, -390.954,
                               -390.651, -388.385, -705.363, -381.011, -347.808};
// A second of a room of 20 dB SPL as the filter bank measured it (sox's pink noise at -83.6 dBFS,
// offset 103 dB): 15 dB(A), its A-weighted bands far lower in the bass.
const Levels quietRoom{8.0853, 9.1554, 7.2607, 7.8102, 8.1232, 8.0276, 7.9739, 8.1690, 8.3344, 8.5671};
const Levels quietRoomA{-29.1757, -15.4351, -8.0124, -0.3794, 5.0283,
                        7.9884,   9.1239,   9.0342,  6.6798,  -2.0340};

} // namespace

class TestCalibrationCheck : public QObject
{
    Q_OBJECT

private slots:
    void verdicts_data()
    {
        QTest::addColumn<MusicCorrectionResults>("results");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("band");

        const double inf = std::numeric_limits<double>::infinity();
        using C = CalibrationCheck;
        QTest::newRow("the same music in both places")
            << results(step(shifted(music, -3)), step(music)) << int(C::None) << -1;
        QTest::newRow("a quiet room in both steps")
            << results(step(quietRoom, quietRoomA), step(shifted(quietRoom, 2), shifted(quietRoomA, 2)))
            << int(C::None) << -1;
        QTest::newRow("+40 dB in one band")
            << results(step(shifted(music, 40, 9)), step(music)) << int(C::None) << -1;
        QTest::newRow("-40 dB in one band")
            << results(step(shifted(music, -40, 0)), step(music)) << int(C::None) << -1;
        QTest::newRow("+40.01 dB at 16 kHz")
            << results(step(shifted(music, 40.01, 9)), step(music)) << int(C::BandWithoutSignal) << 9;
        QTest::newRow("-40.01 dB at 31.5 Hz")
            << results(step(shifted(music, -40.01, 0)), step(music)) << int(C::BandWithoutSignal) << 0;
        QTest::newRow("only the A-weighted 63 Hz band beyond")
            << results(step(music, shifted(music, -45, 1)), step(music)) << int(C::BandWithoutSignal) << 1;
        QTest::newRow("the first band beyond is named")
            << results(step(shifted(shifted(music, 50, 7), -60, 4)), step(music)) << int(C::BandWithoutSignal)
            << 4;
        QTest::newRow("a band without any level in both steps (no number)")
            << results(step(shifted(music, -inf, 3)), step(shifted(music, -inf, 3)))
            << int(C::BandWithoutSignal) << 3;
        QTest::newRow("a band without any level in the console")
            << results(step(music), step(shifted(music, -inf, 5))) << int(C::BandWithoutSignal) << 5;
        // The filters' start-up transient kept as a room second: +20.5 dB(A) against -16.3 dB(C).
        QTest::newRow("A and C of the 125 Hz band pointing opposite ways")
            << results(step(shifted(music, -16.3, 2), shifted(music, 20.5, 2)), step(music))
            << int(C::WeightingsDisagree) << 2;
        QTest::newRow("A and C of the 125 Hz band 24 dB apart")
            << results(step(shifted(music, -12, 2), shifted(music, 12, 2)), step(music)) << int(C::None)
            << -1;
        QTest::newRow("A and C of the 16 kHz band 7 dB apart")
            << results(step(shifted(music, -3.5, 9), shifted(music, 3.5, 9)), step(music))
            << int(C::WeightingsDisagree) << 9;
        QTest::newRow("A and C of the 16 kHz band 5.8 dB apart")
            << results(step(shifted(music, -2.9, 9), shifted(music, 2.9, 9)), step(music)) << int(C::None)
            << -1;
        QTest::newRow("room in digital silence, first second")
            << results(step(firstSilentSecond), step(music)) << int(C::NoRoomSound) << -1;
        QTest::newRow("room in digital silence, later seconds")
            << results(step(laterSilentSecond), step(music)) << int(C::NoRoomSound) << -1;
        QTest::newRow("console in digital silence")
            << results(step(music), step(firstSilentSecond)) << int(C::NoConsoleSound) << -1;
        QTest::newRow("both steps in digital silence")
            << results(step(firstSilentSecond), step(laterSilentSecond)) << int(C::NoRoomSound) << -1;
        QTest::newRow("room silent only A-weighted")
            << results(step(music, shifted(music, -120)), step(music)) << int(C::NoRoomSound) << -1;
        QTest::newRow("room of minus infinity")
            << results(step(shifted(music, -inf)), step(music)) << int(C::NoRoomSound) << -1;
        QTest::newRow("room vectors of nine bands")
            << results(step(music.mid(0, 9)), step(music)) << int(C::IncompleteData) << -1;
        QTest::newRow("no console values")
            << results(step(music), step(Levels())) << int(C::IncompleteData) << -1;
        QTest::newRow("silent and incomplete")
            << results(step(firstSilentSecond.mid(1)), step(music)) << int(C::IncompleteData) << -1;
    }

    void verdicts()
    {
        QFETCH(MusicCorrectionResults, results);
        QFETCH(int, fault);
        QFETCH(int, band);
        const CalibrationCheck check = CalibrationCheck::of(results);
        QCOMPARE(int(check.fault), fault);
        QCOMPARE(check.passed(), fault == CalibrationCheck::None);
        QCOMPARE(check.band, band);
        if (fault == CalibrationCheck::WeightingsDisagree) {
            QCOMPARE(check.correction, results.dBACorrection.at(band) - results.dBCCorrection.at(band));
        } else if (band >= 0) {
            const double correction = results.dBACorrection.at(band) != results.dBCorrection.at(band)
                                          ? results.dBACorrection.at(band)
                                          : results.dBCorrection.at(band);
            QVERIFY(check.correction == correction ||
                    (std::isnan(check.correction) && std::isnan(correction)));
        }
    }

    // The range of A minus C over the band widened by an octave each side, plus 6 dB.
    void weightingDifferenceBound_data()
    {
        QTest::addColumn<int>("band");
        QTest::addColumn<double>("bound");
        QTest::newRow("31.5 Hz") << 0 << 39.9;
        QTest::newRow("125 Hz") << 2 << 31.2;
        QTest::newRow("1 kHz") << 5 << 13.4;
        QTest::newRow("16 kHz") << 9 << 6.1;
    }

    void weightingDifferenceBound()
    {
        QFETCH(int, band);
        QFETCH(double, bound);
        QVERIFY2(qAbs(CalibrationCheck::weightingDifferenceBoundDb(band) - bound) < 0.1,
                 qPrintable(QString::number(CalibrationCheck::weightingDifferenceBoundDb(band))));
    }

    void descriptionNamesTheBand()
    {
        const CalibrationCheck check =
            CalibrationCheck::of(results(step(shifted(music, -198.3, 0)), step(music)));
        QCOMPARE(check.bandFrequency(), 31.5);
        QCOMPARE(check.description(),
                 QStringLiteral(
                     "a correction of -198.3 dB in the 31.5 Hz band: one of the steps had no signal there"));
        QCOMPARE(CalibrationCheck::of(results(step(music), step(shifted(music, -1, 9)))).bandFrequency(),
                 0.0);
    }
};

VELMIRA_TEST_MAIN(TestCalibrationCheck)
#include "tst_calibrationcheck.moc"
