/*
 * Checks the integration step of MusicLevelProcessingModule in the Measurement state. Each test
 * writes a complete calibration file, loads it, starts a measurement and feeds synthetic seconds.
 * The emitted MusicLevelResults are then compared with energy means computed here from the same
 * seconds. The helpers build a varied second, add corrections band by band and average the newest
 * values. init gives every test a fresh module and recorder, so no history carries over from one
 * test to the next.
 */
#include "LevelTestSupport.h"

#include <algorithm>
#include <memory>

using namespace LevelTest;
using M = MusicLevelProcessingModule;

namespace {

// Second i of a varied programme: broadband and band levels move from second to second.
ProcessingResults programmeSecond(int p_index)
{
    // Periods of 7, 5 and 3 seconds make the three spectra change out of step, so windows of
    // different lengths give different means.
    QVector<double> spectrum, spectrumA, spectrumC;
    for (int b = 0; b < 10; ++b) {
        spectrum.append(50 + b + (p_index % 7));
        spectrumA.append(40 + 2 * b - (p_index % 5) * 1.5);
        spectrumC.append(45 + b + (p_index % 3) * 0.5);
    }
    // The second level passed here, 65 + index % 6, is the broadband lAeq, as the uncorrected
    // check at the end of windows relies on.
    ProcessingResults results =
        second(QDateTime(QDate(2024, 3, 16), QTime(22, 0)).addSecs(p_index), 70 + (p_index % 4),
               65 + (p_index % 6), 68 + (p_index % 2), spectrum, spectrumA, spectrumC);
    // Position marks the end of the second: index 0 gives 1000 ms.
    results.positionMs = 1000LL * (p_index + 1);
    return results;
}

// Expects p_corrections to be at least as long as p_levels; it is only called with ten corrections
// for ten bands.
QVector<double> plus(const QVector<double>& p_levels, const QVector<double>& p_corrections)
{
    QVector<double> sum(p_levels);
    for (int i = 0; i < sum.size(); ++i)
        sum[i] += p_corrections.at(i);
    return sum;
}

// The mean of the newest min(p_window, size) values.
double windowMean(const QVector<double>& p_values, int p_window)
{
    // The window is clamped to what exists: 30 values with a window of 60 average all 30, with a
    // window of 3 only the last 3.
    const int count = std::min(p_window, int(p_values.size()));
    return energyMean(p_values.mid(p_values.size() - count));
}

} // namespace

class TestMeasurementStep : public QObject
{
    Q_OBJECT

    std::unique_ptr<MusicLevelProcessingModule> m_module;
    // Both are recreated in init, so each test sees only its own module's signals.
    std::unique_ptr<SignalRecorder> m_recorder;

    // The calibration is dated a day back and loaded for Room1 before the measurement starts;
    // clearing the recorder afterwards drops the signals of loading and starting.
    void measureWith(const QVector<double>& p_dB, const QVector<double>& p_dBA, const QVector<double>& p_dBC)
    {
        writeFile(calibrationFolder() + "/musiccalibration_2024_02_01_18_30_00.txt",
                  completeCalibration("Club", "Room1", "DEV-1", {80}, p_dB, p_dBA, p_dBC),
                  QDateTime::currentDateTime().addDays(-1));
        QVERIFY(m_module->loadCalibration("Room1"));
        m_module->startMeasurement("Club", "Room1");
        QCOMPARE(m_module->state(), M::Measurement);
        m_recorder->clear();
    }

private slots:
    void initTestCase()
    {
        registerProcessingMetaTypes();
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    }

    void init()
    {
        // Only the file written by measureWith may be found when the calibration is loaded.
        clearCalibrationFolder();
        m_module.reset(new MusicLevelProcessingModule);
        m_recorder.reset(new SignalRecorder(m_module.get()));
    }

    // The windows after a number of seconds, against means computed here from every second fed:
    // the fast, minute and slow windows cover the newest fastWindow (at least one), 60 and 900
    // seconds, or every second until they are full; corrections apply band by band when the
    // calibration has as many bands as the second's A spectrum, else the broadband levels are used.
    void windows_data()
    {
        QTest::addColumn<int>("fastWindow");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("correctionBands");
        QTest::addColumn<int>("historyLength");

        // historyLength is min(seconds, capacity), where capacity is max(900, fastWindow): 901
        // seconds with a window of 3 keep 900, 1001 seconds with a window of 1000 keep 1000.
        QTest::newRow("first second") << 3 << 1 << 10 << 1;
        QTest::newRow("30 seconds, fast window 3") << 3 << 30 << 10 << 30;
        QTest::newRow("the 901st second") << 3 << 901 << 10 << 900;
        QTest::newRow("fast window 1") << 1 << 5 << 10 << 5;
        QTest::newRow("fast window 1000, 950 seconds") << 1000 << 950 << 10 << 950;
        QTest::newRow("fast window 1000, 1001 seconds") << 1000 << 1001 << 10 << 1000;
        QTest::newRow("fast window 0 counts as one second") << 0 << 4 << 10 << 4;
        QTest::newRow("negative fast window counts as one second") << -5 << 4 << 10 << 4;
        QTest::newRow("corrections of 9 bands: uncorrected") << 3 << 30 << 9 << 30;
    }

    void windows()
    {
        QFETCH(int, fastWindow);
        QFETCH(int, seconds);
        QFETCH(int, correctionBands);
        QFETCH(int, historyLength);

        QVector<double> dB, dBA, dBC;
        // Corrections that differ from band to band, so a band-by-band sum cannot match a single
        // constant offset.
        for (int b = 0; b < correctionBands; ++b) {
            dB.append(0.5 * b);
            dBA.append(1.0 - 0.25 * b);
            dBC.append(2.0);
        }
        measureWith(dB, dBA, dBC);
        m_module->setFastIntegrationTime(fastWindow);
        QCOMPARE(m_module->historyCapacity(), std::max(900, fastWindow));

        QVector<double> levels, levelsA, levelsC;
        QVector<QVector<double>> spectra;
        ProcessingResults last;
        for (int i = 0; i < seconds; ++i) {
            last = programmeSecond(i);
            // With as many correction bands as A bands, each second's expected level is the
            // energetic sum of its corrected bands; otherwise it is the broadband level,
            // uncorrected.
            if (correctionBands == 10) {
                levels.append(energySum(plus(last.spectrum, dB)));
                levelsA.append(energySum(plus(last.spectrumA, dBA)));
                levelsC.append(energySum(plus(last.spectrumC, dBC)));
            } else {
                levels.append(last.leq);
                levelsA.append(last.lAeq);
                levelsC.append(last.lCeq);
            }
            spectra.append(last.spectrum);
            m_module->onProcessingResultsReady(last);
        }

        QCOMPARE(m_recorder->levels.size(), seconds);
        QCOMPARE(m_module->historyLength(), historyLength);
        const MusicLevelResults& r = m_recorder->levels.last();
        const int fast = std::max(1, fastWindow);
        // The capacity is never below 900, so the slow window is always 900 seconds.
        const int slow = std::min(900, m_module->historyCapacity());
        QCOMPARE(r.timestamp, last.timestamp);
        QCOMPARE(r.positionMs, last.positionMs);
        QCOMPARE(r.origLAeq, last.lAeq);
        QCOMPARE(r.origLCeq, last.lCeq);
        QCOMPARE(r.bands, last.bands);
        QVERIFY(near(r.fastLAeq, windowMean(levelsA, fast)));
        QVERIFY(near(r.fastLCeq, windowMean(levelsC, fast)));
        QVERIFY(near(r.slowLAeq, windowMean(levelsA, slow)));
        QVERIFY(near(r.slowLCeq, windowMean(levelsC, slow)));
        QVERIFY(near(r.minuteLeq, windowMean(levels, 60)));
        QVERIFY(near(r.minuteLAeq, windowMean(levelsA, 60)));
        QVERIFY(near(r.minuteLCeq, windowMean(levelsC, 60)));
        QCOMPARE(r.minuteSpectrum.size(), 10);
        for (int b = 0; b < 10; ++b) {
            QVector<double> band;
            // The minute spectrum averages the uncorrected spectra of the newest 60 seconds, band
            // by band.
            for (int s = std::max(0, seconds - 60); s < seconds; ++s)
                band.append(spectra.at(s).at(b));
            QVERIFY(near(r.minuteSpectrum.at(b), energyMean(band)));
        }
        if (seconds == 1) {
            // The first second: every mean is that second's level, the minute spectrum its spectrum.
            QVERIFY(near(r.fastLAeq, levelsA.first()) && near(r.slowLAeq, levelsA.first()));
            QVERIFY(near(r.minuteLeq, levels.first()) && near(r.minuteLCeq, levelsC.first()));
            for (int b = 0; b < 10; ++b)
                QVERIFY(near(r.minuteSpectrum.at(b), last.spectrum.at(b)));
        }
        if (fast == 1)
            QVERIFY(near(r.fastLAeq, levelsA.last()));
        if (correctionBands != 10)
            QVERIFY(near(r.fastLAeq, windowMean(QVector<double>{65 + 27 % 6, 65 + 28 % 6, 65 + 29 % 6}, 3)));
    }

    // Zero corrections: the integrated dBA is the energetic sum of the ten A-weighted bands, not the
    // broadband level of the second.
    void zeroCorrectionsIntegrateTheBands()
    {
        const QVector<double> zeros(10, 0.0);
        measureWith(zeros, zeros, zeros);
        // A fast window of one second makes fastLAeq this second's band sum alone.
        m_module->setFastIntegrationTime(1);
        const ProcessingResults s = programmeSecond(3);
        m_module->onProcessingResultsReady(s);
        const MusicLevelResults& r = m_recorder->levels.last();
        QVERIFY(near(r.fastLAeq, energySum(s.spectrumA)));
        QVERIFY(near(r.fastLCeq, energySum(s.spectrumC)));
        QVERIFY(near(r.minuteLeq, energySum(s.spectrum)));
        QCOMPARE(r.origLAeq, s.lAeq);
        // Proves the band sum is used: with these spectra it lies more than 1 dB from the
        // broadband level.
        QVERIFY(std::abs(r.fastLAeq - r.origLAeq) > 1.0);
    }

    // Every measurement starts with empty windows; a lower fast window cuts the histories at the
    // next second.
    void stopEmptiesTheWindowsAndCapacityFollowsTheFastWindow()
    {
        const QVector<double> zeros(10, 0.0);
        measureWith(zeros, zeros, zeros);
        // A fast window of 1000 raises the capacity to 1000, so all 950 seconds are kept.
        m_module->setFastIntegrationTime(1000);
        for (int i = 0; i < 950; ++i)
            m_module->onProcessingResultsReady(programmeSecond(i));
        QCOMPARE(m_module->historyLength(), 950);
        m_module->setFastIntegrationTime(3);
        // The capacity follows the new window at once, but the history is only cut when the next
        // second arrives.
        QCOMPARE(m_module->historyCapacity(), 900);
        QCOMPARE(m_module->historyLength(), 950);
        m_module->onProcessingResultsReady(programmeSecond(950));
        QCOMPARE(m_module->historyLength(), 900);

        m_module->stop();
        // Stopping empties the histories, so the next measurement's slow mean covers only its own
        // seconds.
        QCOMPARE(m_module->historyLength(), 0);
        m_module->startMeasurement("Club", "Room1");
        m_recorder->clear();
        const ProcessingResults s = programmeSecond(7);
        m_module->onProcessingResultsReady(s);
        QVERIFY(near(m_recorder->levels.last().slowLAeq, energySum(s.spectrumA)));
    }

    // Outside Measurement no level results are produced and the histories stay empty.
    void onlyMeasurementIntegrates()
    {
        const QVector<double> zeros(10, 0.0);
        measureWith(zeros, zeros, zeros);
        // Stopping leaves Measurement; the second fed afterwards yields no result and is not
        // stored.
        m_module->stop();
        m_module->onProcessingResultsReady(programmeSecond(0));
        QVERIFY(m_recorder->levels.isEmpty());
        QCOMPARE(m_module->historyLength(), 0);
    }
};

VELMIRA_TEST_MAIN(TestMeasurementStep)
#include "tst_measurementstep.moc"
