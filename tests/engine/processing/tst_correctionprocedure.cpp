/*
 * Drives one MusicLevelProcessingModule through a room run, a console run, validation, a reload
 * and a measurement, feeding recorded ProcessingResults by hand in place of a filter bank. After
 * each step the calibration file on disk must equal a prefix of the fixture
 * procedure-expected.txt, growing until it is the whole fixture. A SignalRecorder attached to the
 * module captures its signals, so the chart values, the correction results and the order of events
 * can be checked too. Two older calibration files written first let the validation show which of
 * them it removes.
 */
#include "LevelTestSupport.h"

#include <memory>

using namespace LevelTest;
using M = MusicLevelProcessingModule;

// One whole correction procedure on recorded results, with the calibration file on disk compared
// after every step with the file written by hand from the format (procedure-expected.txt).
class TestCorrectionProcedure : public QObject
{
    Q_OBJECT

    QString path(const QString& p_name) const { return calibrationFolder() + "/" + p_name; }

private slots:
    void initTestCase()
    {
        registerProcessingMetaTypes();
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        // The new calibration file's name is built from this clock time, as the check on
        // calibrationFileName below shows.
        setClock(QDateTime(QDate(2024, 3, 16), QTime(21, 0)));
        // Emptied first so that the only calibrations found are the two written by wholeProcedure.
        clearCalibrationFolder();
    }

    void wholeProcedure()
    {
        const QByteArray expected = fixture("procedure-expected.txt");
        // Every prefix compared below is shorter than this line count, and the last comparisons
        // take the whole fixture.
        QCOMPARE(expected.count('\n'), 25);
        // Same establishment and device for both rooms, dated a month back: the validation later
        // removes only the file of the room being calibrated.
        const QVector<double> older(10, 3.0);
        const QDateTime monthAgo = QDateTime::currentDateTime().addDays(-30);
        writeFile(path("musiccalibration_2024_02_01_18_30_00.txt"),
                  completeCalibration("Le Club", "Grande salle", "USB-MIC-0042", {80}, older, older, older),
                  monthAgo);
        writeFile(path("musiccalibration_2024_02_02_18_30_00.txt"),
                  completeCalibration("Le Club", "Petite salle", "USB-MIC-0042", {80}, older, older, older),
                  monthAgo);

        MusicLevelProcessingModule module;
        SignalRecorder recorder(&module);

        // Room run.
        module.startRoomCalibration("USB-MIC-0042", "Le Club", "Grande salle");
        const QString file = path("musiccalibration_2024_03_16_21_00_00.txt");
        QCOMPARE(module.calibrationFileName(), file);
        // Starting the room run writes the file's head, the first seven lines, before any second
        // arrives.
        QCOMPARE(readFile(file), firstLines(expected, 7));
        const QVector<ProcessingResults> room =
            recordedRoomSeconds(QDateTime(QDate(2024, 3, 16), QTime(21, 0, 1, 200)));
        for (int i = 0; i < room.size(); ++i) {
            module.onProcessingResultsReady(room.at(i));
            // Each room second appends one line: after second i the file holds 8 + i lines.
            QCOMPARE(readFile(file), firstLines(expected, 8 + i));
        }
        QCOMPARE(recorder.measureDBAs.size(), 3);
        QCOMPARE(recorder.measureDBAs.first(), QVector<double>{85});
        QVERIFY(near(recorder.measureDBAs.at(1).first(), 84.5287, 1e-4));
        QVERIFY(near(recorder.measureDBCs.at(2).first(), 90.754, 1e-4));

        module.stop();
        QCOMPARE(module.state(), M::RoomCalibrationDone);
        QCOMPARE(readFile(file), firstLines(expected, 10));
        // Each maximum equals the whole spectrum of one recorded second, chosen separately for dB
        // (second 1), dBA (second 2) and dBC (second 1).
        QCOMPARE(recorder.corrections.last().dBMaxRoom, room.at(1).spectrum);
        QCOMPARE(recorder.corrections.last().dBAMaxRoom, room.at(2).spectrumA);
        QCOMPARE(recorder.corrections.last().dBCMaxRoom, room.at(1).spectrumC);
        module.validateRoomCalibration();
        QCOMPARE(module.state(), M::RoomCalibrationValidated);
        // Validating the room writes nothing: the file still holds its first ten lines.
        QCOMPARE(readFile(file), firstLines(expected, 10));

        // Console run.
        module.startConsoleCalibration();
        QCOMPARE(module.state(), M::ConsoleCalibration);
        // Starting the console run appends two lines before any console second.
        QCOMPARE(readFile(file), firstLines(expected, 12));
        const QVector<ProcessingResults> console =
            recordedConsoleSeconds(QDateTime(QDate(2024, 3, 16), QTime(21, 5, 0, 700)));
        for (int i = 0; i < console.size(); ++i) {
            module.onProcessingResultsReady(console.at(i));
            QCOMPARE(readFile(file), firstLines(expected, 13 + i));
        }
        QCOMPARE(recorder.measureDBAs.size(), 3); // the console run reports nothing to the chart
        module.stop();
        QCOMPARE(module.state(), M::ConsoleCalibrationDone);
        QCOMPARE(readFile(file), firstLines(expected, 15));
        // No correction is in force before the console run is validated.
        QVERIFY(module.dBACorrection().isEmpty());

        // Validation: results written, the older calibration of the room removed, loaded.
        recorder.clear();
        module.validateConsoleCalibration();
        // The exact order matters: results, the added measure and results again come before the
        // two state changes.
        QCOMPARE(recorder.events,
                 (QStringList{"musicCorrectionResultsReady", "correctionMeasureAdded",
                              "musicCorrectionResultsReady", changedTo(M::ReadyForMeasurement),
                              changedTo(M::ReadyForMeasurement)}));
        QCOMPARE(module.state(), M::ReadyForMeasurement);
        QCOMPARE(readFile(file), expected);
        // Only the older file of the same room is removed; the other room's file stays.
        QVERIFY(!QFile::exists(path("musiccalibration_2024_02_01_18_30_00.txt")));
        QVERIFY(QFile::exists(path("musiccalibration_2024_02_02_18_30_00.txt")));
        // The dB and dBC corrections are the same in every band, while the A correction takes one
        // value for bands 0 to 4 and another for bands 5 to 9.
        const QVector<double> dBCorrection(10, 8.92358);
        const QVector<double> dBACorrection{5.92358, 5.92358, 5.92358, 5.92358, 5.92358,
                                            7.92358, 7.92358, 7.92358, 7.92358, 7.92358};
        QCOMPARE(module.dBCorrection(), dBCorrection);
        QCOMPARE(module.dBACorrection(), dBACorrection);
        QCOMPARE(module.dBCCorrection(), dBCorrection);
        const MusicCorrectionResults loaded = recorder.corrections.last();
        QCOMPARE(loaded.fileName, QStringLiteral("musiccalibration_2024_03_16_21_00_00.txt"));
        QCOMPARE(loaded.date, QDateTime(QDate(2024, 3, 16), QTime(21, 0)));
        // Compared exactly, since this value is the one written into the file and read back.
        QCOMPARE(loaded.dBAMaxConsole.first(), 15.5764);
        QCOMPARE(recorder.measureDBAs.last(), (QVector<double>{85, 84, 88}));
        QCOMPARE(recorder.measureDBCs.last(), (QVector<double>{88, 92, 89}));

        // A later load of the room finds the same file and changes nothing.
        setClock(clockTime().addSecs(3600));
        QVERIFY(module.loadCalibration("Grande salle"));
        QCOMPARE(readFile(file), expected);
        QCOMPARE(module.etb(), QStringLiteral("Le Club"));
        QCOMPARE(module.id(), QStringLiteral("USB-MIC-0042"));

        // Measurement at the console with the corrections in force.
        module.setFastIntegrationTime(1);
        module.startMeasurement("Le Club", "Grande salle");
        QCOMPARE(module.state(), M::Measurement);
        recorder.clear();
        ProcessingResults measured = console.at(1);
        module.onProcessingResultsReady(measured);
        QCOMPARE(recorder.levels.size(), 1);
        QVector<double> correctedA;
        for (int b = 0; b < 10; ++b)
            correctedA.append(measured.spectrumA.at(b) + dBACorrection.at(b));
        // The corrected level is the energetic sum of the A bands each raised by its correction,
        // while origLAeq keeps the uncorrected broadband level.
        QVERIFY(near(recorder.levels.first().fastLAeq, energySum(correctedA)));
        QCOMPARE(recorder.levels.first().origLAeq, 81.0);
        module.stop();
        QCOMPARE(module.state(), M::ReadyForMeasurement);
        // Ending the measurement returns to ReadyForMeasurement without touching the calibration
        // file.
        QCOMPARE(readFile(file), expected);
    }
};

VELMIRA_TEST_MAIN(TestCorrectionProcedure)
#include "tst_correctionprocedure.moc"
