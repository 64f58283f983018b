/*
 * Pins the numeric behaviour of the signal-processing toolbox: two dB constants, the centre, edge
 * and nominal frequencies of fractional-octave bands, sums and means of squares, energetic (power)
 * sums and means of dB levels, per-band means over several spectra, and piecewise-linear
 * interpolation of a curve. Range arguments follow one convention in every test: from and to are
 * inclusive indices, -1 for both covers the whole vector, and a to below from selects nothing.
 * Each *_data slot feeds rows to the slot of the same name.
 */
#include "TestEnvironment.h"
#include "dsp/SignalProcessingToolbox.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace SignalProcessingToolbox;
using Points = QVector<QPair<double, double>>;

class TestToolbox : public QObject
{
    Q_OBJECT

private slots:
    // Exact comparisons: any change in how either constant is computed, even in the last digit,
    // fails here.
    void constants()
    {
        QCOMPARE(referencePressureDb, -93.97940008672037);
        QCOMPARE(halfPowerDb, -3.010299956639812);
    }

    void octaveCentresAndEdges()
    {
        // Octave bands are numbered relative to 1 kHz: index i has centre 1000 × 10^(0.3·i), so
        // index -5 gives 1000 × 10^-1.5 = 31.623 Hz, and indices -5..4 give ten bands.
        const QVector<FrequencyBand> bands = octaveBands(1, -5, 4);
        QCOMPARE(bands.size(), 10);
        const double centres[] = {31.623, 63.096, 125.89, 251.19, 501.19,
                                  1000,   1995.3, 3981.1, 7943.3, 15849};
        const double nominals[] = {31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
        for (int i = 0; i < 10; ++i) {
            // The tolerance is relative, 5e-5, because the table holds the centres to five
            // significant digits only.
            QVERIFY2(std::abs(bands[i].centre - centres[i]) / centres[i] < 5e-5,
                     qPrintable(QString::number(i)));
            QCOMPARE(bands[i].nominal, nominals[i]);
            // Octave edges sit 10^(±0.15) from the centre, half the 0.3-decade step each way, so
            // the upper edge of one band is the lower edge of the next: 31.623 × 10^0.15 = 63.096
            // × 10^-0.15 = 44.668.
            QCOMPARE(bands[i].low, std::pow(10.0, -0.15) * bands[i].centre);
            QCOMPARE(bands[i].high, std::pow(10.0, 0.15) * bands[i].centre);
        }
        QCOMPARE(bands[5].centre, 1000.0);
        QVERIFY(std::abs(bands[0].low - 22.387) < 1e-3);
        QVERIFY(std::abs(bands[0].high - 44.668) < 1e-3);
        QVERIFY(std::abs(bands[9].low - 11220) < 1);
        QVERIFY(std::abs(bands[9].high - 22387) < 1);
    }

    void thirdOctaveAndOtherFractions()
    {
        // Third octaves step by 10^0.1: index -16 is 1000 × 10^-1.6 ≈ 25.1 Hz (nominal 25), and
        // index 0, at position 16, is exactly 1000 Hz.
        const QVector<FrequencyBand> thirds = octaveBands(3, -16, 13);
        QCOMPARE(thirds.size(), 30);
        QCOMPARE(thirds.first().nominal, 25.0);
        QCOMPARE(thirds[16].nominal, 1000.0);
        QCOMPARE(thirds[16].centre, 1000.0);
        QCOMPARE(thirds.last().nominal, 20000.0);
        // The third-octave upper edge is 10^0.05 ≈ 1.12202 times the centre.
        QVERIFY(std::abs(thirds[16].high / thirds[16].centre - 1.12202) < 1e-5);

        // A third-octave index outside the table has no nominal frequency.
        QCOMPARE(octaveBands(3, 14, 14).first().nominal, -1.0);
        // Octave index 5 is 1000 × 10^1.5 ≈ 31.6 kHz, beyond the nominal table, so it also gets
        // -1.
        QCOMPARE(octaveBands(1, 5, 5).first().nominal, -1.0);

        // Half-octave bands have no nominal table at all; their edges sit at 10^(±0.075), the
        // octave half-width divided by the fraction.
        const QVector<FrequencyBand> half = octaveBands(2, 0, 0);
        QCOMPARE(half.size(), 1);
        QCOMPARE(half[0].centre, 1000.0);
        QCOMPARE(half[0].nominal, -1.0);
        QVERIFY(std::abs(half[0].low - 1000 * std::pow(10.0, -0.075)) < 1e-9);
        QVERIFY(std::abs(half[0].high - 1000 * std::pow(10.0, 0.075)) < 1e-9);

        // from above to yields no bands rather than a reversed range.
        QVERIFY(octaveBands(1, 5, 4).isEmpty());
    }

    void squares_data()
    {
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<double>("sum");
        QTest::addColumn<double>("mean");
        // 1² + (-1)² = 2 over two values, mean 1.
        QTest::newRow("plus-minus one") << QVector<double>{1, -1} << -1 << -1 << 2.0 << 1.0;
        // to is inclusive: indices 0 and 1 give 4 + 0 = 4, and the 100 at index 2 is left out.
        QTest::newRow("range 0..1") << QVector<double>{2, 0, 100} << 0 << 1 << 4.0 << 2.0;
        // to = -1 reaches the last value: 3² + 4² = 25 over two values gives 12.5.
        QTest::newRow("range 1..last") << QVector<double>{2, 3, 4} << 1 << -1 << 25.0 << 12.5;
        // An empty range sums to 0 and has no mean, so NaN.
        QTest::newRow("to below from") << QVector<double>{2, 3, 4} << 2 << 1 << 0.0 << qQNaN();
    }

    void squares()
    {
        QFETCH(QVector<double>, values);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(double, sum);
        QFETCH(double, mean);
        QCOMPARE(sumOfSquares(values, from, to), sum);
        QCOMPARE(meanSquare(values, from, to), mean);
    }

    void degenerateInputs()
    {
        // With no values the energetic sum is the dB of zero power, minus infinity, and both means
        // are NaN; an empty list of spectra gives an empty spectrum.
        QCOMPARE(sumOfSquares({}), 0.0);
        QVERIFY(std::isnan(meanSquare({})));
        const double sum = energeticSum({});
        QVERIFY(std::isinf(sum) && sum < 0);
        QVERIFY(std::isnan(energeticMean({})));
        QVERIFY(energeticMeanSpectrum({}).isEmpty());
    }

    void energetic_data()
    {
        QTest::addColumn<QVector<double>>("levels");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<double>("sum");
        QTest::addColumn<double>("mean");
        // Two 90 dB levels: 10·log10(2 × 10^9) = 93.0103 dB, and the mean takes 10·log10(2) off
        // that, back to 90.
        QTest::newRow("equal") << QVector<double>{90, 90} << -1 << -1 << 93.0103 << 90.0;
        // 10·log10(10^9 + 10^8) = 90.4139 dB; the mean is 3.0103 dB lower at 87.4036, above the
        // arithmetic mean of 85.
        QTest::newRow("unequal") << QVector<double>{90, 80} << -1 << -1 << 90.4139 << 87.4036;
        // Indices 1..2 pick the two 90 dB levels and leave out the 10 dB ones at both ends.
        QTest::newRow("range") << QVector<double>{10, 90, 90, 10} << 1 << 2 << 93.0103 << 90.0;
        QTest::newRow("single") << QVector<double>{-20.5} << -1 << -1 << -20.5 << -20.5;
    }

    void energetic()
    {
        QFETCH(QVector<double>, levels);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(double, sum);
        QFETCH(double, mean);
        // The tolerance is 1e-4 dB because the expected values are rounded to four decimals.
        QVERIFY2(std::abs(energeticSum(levels, from, to) - sum) < 1e-4,
                 qPrintable(QString::number(energeticSum(levels, from, to))));
        QVERIFY2(std::abs(energeticMean(levels, from, to) - mean) < 1e-4,
                 qPrintable(QString::number(energeticMean(levels, from, to))));
    }

    void meanSpectrum()
    {
        const QVector<double> a{90, 80, 70};
        // Identical spectra average to themselves band by band.
        QCOMPARE(energeticMeanSpectrum({a, a}), a);

        const QVector<QVector<double>> spectra{{0, 0}, {90, 80}, {80, 90}, {100, 100}};
        // Spectra 1 and 2 mirror each other, so each band is the energetic mean of 90 and 80, and
        // the spectra at 0 and 3 are left out.
        const QVector<double> middle = energeticMeanSpectrum(spectra, 1, 2);
        QCOMPARE(middle.size(), 2);
        QVERIFY(std::abs(middle[0] - 87.4036) < 1e-4);
        QVERIFY(std::abs(middle[1] - 87.4036) < 1e-4);
        // to = -1 reaches the last spectrum.
        QVERIFY(std::abs(energeticMeanSpectrum(spectra, 3, -1)[0] - 100.0) < 1e-12);
    }

    // Spectra of other lengths than the first: the result keeps the first one's length, and each
    // band is the mean over the spectra that hold it, nothing read past a spectrum's end.
    void meanSpectrumOfUnequalLengths_data()
    {
        QTest::addColumn<QVector<QVector<double>>>("spectra");
        QTest::addColumn<QVector<double>>("expected");
        QTest::newRow("later spectra shorter")
            << QVector<QVector<double>>{{90, 80, 70}, {90}, {90, 80}} << QVector<double>{90, 80, 70};
        QTest::newRow("an empty spectrum among full ones")
            << QVector<QVector<double>>{{90, 80}, {}, {90, 80}} << QVector<double>{90, 80};
        QTest::newRow("later spectrum longer")
            << QVector<QVector<double>>{{90}, {90, 50}} << QVector<double>{90};
        QTest::newRow("first spectrum empty") << QVector<QVector<double>>{{}, {90, 80}} << QVector<double>{};
    }

    void meanSpectrumOfUnequalLengths()
    {
        QFETCH(QVector<QVector<double>>, spectra);
        QFETCH(QVector<double>, expected);
        const QVector<double> mean = energeticMeanSpectrum(spectra);
        QCOMPARE(mean.size(), expected.size());
        for (int b = 0; b < expected.size(); ++b)
            QVERIFY2(std::abs(mean[b] - expected[b]) < 1e-9, qPrintable(QString::number(mean[b])));
    }

    void interpolation_data()
    {
        QTest::addColumn<Points>("points");
        QTest::addColumn<QVector<double>>("xs");
        QTest::addColumn<QVector<double>>("ys");
        // Interpolation is linear in x, not in log frequency: x = 510 lies halfway from 20 to 1000
        // and gets 0.5, x = 10500 halfway from 1000 to 20000 gets -1; x outside the points takes
        // the value of the nearest end point.
        const Points three{{20, 1}, {1000, 0}, {20000, -2}};
        QTest::newRow("three points")
            << three << QVector<double>{10, 510, 10500, 25000} << QVector<double>{1, 0.5, -1, -2};
        QTest::newRow("on the points")
            << three << QVector<double>{20, 1000, 20000} << QVector<double>{1, 0, -2};
        // 1950 lies 950/19000 = 0.05 of the way into the second segment: 0 - 0.05 × 2 = -0.1.
        QTest::newRow("several per segment") << three << QVector<double>{265, 510, 755, 1000, 1950}
                                             << QVector<double>{0.75, 0.5, 0.25, 0, -0.1};
        // A single point gives a constant curve on both sides.
        QTest::newRow("single point")
            << Points{{100, 3}} << QVector<double>{1, 100, 1e5} << QVector<double>{3, 3, 3};
        QTest::newRow("no x") << three << QVector<double>{} << QVector<double>{};
    }

    void interpolation()
    {
        QFETCH(Points, points);
        QFETCH(QVector<double>, xs);
        QFETCH(QVector<double>, ys);
        const QVector<double> result = interpolate(points, xs);
        QCOMPARE(result.size(), ys.size());
        for (int i = 0; i < ys.size(); ++i)
            QVERIFY2(std::abs(result[i] - ys[i]) < 1e-12,
                     qPrintable(QString("x=%1: %2").arg(xs[i]).arg(result[i])));
    }
};

VELMIRA_TEST_MAIN(TestToolbox)
#include "tst_toolbox.moc"
