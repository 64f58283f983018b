#include "TestEnvironment.h"
#include "TestSignals.h"
#include "dsp/ButterworthBandPass.h"
#include "dsp/SignalProcessingToolbox.h"

#include <QtTest>
#include <cmath>
#include <complex>

using namespace SignalProcessingToolbox;
using TestSignals::noise;

namespace {

constexpr double pi = 3.141592653589793;

// Designs the band-pass between the edges of the band, as the filter bank does.
void designForBand(butterworthBandPass& p_filter, int p_order, double p_rate, const FrequencyBand& p_band)
{
    QVERIFY(p_filter.design(p_order, p_rate, (p_band.low + p_band.high) / 2.0, p_band.high - p_band.low));
}

FrequencyBand octaveBand(int p_index)
{
    return octaveBands(1, p_index, p_index).first();
}

double radians(double p_frequency, double p_rate)
{
    return 2.0 * pi * p_frequency / p_rate;
}

// Gain in dB of the designed cascade at w (radians per sample), evaluated from the stored stage
// coefficients alone: the sum over the stages of 20*log10 |B(z)| - 20*log10 |A(z)| at z = e^jw.
double cascadeGainDb(const butterworthBandPass& p_filter, double p_w)
{
    const std::complex<double> z1 = std::exp(std::complex<double>(0.0, -p_w));
    const std::complex<double> z2 = z1 * z1;
    double gainDb = 0.0;
    for (int i = 0; i < p_filter.stageCount(); ++i) {
        const BiquadStage& s = p_filter.stage(i);
        gainDb += 20.0 * std::log10(std::abs(s.b0 + s.b1 * z1 + s.b2 * z2));
        gainDb -= 20.0 * std::log10(std::abs(s.a0 + s.a1 * z1 + s.a2 * z2));
    }
    return gainDb;
}

// The magnitude of the digital Butterworth band-pass of order N between the edges w1 and w2
// (radians per sample), in dB: with W = tan(w/2) and the warped edges W1, W2,
// |H|^2 = 1 / (1 + ((W^2 - W1*W2) / (W*(W2 - W1)))^(2N)).
double analyticGainDb(double p_w, double p_w1, double p_w2, int p_order)
{
    const double w = std::tan(p_w / 2.0);
    const double w1 = std::tan(p_w1 / 2.0);
    const double w2 = std::tan(p_w2 / 2.0);
    const double x = (w * w - w1 * w2) / (w * (w2 - w1));
    return -10.0 * std::log10(1.0 + std::pow(x * x, p_order));
}

// Every root of 1 + a1/z + a2/z^2 lies inside the unit circle: |a2| < 1 and |a1| < 1 + a2 (the
// stability triangle). Poles within 1e-8 of z = -1, as in a band clamped at half the sample rate,
// put |a1| within 1e-17 of 1 + a2, where 1 + a2 itself rounds. 1 - |a1| is exact for |a1| in
// [0.5, 2], and a rounded sum of two doubles keeps the sign of the exact one, so the sign of
// (1 - |a1|) + a2 is the true one.
bool stagePolesInside(const BiquadStage& p_stage)
{
    const double a1 = p_stage.a1 / p_stage.a0;
    const double a2 = p_stage.a2 / p_stage.a0;
    return std::abs(a2) < 1.0 && (1.0 - std::abs(a1)) + a2 > 0.0;
}

} // namespace

class TestButterworth : public QObject
{
    Q_OBJECT

private slots:
    void prototype()
    {
        butterworthBandPass filter;
        designForBand(filter, 16, 48000, octaveBand(0));
        QCOMPARE(filter.stageCount(), 16);
        const poleZeroLayout& prototype = filter.prototypeLayout();
        QCOMPARE(prototype.poleCount(), 16);
        QCOMPARE(prototype.pairCount(), 8);
        QCOMPARE(prototype.normalFrequency(), 0.0);
        QCOMPARE(prototype.normalGain(), 1.0);
        for (int k = 0; k < 8; ++k) {
            const PoleZeroPair& pair = prototype.pair(k);
            QVERIFY(std::abs(std::arg(pair.pole1) - (pi / 2 + (2 * k + 1) * pi / 32)) < 1e-12);
            QVERIFY(std::abs(std::abs(pair.pole1) - 1.0) < 1e-12);
            QVERIFY(pair.pole1.real() < 0.0);
            QCOMPARE(pair.pole2, std::conj(pair.pole1));
            QVERIFY(std::isinf(pair.zero1.real()));
        }
        QCOMPARE(filter.digitalLayout().poleCount(), 32);
    }

    // The 1 kHz octave band (707.95 to 1412.54 Hz) at 48000 Hz.
    void octaveBandAt1kHz()
    {
        const double rate = 48000;
        const FrequencyBand band = octaveBand(0);
        butterworthBandPass filter;
        designForBand(filter, 16, rate, band);

        const double normal = filter.digitalLayout().normalFrequency();
        QVERIFY2(std::abs(normal * rate / (2 * pi) - 1000.36) < 0.005,
                 qPrintable(QString::number(normal * rate / (2 * pi), 'f', 4)));
        QCOMPARE(filter.digitalLayout().normalGain(), 1.0);
        QVERIFY(std::abs(cascadeGainDb(filter, normal)) < 1e-9);
        QVERIFY(std::abs(cascadeGainDb(filter, radians(band.low, rate)) - halfPowerDb) < 1e-6);
        QVERIFY(std::abs(cascadeGainDb(filter, radians(band.high, rate)) - halfPowerDb) < 1e-6);

        // Numerators alternate (1, 2, 1) and (1, -2, 1); only the first stage carries the gain.
        for (int i = 0; i < filter.stageCount(); ++i) {
            const BiquadStage& s = filter.stage(i);
            QCOMPARE(s.a0, 1.0);
            const double sign = i % 2 == 0 ? 1.0 : -1.0;
            if (i == 0) {
                QCOMPARE(s.b1, 2.0 * s.b0);
                QCOMPARE(s.b2, s.b0);
                QVERIFY(s.b0 > 0.0 && s.b0 < 1e-3);
            } else {
                QCOMPARE(s.b0, 1.0);
                QCOMPARE(s.b1, 2.0 * sign);
                QCOMPARE(s.b2, 1.0);
            }
        }
    }

    // The 16 kHz band reaches above half of 44100 Hz: its upper edge is pulled to just below
    // half the sample rate, which makes it a high-pass.
    void bandAboveNyquistBecomesHighPass()
    {
        const double rate = 44100;
        const FrequencyBand band = octaveBand(4);
        QVERIFY(band.high > rate / 2);
        butterworthBandPass filter;
        designForBand(filter, 16, rate, band);
        QCOMPARE(filter.stageCount(), 16);

        QVERIFY(std::abs(cascadeGainDb(filter, radians(band.low, rate)) - halfPowerDb) < 1e-6);
        QVERIFY(cascadeGainDb(filter, radians(5000, rate)) < -100.0);
        for (double f = 14000; f < 22049; f += 50)
            QVERIFY2(std::abs(cascadeGainDb(filter, radians(f, rate))) < 0.01,
                     qPrintable(QString::number(f)));

        const poleZeroLayout& layout = filter.digitalLayout();
        for (int i = 0; i < layout.pairCount(); ++i) {
            QVERIFY(std::abs(layout.pair(i).pole1) < 1.0);
            QVERIFY(std::abs(layout.pair(i).pole2) < 1.0);
        }
    }

    // The independent check of the design: for every octave band at each rate, the magnitude of
    // the cascade evaluated from its stored coefficients matches the analytic magnitude of the
    // digital Butterworth band-pass with the same edges, within 0.01 dB wherever either is above
    // -60 dB, and every stage is stable.
    void matchesAnalyticButterworth_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("order");
        for (int rate : {44100, 48000, 96000}) {
            for (int index = -5; index <= 4; ++index)
                QTest::addRow("%d Hz band %d", rate, index) << double(rate) << index << 16;
        }
        // Odd orders take the prototype's single real pole through the transform.
        QTest::newRow("order 5") << 48000.0 << 0 << 5;
        QTest::newRow("order 1") << 48000.0 << -2 << 1;
    }

    void matchesAnalyticButterworth()
    {
        QFETCH(double, rate);
        QFETCH(int, index);
        QFETCH(int, order);
        const FrequencyBand band = octaveBand(index);
        butterworthBandPass filter;
        designForBand(filter, order, rate, band);
        QCOMPARE(filter.stageCount(), order);
        for (int i = 0; i < filter.stageCount(); ++i)
            QVERIFY2(stagePolesInside(filter.stage(i)), qPrintable(QString("stage %1").arg(i)));

        // An edge beyond half the sample rate has no place on the unit circle, so the design
        // moves it to pi - 1e-8 rad (and a lower edge below 1e-8 rad up to 1e-8). The analytic
        // curve is drawn with the edges the filter can have: the same clamps, warped the same way.
        const double w1 = std::max(radians(band.low, rate), 1e-8);
        const double w2 = std::min(radians(band.high, rate), pi - 1e-8);

        // A logarithmic grid from two octaves below the band to two octaves above it (or just
        // below half the sample rate).
        const double from = band.low / 4;
        const double to = std::min(band.high * 4, rate / 2 * (1 - 1e-6));
        const int points = 2000;
        int compared = 0;
        for (int p = 0; p <= points; ++p) {
            const double f = from * std::pow(to / from, double(p) / points);
            const double w = radians(f, rate);
            const double designed = cascadeGainDb(filter, w);
            const double analytic = analyticGainDb(w, w1, w2, order);
            if (designed < -60.0 && analytic < -60.0)
                continue;
            ++compared;
            QVERIFY2(
                std::abs(designed - analytic) < 0.01,
                qPrintable(
                    QString("%1 Hz: designed %2 dB, analytic %3 dB").arg(f).arg(designed).arg(analytic)));
        }
        QVERIFY(compared > 100);
    }

    // With silent input the alternating guard leaves tiny values in the state, and so in the
    // output, instead of letting the recursion fall to zero through subnormal numbers.
    void guardOnSilentInput()
    {
        butterworthBandPass filter;
        designForBand(filter, 16, 48000, octaveBand(0));
        QVector<double> samples(48000, 0.0);
        filter.process(samples.size(), samples.data());
        double largest = 0.0;
        for (double sample : samples) {
            QVERIFY(std::isfinite(sample));
            largest = std::max(largest, std::abs(sample));
        }
        QVERIFY(largest > 0.0);
        QVERIFY(largest < 1e-8);
        QVERIFY(samples.last() != 0.0);
    }

    // Two calls give the very same bits as one call with the whole signal; the odd split point
    // also shows that the guard's sign runs on across calls.
    void blockSplitting()
    {
        const QVector<double> input = noise(9601, 987654321);
        butterworthBandPass whole;
        designForBand(whole, 16, 48000, octaveBand(-3));
        QVector<double> expected = input;
        whole.process(expected.size(), expected.data());

        butterworthBandPass split;
        designForBand(split, 16, 48000, octaveBand(-3));
        QVector<double> output = input;
        split.process(4801, output.data());
        split.process(0, output.data() + 4801);
        split.process(output.size() - 4801, output.data() + 4801);
        QCOMPARE(output, expected);
    }

    // A second design replaces layout, stages and gain entirely, whatever the first one was.
    void redesign_data()
    {
        QTest::addColumn<int>("firstOrder");
        QTest::addColumn<int>("firstIndex");
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("index");
        QTest::newRow("same order, other band") << 16 << 4 << 16 << -5;
        QTest::newRow("lower order") << 16 << 0 << 4 << 2;
        QTest::newRow("higher order") << 3 << 0 << 16 << 1;
        QTest::newRow("odd after even") << 8 << -1 << 7 << 0;
    }

    void redesign()
    {
        QFETCH(int, firstOrder);
        QFETCH(int, firstIndex);
        QFETCH(int, order);
        QFETCH(int, index);
        butterworthBandPass fresh;
        designForBand(fresh, order, 44100, octaveBand(index));
        butterworthBandPass redesigned;
        designForBand(redesigned, firstOrder, 44100, octaveBand(firstIndex));
        designForBand(redesigned, order, 44100, octaveBand(index));

        QCOMPARE(redesigned.stageCount(), fresh.stageCount());
        QCOMPARE(redesigned.prototypeLayout().poleCount(), order);
        QCOMPARE(redesigned.digitalLayout().poleCount(), fresh.digitalLayout().poleCount());
        QCOMPARE(redesigned.digitalLayout().normalFrequency(), fresh.digitalLayout().normalFrequency());
        for (int i = 0; i < fresh.stageCount(); ++i) {
            const BiquadStage& a = redesigned.stage(i);
            const BiquadStage& b = fresh.stage(i);
            QVERIFY2(a.a0 == b.a0 && a.a1 == b.a1 && a.a2 == b.a2 && a.b0 == b.b0 && a.b1 == b.b1 &&
                         a.b2 == b.b2,
                     qPrintable(QString("stage %1").arg(i)));
        }
    }

    // Orders beyond the fixed arrays are refused and change nothing.
    void orderOutOfRange()
    {
        butterworthBandPass filter;
        QVERIFY(!filter.design(0, 48000, 1000, 700));
        QVERIFY(!filter.design(17, 48000, 1000, 700));
        QCOMPARE(filter.stageCount(), 0);
        QVector<double> samples{1, 2, 3};
        filter.process(samples.size(), samples.data());
        QCOMPARE(samples, (QVector<double>{1, 2, 3}));

        designForBand(filter, 16, 48000, octaveBand(0));
        QVERIFY(!filter.design(32, 48000, 1000, 700));
        QCOMPARE(filter.stageCount(), 16);
    }
};

VELMIRA_TEST_MAIN(TestButterworth)
#include "tst_butterworth.moc"
