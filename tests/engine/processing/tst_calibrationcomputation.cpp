#include "FileSystemFaults.h"
#include "LevelTestSupport.h"
#include "ModuleTestSupport.h"
#include "processing/FilterBankProcessingModule.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace LevelTest;
using M = MusicLevelProcessingModule;

namespace {

QVector<double> flat(double p_level)
{
    return QVector<double>(10, p_level);
}

// A second whose three spectra are flat at given values, so that a room or console value tells
// which seconds it rests on.
ProcessingResults markedSecond(int p_index, double p_dB, double p_dBA, double p_dBC, double p_mark,
                               double p_markA, double p_markC)
{
    return second(QDateTime(QDate(2024, 3, 16), QTime(21, 0)).addSecs(p_index), p_dB, p_dBA, p_dBC,
                  flat(p_mark), flat(p_markA), flat(p_markC));
}

QVector<double> highest(QVector<double> p_levels, int p_count)
{
    std::sort(p_levels.begin(), p_levels.end());
    return p_levels.mid(p_levels.size() - p_count);
}

bool allNear(const QVector<double>& p_values, double p_expected, double p_tolerance = 1e-9)
{
    if (p_values.size() != 10)
        return false;
    for (double value : p_values) {
        if (!near(value, p_expected, p_tolerance))
            return false;
    }
    return true;
}

// Rewrites the data lines of the room or console section of a calibration file ("ROOM" or
// "CONSOLE"): p_edit gets the fields of each line and its index in the section.
void rewriteDataLines(const QString& p_path, const QByteArray& p_section,
                      const std::function<QList<QByteArray>(QList<QByteArray>, int)>& p_edit)
{
    QList<QByteArray> lines = readFile(p_path).split('\n');
    int at = 0;
    while (at < lines.size() && !lines.at(at).startsWith(p_section + " CALIBRATION DATA"))
        ++at;
    QVERIFY(at < lines.size());
    at += 2; // the title and the column header
    for (int index = 0;
         at < lines.size() &&
         QTime::fromString(QString::fromLatin1(lines.at(at).left(8)), QStringLiteral("hh:mm:ss")).isValid();
         ++at, ++index)
        lines[at] = p_edit(lines.at(at).trimmed().split(';'), index).join(';') + "\r";
    QFile file(p_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(lines.join('\n'));
}

// The seconds of p_samples as the filter bank measures them with an offset of 103 dB, from a reset
// as a step of the procedure starts, time-stamped from p_first.
QVector<ProcessingResults> measured(const QVector<double>& p_samples, int p_rate, const QDateTime& p_first)
{
    TestInput input(p_rate, 103.0);
    FilterBankProcessingModule bank;
    bank.setInput(&input);
    bank.setBlockSeconds(1.0);
    ResultCollector collector(&bank);
    for (int at = 0; at + p_rate <= p_samples.size(); at += p_rate)
        bank.process(p_samples.mid(at, p_rate), 0, p_first.addSecs(at / p_rate));
    return collector.results.toVector();
}

// p_seconds of a programme at p_rate, in 16-bit steps as a capture delivers it: "music" (pink
// noise of 77 dB SPL, one take or another), "tone" (1 kHz alone, 90 dB SPL) or "silence" (zeros).
QVector<double> programme(const QString& p_kind, int p_seconds, int p_rate)
{
    const int count = p_seconds * p_rate;
    if (p_kind == "music")
        return TestSignals::quantised16(TestSignals::pinkNoise(count, 0.05, 7));
    if (p_kind == "other music")
        return TestSignals::quantised16(TestSignals::pinkNoise(count, 0.05, 11));
    if (p_kind == "tone")
        return TestSignals::quantised16(TestSignals::sine(1000.0, 0.2, p_rate, count));
    return QVector<double>(count, 0.0);
}

} // namespace

class TestCalibrationComputation : public QObject
{
    Q_OBJECT

    std::unique_ptr<MusicLevelProcessingModule> m_module;
    std::unique_ptr<SignalRecorder> m_recorder;

    void feed(const QVector<ProcessingResults>& p_seconds)
    {
        for (const ProcessingResults& s : p_seconds)
            m_module->onProcessingResultsReady(s);
    }

    // A calibration of Room1 loaded from an older file, so that corrections are in force: 1 to 10
    // dB in every weighting.
    QVector<double> loadEarlierCalibration()
    {
        QVector<double> corrections;
        for (int b = 1; b <= 10; ++b)
            corrections.append(b);
        writeFile(
            calibrationFolder() + "/musiccalibration_2024_03_15_21_00_00.txt",
            completeCalibration("Club", "Room1", "DEV-1", {80, 81}, corrections, corrections, corrections),
            QDateTime::currentDateTime().addDays(-1));
        m_module->loadCalibration("Room1");
        return corrections;
    }

    // A room run of the given seconds, stopped: the published room values.
    MusicCorrectionResults roomRun(const QVector<ProcessingResults>& p_seconds)
    {
        m_module->startRoomCalibration("DEV-1", "Club", "Room1");
        feed(p_seconds);
        m_recorder->clear();
        m_module->stop();
        return m_recorder->corrections.value(0);
    }

    // A validated room run followed by a stopped console run: the published values.
    MusicCorrectionResults consoleRun(const QVector<ProcessingResults>& p_room,
                                      const QVector<ProcessingResults>& p_console)
    {
        roomRun(p_room);
        m_module->validateRoomCalibration();
        m_module->startConsoleCalibration();
        feed(p_console);
        m_recorder->clear();
        m_module->stop();
        return m_recorder->corrections.value(0);
    }

private slots:
    void initTestCase()
    {
        registerProcessingMetaTypes();
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        setClock(QDateTime(QDate(2024, 3, 16), QTime(21, 0)));
    }

    void init()
    {
        clearCalibrationFolder();
        m_module.reset(new MusicLevelProcessingModule);
        m_recorder.reset(new SignalRecorder(m_module.get()));
    }

    // Each weighting keeps the loudest tenth of the room seconds by its own level (rounded half up,
    // at least one) and averages their spectra energetically.
    void roomKeepsTheLoudestTenth_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("kept");
        QTest::newRow("1 second") << 1 << 1;
        QTest::newRow("14 seconds") << 14 << 1;
        QTest::newRow("15 seconds") << 15 << 2;
        QTest::newRow("24 seconds") << 24 << 2;
        QTest::newRow("25 seconds") << 25 << 3;
        QTest::newRow("600 seconds") << 600 << 60;
    }

    void roomKeepsTheLoudestTenth()
    {
        QFETCH(int, seconds);
        QFETCH(int, kept);
        QVector<ProcessingResults> run;
        QVector<double> dBs, dBAs, dBCs;
        for (int i = 0; i < seconds; ++i) {
            // Three different orders of the same distinct levels.
            const double dB = 70 + ((i * 17) % seconds) * 0.1;
            const double dBA = 60 + ((i * 37) % seconds) * 0.1;
            const double dBC = 65 + ((i * 23) % seconds) * 0.1;
            dBs.append(dB);
            dBAs.append(dBA);
            dBCs.append(dBC);
            run.append(markedSecond(i, dB, dBA, dBC, dB, dBA, dBC));
        }
        const MusicCorrectionResults room = roomRun(run);
        QCOMPARE(m_module->state(), M::RoomCalibrationDone);
        QVERIFY(allNear(room.dBMaxRoom, energyMean(highest(dBs, kept))));
        QVERIFY(allNear(room.dBAMaxRoom, energyMean(highest(dBAs, kept))));
        QVERIFY(allNear(room.dBCMaxRoom, energyMean(highest(dBCs, kept))));
        if (seconds > 1) // one second more would give another value
            QVERIFY(!allNear(room.dBAMaxRoom, energyMean(highest(dBAs, kept + 1))));
    }

    // Equal levels at the edge of the selection: the earlier second stays.
    void tiesKeepTheEarlierSecond_data()
    {
        QTest::addColumn<QVector<double>>("levels");
        QTest::addColumn<QVector<double>>("keptMarks");
        // 20 seconds keep two; second i carries the mark 10 * (i + 1) in its A spectrum; the
        // seconds after those listed are quieter.
        QTest::newRow("equal levels below the loudest")
            << QVector<double>{90, 85, 85} << QVector<double>{10, 20};
        QTest::newRow("louder second after two equal ones")
            << QVector<double>{85, 85, 90} << QVector<double>{10, 30};
        QTest::newRow("equal level after a louder one")
            << QVector<double>{85, 86, 85} << QVector<double>{10, 20};
    }

    void tiesKeepTheEarlierSecond()
    {
        QFETCH(QVector<double>, levels);
        QFETCH(QVector<double>, keptMarks);
        QVector<ProcessingResults> run;
        for (int i = 0; i < 20; ++i) {
            const double dBA = i < levels.size() ? levels.at(i) : 70.0;
            run.append(markedSecond(i, 80, dBA, 80, 50, 10.0 * (i + 1), 50));
        }
        const MusicCorrectionResults room = roomRun(run);
        QVERIFY(allNear(room.dBAMaxRoom, energyMean(keptMarks)));
    }

    // Each weighting ranks the seconds by its own level, so the three room spectra can come from
    // three different seconds.
    void selectionsRestOnDifferentSeconds()
    {
        const MusicCorrectionResults room =
            roomRun({markedSecond(0, 95, 80, 85, 11, 21, 31), markedSecond(1, 90, 88, 86, 12, 22, 32),
                     markedSecond(2, 91, 81, 90, 13, 23, 33)});
        QVERIFY(allNear(room.dBMaxRoom, 11));
        QVERIFY(allNear(room.dBAMaxRoom, 22));
        QVERIFY(allNear(room.dBCMaxRoom, 33));
    }

    // Stopping a room run publishes room values only: no console values, no corrections, console
    // totals of -inf and correction totals of +inf.
    void stoppedRoomRunPublishesRoomValuesOnly()
    {
        const MusicCorrectionResults room =
            roomRun(recordedRoomSeconds(QDateTime(QDate(2024, 3, 16), QTime(21, 0))));
        QCOMPARE(room.dBAMaxRoom, (QVector<double>{21.5, 39.5, 55, 67.5, 78, 88, 84, 79, 72, 61}));
        QVERIFY(room.dBMaxConsole.isEmpty() && room.dBAMaxConsole.isEmpty() && room.dBCMaxConsole.isEmpty());
        QVERIFY(room.dBCorrection.isEmpty() && room.dBACorrection.isEmpty() && room.dBCCorrection.isEmpty());
        QVERIFY(near(room.dBAMaxRoomTotal, energySum(room.dBAMaxRoom)));
        QVERIFY(std::isinf(room.dBAMaxConsoleTotal) && room.dBAMaxConsoleTotal < 0);
        QVERIFY(std::isinf(room.dBACorrectionTotal) && room.dBACorrectionTotal > 0);
        QVERIFY(std::isinf(room.dBCorrectionTotal) && std::isinf(room.dBCCorrectionTotal));
        QCOMPARE(room.id, QStringLiteral("DEV-1"));
        QCOMPARE(room.etb, QStringLiteral("Club"));
        QCOMPARE(room.location, QStringLiteral("Room1"));
        QVERIFY(room.fileName.isEmpty());
        QVERIFY(room.date.isNull());

        // Validating it computes again and writes nothing.
        const QByteArray before = readFile(m_module->calibrationFileName());
        m_recorder->clear();
        m_module->validateRoomCalibration();
        QCOMPARE(m_recorder->corrections.size(), 1);
        QCOMPARE(m_recorder->corrections.first().dBAMaxRoom, room.dBAMaxRoom);
        QCOMPARE(readFile(m_module->calibrationFileName()), before);
        QVERIFY(m_module->dBACorrection().isEmpty());
    }

    // The console values are the energetic mean of every console second.
    void consoleMeansEverySecond_data()
    {
        QTest::addColumn<QVector<double>>("consoleLevels");
        QTest::addColumn<double>("mean"); // worked out by hand
        QTest::newRow("equal seconds") << QVector<double>{70, 70, 70} << 70.0;
        // 10 log10((10^9 + 10^7) / 2): dominated by the loud second, far from the arithmetic mean.
        QTest::newRow("one loud and one quiet second") << QVector<double>{90, 70} << 87.03291;
        QTest::newRow("a single second") << QVector<double>{75.5} << 75.5;
        // 10 log10((10^8 + 10^8 + 10^6) / 3).
        QTest::newRow("two loud and one quiet second") << QVector<double>{80, 60, 80} << 78.26075;
    }

    void consoleMeansEverySecond()
    {
        QFETCH(QVector<double>, consoleLevels);
        QFETCH(double, mean);
        QVector<ProcessingResults> console;
        for (int i = 0; i < consoleLevels.size(); ++i) {
            const double level = consoleLevels.at(i);
            console.append(markedSecond(100 + i, level, level, level, level, level - 5, level + 1));
        }
        const MusicCorrectionResults results = consoleRun({markedSecond(0, 90, 85, 88, 80, 75, 81)}, console);
        const double tolerance = 1e-5; // the expected means have five decimals
        QVERIFY(allNear(results.dBMaxConsole, mean, tolerance));
        QVERIFY(allNear(results.dBAMaxConsole, mean - 5, tolerance));
        QVERIFY(allNear(results.dBCMaxConsole, mean + 1, tolerance));
        QVERIFY(allNear(results.dBCorrection, 80 - mean, tolerance));
        QVERIFY(allNear(results.dBACorrection, 75 - (mean - 5), tolerance));
        QVERIFY(allNear(results.dBCCorrection, 81 - (mean + 1), tolerance));
        QVERIFY(near(results.dBACorrectionTotal, results.dBAMaxRoomTotal - results.dBAMaxConsoleTotal));
    }

    // Stopping a console run publishes everything but changes neither the corrections in force nor
    // the file; only validation writes the results and applies them.
    void onlyValidationWritesAndApplies()
    {
        const QVector<ProcessingResults> room =
            recordedRoomSeconds(QDateTime(QDate(2024, 3, 16), QTime(21, 0)));
        const QVector<ProcessingResults> console =
            recordedConsoleSeconds(QDateTime(QDate(2024, 3, 16), QTime(21, 5)));
        const MusicCorrectionResults stopped = consoleRun(room, console);
        QCOMPARE(stopped.dBACorrection.size(), 10);
        QVERIFY(m_module->dBACorrection().isEmpty());
        const QByteArray before = readFile(m_module->calibrationFileName());
        QVERIFY(!before.contains("CALIBRATION RESULTS"));

        m_recorder->clear();
        m_module->validateConsoleCalibration();
        QCOMPARE(m_module->state(), M::ReadyForMeasurement);
        const MusicCorrectionResults validated = m_recorder->corrections.first();
        QCOMPARE(validated.dBACorrection, stopped.dBACorrection);
        QCOMPARE(readFile(m_module->calibrationFileName()).left(before.size()), before);
        QVERIFY(readFile(m_module->calibrationFileName()).contains("CALIBRATION RESULTS"));
        // In force: the corrections as stored in the file, to six digits.
        QCOMPARE(m_module->dBACorrection().size(), 10);
        for (int b = 0; b < 10; ++b)
            QVERIFY(std::abs(m_module->dBACorrection().at(b) - validated.dBACorrection.at(b)) < 1e-4);
    }

    // A console section without a data line: the console values and corrections are empty instead
    // of being read from vectors that do not exist, and validating fails without writing anything.
    void consoleSectionWithoutDataCannotBeValidated()
    {
        const MusicCorrectionResults results =
            consoleRun(recordedRoomSeconds(QDateTime(QDate(2024, 3, 16), QTime(21, 0))), {});
        QCOMPARE(m_module->state(), M::ConsoleCalibrationDone);
        QCOMPARE(results.dBAMaxRoom.size(), 10);
        QVERIFY(results.dBAMaxConsole.isEmpty() && results.dBACorrection.isEmpty() &&
                results.dBCorrection.isEmpty());

        const QByteArray before = readFile(m_module->calibrationFileName());
        m_recorder->clear();
        m_module->validateConsoleCalibration();
        QCOMPARE(m_recorder->events, QStringList{"error"});
        QCOMPARE(m_recorder->errors, QStringList{"calibration process failed"});
        QCOMPARE(m_module->state(), M::ConsoleCalibrationDone);
        QCOMPARE(readFile(m_module->calibrationFileName()), before);
        QVERIFY(m_module->dBACorrection().isEmpty());
    }

    // A room section without a data line gives empty room vectors; totals with neither room nor
    // console values are not numbers; a console run on top of it cannot be validated.
    void roomSectionWithoutData()
    {
        const MusicCorrectionResults room = roomRun({});
        QCOMPARE(m_module->state(), M::RoomCalibrationDone);
        QVERIFY(room.dBMaxRoom.isEmpty() && room.dBAMaxRoom.isEmpty() && room.dBCMaxRoom.isEmpty());
        QVERIFY(std::isnan(room.dBACorrectionTotal));

        m_module->validateRoomCalibration();
        QCOMPARE(m_module->state(), M::RoomCalibrationValidated);
        m_module->startConsoleCalibration();
        feed(recordedConsoleSeconds(QDateTime(QDate(2024, 3, 16), QTime(21, 5))));
        m_recorder->clear();
        m_module->stop();
        const MusicCorrectionResults console = m_recorder->corrections.value(0);
        QCOMPARE(console.dBAMaxConsole.size(), 10);
        QVERIFY(console.dBACorrection.isEmpty());
        const QByteArray before = readFile(m_module->calibrationFileName());
        m_module->validateConsoleCalibration();
        QCOMPARE(m_module->state(), M::ConsoleCalibrationDone);
        QCOMPARE(m_recorder->errors.last(), QStringLiteral("calibration process failed"));
        QCOMPARE(readFile(m_module->calibrationFileName()), before);
    }

    // A damaged console line with fewer fields causes no read past a vector: each band is averaged
    // over the seconds that hold it.
    void shortConsoleLineIsReadSafely()
    {
        consoleRun({markedSecond(0, 90, 85, 88, 80, 75, 81)},
                   {markedSecond(100, 70, 70, 70, 70, 70, 70), markedSecond(101, 70, 70, 70, 70, 70, 70)});
        const QString path = m_module->calibrationFileName();
        QByteArray content = readFile(path);
        // Cut the last line after its 20th field: ten unweighted bands and three A-weighted ones.
        const int lastLine = content.lastIndexOf('\n', content.size() - 2) + 1;
        QList<QByteArray> fields = content.mid(lastLine).trimmed().split(';');
        QCOMPARE(fields.size(), 37);
        for (int b = 0; b < 3; ++b)
            fields[17 + b] = "80";
        content = content.left(lastLine) + fields.mid(0, 20).join(';') + "\r\n";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        m_module->startConsoleCalibration(); // cuts the section; write it again by hand
        QVERIFY(file.open(QIODevice::Append));
        file.write(content.mid(content.indexOf("CONSOLE CALIBRATION DATA")));
        file.close();
        m_recorder->clear();
        m_module->stop();
        const MusicCorrectionResults results = m_recorder->corrections.value(0);
        QVERIFY(allNear(results.dBMaxConsole, 70));
        QCOMPARE(results.dBAMaxConsole.size(), 10);
        QVERIFY(near(results.dBAMaxConsole.at(0), energyMean({70, 80})));
        QVERIFY(near(results.dBAMaxConsole.at(9), 70));
        QVERIFY(allNear(results.dBCMaxConsole, 70));
    }

    // A validation that cannot give a file the reader loads with one finite value per octave band
    // in every vector fails: "calibration process failed", nothing written, the state unchanged,
    // the corrections in force and the room's earlier calibration kept.
    void validationNeedsTenFiniteValuesPerVector_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("first console line cut after its 20th field") << "short first console line";
        QTest::newRow("room lines of 36 fields") << "room lines of 36 fields";
        // The loudest A-weighted room second is the third: its spectrum alone makes the A room values.
        QTest::newRow("loudest A-weighted room line cut after its 24th field") << "short loudest room line";
        QTest::newRow("room run in digital silence") << "silent room";
        QTest::newRow("console run in digital silence") << "silent console";
        QTest::newRow("both runs in digital silence") << "silent room and console";
        QTest::newRow("16 kHz band silent through the console run") << "silent console band";
    }

    void validationNeedsTenFiniteValuesPerVector()
    {
        QFETCH(QString, fault);
        const QVector<double> earlier = loadEarlierCalibration();
        QCOMPARE(m_module->state(), M::ReadyForMeasurement);

        const double silence = -std::numeric_limits<double>::infinity();
        QVector<ProcessingResults> room = recordedRoomSeconds(QDateTime(QDate(2024, 3, 16), QTime(21, 0)));
        QVector<ProcessingResults> console =
            recordedConsoleSeconds(QDateTime(QDate(2024, 3, 16), QTime(21, 5)));
        for (QVector<ProcessingResults>* run : {&room, &console}) {
            const bool silent = fault == "silent room and console" ||
                                (run == &room ? fault == "silent room" : fault == "silent console");
            for (ProcessingResults& s : *run) {
                if (silent) {
                    s.leq = s.lAeq = s.lCeq = silence;
                    s.spectrum = s.spectrumA = s.spectrumC = flat(silence);
                } else if (run == &console && fault == "silent console band") {
                    s.spectrum[9] = s.spectrumA[9] = s.spectrumC[9] = silence;
                }
            }
        }
        consoleRun(room, console);
        QCOMPARE(m_module->state(), M::ConsoleCalibrationDone);

        const QString path = m_module->calibrationFileName();
        if (fault == "short first console line")
            rewriteDataLines(path, "CONSOLE", [](QList<QByteArray> p_fields, int p_line) {
                return p_line == 0 ? p_fields.mid(0, 20) : p_fields;
            });
        else if (fault == "room lines of 36 fields")
            rewriteDataLines(path, "ROOM",
                             [](QList<QByteArray> p_fields, int) { return p_fields.mid(0, 36); });
        else if (fault == "short loudest room line")
            rewriteDataLines(path, "ROOM", [](QList<QByteArray> p_fields, int p_line) {
                return p_line == 2 ? p_fields.mid(0, 24) : p_fields;
            });

        const QMap<QString, QByteArray> before = calibrationFolderSnapshot();
        m_recorder->clear();
        m_module->validateConsoleCalibration();
        QCOMPARE(m_recorder->events, QStringList{"error"});
        QCOMPARE(m_recorder->errors, QStringList{"calibration process failed"});
        QCOMPARE(m_module->state(), M::ConsoleCalibrationDone);
        QCOMPARE(calibrationFolderSnapshot(), before);
        QCOMPARE(m_module->dBCorrection(), earlier);
        QCOMPARE(m_module->dBACorrection(), earlier);
        QCOMPARE(m_module->dBCCorrection(), earlier);
    }

    // Steps measured by the filter bank: a step in digital silence (a muted input, a pulled cable)
    // or a band that had signal in one step only is refused with the reason; nothing is written,
    // the corrections in force stay, and abandoning the calibration afterwards brings back the
    // room's earlier one from its file, untouched.
    void validationRefusesWhatNoMusicGives_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("console");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("fault");
        using C = CalibrationCheck;
        QTest::newRow("silent room") << "silence"
                                     << "music" << 48000 << int(C::NoRoomSound);
        QTest::newRow("silent console") << "music"
                                        << "silence" << 48000 << int(C::NoConsoleSound);
        QTest::newRow("both silent") << "silence"
                                     << "silence" << 48000 << int(C::NoRoomSound);
        // At 44100 Hz the 16 kHz band holds the filters' guard in every second of silence.
        QTest::newRow("silent room, 44100 Hz") << "silence"
                                               << "music" << 44100 << int(C::NoRoomSound);
        QTest::newRow("silent console, 96000 Hz") << "music"
                                                  << "silence" << 96000 << int(C::NoConsoleSound);
        QTest::newRow("a tone in the room, music at the console")
            << "tone"
            << "music" << 48000 << int(C::BandWithoutSignal);
        QTest::newRow("music in the room, a tone at the console")
            << "music"
            << "tone" << 48000 << int(C::BandWithoutSignal);
        QTest::newRow("a tone in both steps") << "tone"
                                              << "tone" << 48000 << int(C::BandWithoutSignal);
    }

    void validationRefusesWhatNoMusicGives()
    {
        QFETCH(QString, room);
        QFETCH(QString, console);
        QFETCH(int, rate);
        QFETCH(int, fault);
        const QVector<double> earlier = loadEarlierCalibration();
        const QMap<QString, QByteArray> earlierFiles = calibrationFolderSnapshot();
        QCOMPARE(earlierFiles.size(), 1);

        consoleRun(measured(programme(room, 15, rate), rate, QDateTime(QDate(2024, 3, 16), QTime(21, 0))),
                   measured(programme(console, 30, rate), rate, QDateTime(QDate(2024, 3, 16), QTime(21, 5))));
        QCOMPARE(m_module->state(), M::ConsoleCalibrationDone);
        const QMap<QString, QByteArray> before = calibrationFolderSnapshot();
        m_recorder->clear();
        m_module->validateConsoleCalibration();
        QCOMPARE(m_recorder->events, QStringList{"error"});
        QCOMPARE(m_recorder->errors, QStringList{"calibration process failed"});
        QCOMPARE(int(m_module->lastCalibrationCheck().fault), fault);
        QCOMPARE(m_module->state(), M::ConsoleCalibrationDone);
        QCOMPARE(calibrationFolderSnapshot(), before);
        QVERIFY(!readFile(m_module->calibrationFileName()).contains("CALIBRATION RESULTS"));
        QCOMPARE(m_module->dBCorrection(), earlier);
        QCOMPARE(m_module->dBACorrection(), earlier);
        QCOMPARE(m_module->dBCCorrection(), earlier);

        m_module->cancelCalibration();
        QVERIFY(m_module->loadCalibration("Room1"));
        QCOMPARE(calibrationFolderSnapshot(), earlierFiles);
        QCOMPARE(m_module->dBACorrection(), earlier);
    }

    // The same music measured twice, at each rate: accepted and put in force, every correction
    // small (the two takes differ only by chance).
    void validationAcceptsMusic_data()
    {
        QTest::addColumn<int>("rate");
        QTest::newRow("44100 Hz") << 44100;
        QTest::newRow("48000 Hz") << 48000;
        QTest::newRow("96000 Hz") << 96000;
    }

    void validationAcceptsMusic()
    {
        QFETCH(int, rate);
        consoleRun(
            measured(programme("music", 15, rate), rate, QDateTime(QDate(2024, 3, 16), QTime(21, 0))),
            measured(programme("other music", 30, rate), rate, QDateTime(QDate(2024, 3, 16), QTime(21, 5))));
        m_recorder->clear();
        m_module->validateConsoleCalibration();
        QVERIFY(m_recorder->errors.isEmpty());
        QCOMPARE(m_module->state(), M::ReadyForMeasurement);
        QVERIFY(m_module->lastCalibrationCheck().passed());
        QCOMPARE(m_module->dBACorrection().size(), 10);
        for (const QVector<double>& corrections :
             {m_module->dBCorrection(), m_module->dBACorrection(), m_module->dBCCorrection()}) {
            for (double correction : corrections)
                QVERIFY2(std::abs(correction) < 3.0, qPrintable(QString::number(correction)));
        }
    }

    // A result file that cannot be written (a full disk, stood for by a file size limit, or a file
    // the user may not write, also when the test runs as root) is a failed validation: the error
    // is reported, the state stays, the file is left as it was and the earlier calibration is
    // neither loaded in its place nor deleted. Once the file can be written the same validation
    // succeeds.
    void validationFailsWhenTheResultsCannotBeWritten_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<int>("room"); // with a size limit: the bytes the file may still grow by
        QTest::newRow("disk already full") << "size limit" << 0;
        QTest::newRow("disk full inside the results section") << "size limit" << 200;
        QTest::newRow("file read-only") << "read-only" << 0;
    }

    void validationFailsWhenTheResultsCannotBeWritten()
    {
        QFETCH(QString, obstacle);
        QFETCH(int, room);
        const QVector<double> earlier = loadEarlierCalibration();
        consoleRun(recordedRoomSeconds(QDateTime(QDate(2024, 3, 16), QTime(21, 0))),
                   recordedConsoleSeconds(QDateTime(QDate(2024, 3, 16), QTime(21, 5))));
        QCOMPARE(m_module->state(), M::ConsoleCalibrationDone);
        const QString path = m_module->calibrationFileName();
        const QMap<QString, QByteArray> before = calibrationFolderSnapshot();

        m_recorder->clear();
        if (obstacle == "read-only") {
            const QFile::Permissions permissions = QFile::permissions(path);
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            {
                PermissionsEnforced enforced;
                QVERIFY(enforced.isActive());
                m_module->validateConsoleCalibration();
            }
            QVERIFY(QFile::setPermissions(path, permissions));
        } else {
            const FileSizeLimit limit(QFileInfo(path).size() + room);
            QVERIFY(limit.isActive());
            m_module->validateConsoleCalibration();
        }
        QCOMPARE(m_recorder->events, QStringList{"error"});
        QCOMPARE(m_recorder->errors, QStringList{"calibration process failed"});
        QCOMPARE(m_module->state(), M::ConsoleCalibrationDone);
        QCOMPARE(calibrationFolderSnapshot(), before);
        QCOMPARE(m_module->dBACorrection(), earlier);

        m_recorder->clear();
        m_module->validateConsoleCalibration();
        QCOMPARE(m_module->state(), M::ReadyForMeasurement);
        QVERIFY(m_recorder->errors.isEmpty());
        QCOMPARE(readFile(path).count("CALIBRATION RESULTS"), 1);
        QCOMPARE(m_module->dBACorrection().size(), 10);
        QVERIFY(m_module->dBACorrection() != earlier);
        QCOMPARE(calibrationFolderSnapshot().keys(), QStringList{QFileInfo(path).fileName()});
    }

    // Outside the two "done" states nothing is computed or published.
    void computationNeedsADoneState()
    {
        QVERIFY(!m_module->computeCalibration(false));
        m_module->startRoomCalibration("DEV-1", "Club", "Room1");
        QVERIFY(!m_module->computeCalibration(true));
        QVERIFY(m_recorder->corrections.isEmpty());
    }
};

VELMIRA_TEST_MAIN(TestCalibrationComputation)
#include "tst_calibrationcomputation.moc"
