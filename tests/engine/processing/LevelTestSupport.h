/*
 * A test sets the engine's notion of now through setClock, builds per-second ProcessingResults
 * from fixed level and spectrum vectors, and checks engine levels against the decibel sums
 * computed here. Calibration files are assembled as ';'-separated text by completeCalibration from
 * semicolonHeader and numbers, written with writeFile, and compared before and after with
 * calibrationFolderSnapshot. SignalRecorder turns each module signal into a name in events and
 * keeps its payload in the list for that signal, so a test can compare both the sequence and the
 * values.
 */
#pragma once

// Helpers shared by the tests of the level and calibration state machine: a drivable clock,
// recorded per-second results, calibration files written from their format, and a recorder of the
// module's signals in the order they came.

#include "TestEnvironment.h"
#include "dsp/SignalProcessingToolbox.h"
#include "files/CalibrationFile.h"
#include "processing/MusicLevelProcessingModule.h"
#include "time/Clock.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QMetaEnum>
#include <QObject>
#include <QStringList>
#include <QtTest>

#include <cmath>

namespace LevelTest {

using State = MusicLevelProcessingModule::State;

// ---- clock ---------------------------------------------------------------------------------------

inline QDateTime& clockTime()
{
    // One instant for the whole test binary; it stays invalid until setClock is first called and
    // never advances unless the test calls setClock again.
    static QDateTime time;
    return time;
}

// A free function, so its address can be handed to Clock::setNowFunction.
inline QDateTime testNow()
{
    return clockTime();
}

inline void setClock(const QDateTime& p_time)
{
    clockTime() = p_time;
    // Installed again on every call, so the first setClock is enough for the hook to be in place.
    Clock::setNowFunction(&testNow);
}

// ---- results -------------------------------------------------------------------------------------

inline ProcessingResults second(const QDateTime& p_timestamp, double p_leq, double p_lAeq, double p_lCeq,
                                const QVector<double>& p_spectrum, const QVector<double>& p_spectrumA,
                                const QVector<double>& p_spectrumC)
{
    ProcessingResults results;
    results.timestamp = p_timestamp;
    // Every second built here carries positionMs 1000, whatever its timestamp.
    results.positionMs = 1000;
    results.leq = p_leq;
    results.lAeq = p_lAeq;
    results.lCeq = p_lCeq;
    // The same band list is used for every second, so recordings from room and console line up
    // band by band.
    results.bands = SignalProcessingToolbox::octaveBands(1, -5, 4);
    results.spectrum = p_spectrum;
    results.spectrumA = p_spectrumA;
    results.spectrumC = p_spectrumC;
    return results;
}

// Three seconds recorded at a room position: the second one is the loudest unweighted and
// C-weighted, the third the loudest A-weighted.
inline QVector<ProcessingResults> recordedRoomSeconds(const QDateTime& p_first)
{
    // Timestamps are one second apart, starting at p_first.
    return {
        second(p_first, 90, 85, 88, {60, 65, 70, 75, 80, 85, 80, 75, 70, 65},
               {20.5, 38.5, 54, 66.5, 77, 85, 81, 76, 69, 58}, {57, 64, 70, 75, 80, 85, 80, 74, 67, 56}),
        second(p_first.addSecs(1), 94, 84, 92, {64, 69, 74, 79, 84, 89, 84, 79, 74, 69},
               {24.5, 42.5, 58, 70.5, 81, 84, 80, 75, 68, 57}, {61, 68, 74, 79, 84, 89, 84, 78, 71, 60}),
        second(p_first.addSecs(2), 91, 88, 89, {61, 66, 71, 76, 81, 86, 81, 76, 71, 66},
               {21.5, 39.5, 55, 67.5, 78, 88, 84, 79, 72, 61}, {58, 65, 71, 76, 81, 86, 81, 75, 68, 57}),
    };
}

// Three seconds of the same programme recorded at the console.
inline QVector<ProcessingResults> recordedConsoleSeconds(const QDateTime& p_first)
{
    return {
        second(p_first, 84, 79, 82, {54, 59, 64, 69, 74, 79, 74, 69, 64, 59},
               {14.5, 32.5, 48, 60.5, 71, 79, 75, 70, 63, 52}, {51, 58, 64, 69, 74, 79, 74, 68, 61, 50}),
        second(p_first.addSecs(1), 86, 81, 84, {56, 61, 66, 71, 76, 81, 76, 71, 66, 61},
               {16.5, 34.5, 50, 62.5, 73, 81, 77, 72, 65, 54}, {53, 60, 66, 71, 76, 81, 76, 70, 63, 52}),
        second(p_first.addSecs(2), 85, 80, 83, {55, 60, 65, 70, 75, 80, 75, 70, 65, 60},
               {15.5, 33.5, 49, 61.5, 72, 80, 76, 71, 64, 53}, {52, 59, 65, 70, 75, 80, 75, 69, 62, 51}),
    };
}

// ---- decibels, computed here independently of the engine ---------------------------------------

inline double powerSum(const QVector<double>& p_levels)
{
    // Each level L counts as power 10^(L/10); two levels of 90 dB sum to 2e9, and an empty vector
    // sums to 0.
    double sum = 0.0;
    for (double level : p_levels)
        sum += std::pow(10.0, level / 10.0);
    return sum;
}

inline double energySum(const QVector<double>& p_levels)
{
    // Two levels of 90 dB give about 93.01 dB; an empty vector gives minus infinity.
    return 10.0 * std::log10(powerSum(p_levels));
}

inline double energyMean(const QVector<double>& p_levels)
{
    // The power is averaged before the logarithm, so 90 and 80 give about 87.40 dB, not 85; an
    // empty vector gives NaN from 0/0.
    return 10.0 * std::log10(powerSum(p_levels) / p_levels.size());
}

inline bool near(double p_a, double p_b, double p_tolerance = 1e-9)
{
    // Absolute tolerance, with the bound itself counting as near.
    return std::abs(p_a - p_b) <= p_tolerance;
}

// ---- files ---------------------------------------------------------------------------------------

inline QString calibrationFolder()
{
    return TestEnvironment::machineDataDir() + QStringLiteral("/VELMIRA");
}

// Empties the calibration folder, creating it when missing.
inline void clearCalibrationFolder()
{
    // mkpath first, so the listing below works on a fresh machine; only files are removed and
    // subfolders stay.
    QDir().mkpath(calibrationFolder());
    QDir folder(calibrationFolder());
    for (const QString& name : folder.entryList(QDir::Files))
        folder.remove(name);
}

// Every file of the calibration folder with its content.
inline QMap<QString, QByteArray> calibrationFolderSnapshot()
{
    QMap<QString, QByteArray> snapshot;
    QDir folder(calibrationFolder());
    for (const QString& name : folder.entryList(QDir::Files)) {
        QFile file(folder.filePath(name));
        // The open is not checked, so an unreadable file is recorded with empty content.
        file.open(QIODevice::ReadOnly);
        snapshot.insert(name, file.readAll());
    }
    return snapshot;
}

inline QByteArray readFile(const QString& p_path)
{
    QFile file(p_path);
    // A missing or unreadable file gives an empty array, which fixture treats as missing.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Writes the file; with a valid p_modified, dates its last change then.
inline void writeFile(const QString& p_path, const QByteArray& p_content,
                      const QDateTime& p_modified = QDateTime())
{
    QFile file(p_path);
    // On failure these macros return from writeFile only, so the modification time is left unset
    // and the test itself carries on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(p_content), qint64(p_content.size()));
    // Closed so the content is on disk before the time is set; it is then reopened in Append mode,
    // which keeps the content, because setFileTime needs an open file.
    file.close();
    if (!p_modified.isValid())
        return;
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.setFileTime(p_modified, QFileDevice::FileModificationTime));
}

// A fixture file of the calibration tests (tests/engine/processing/calibration and
// tests/engine/files/calibration); a missing one stops the test.
inline QByteArray fixture(const QString& p_name)
{
    const QByteArray content = readFile(QStringLiteral(TEST_SOURCE_DIR "/calibration/") + p_name);
    // An empty fixture file is treated as missing too, and qFatal ends the whole test process, not
    // just the current test.
    if (content.isEmpty())
        qFatal("missing fixture %s", qPrintable(p_name));
    return content;
}

// The first p_count lines of a text, line ends included.
inline QByteArray firstLines(const QByteArray& p_text, int p_count)
{
    // Each pass moves end just past the next '\n'; for "a\nb\nc" and a count of 2 it ends at 4,
    // giving "a\nb\n". The count should not exceed the number of line ends in the text.
    int end = 0;
    for (int i = 0; i < p_count; ++i)
        end = p_text.indexOf('\n', end) + 1;
    return p_text.left(end);
}

// The column header of a data section with ';' as separator.
inline QByteArray semicolonHeader()
{
    // Time, six level columns, then ten spectrum columns for each of the three weightings: 37
    // columns in all, matching the data lines completeCalibration writes, with CRLF line ends.
    return "Time;dB;dB(Avg);dBA;dBA(Avg);dBC;dBC(Avg);dBSpectrum(31Hz);dBSpectrum(63Hz);dBSpectrum(125Hz);"
           "dBSpectrum(250Hz);dBSpectrum(500Hz);dBSpectrum(1Khz);dBSpectrum(2kHz);dBSpectrum(4kHz);"
           "dBSpectrum(8kHz);dBSpectrum(16kHz);dBASpectrum(31Hz);dBASpectrum(63Hz);dBASpectrum(125Hz);"
           "dBASpectrum(250Hz);dBASpectrum(500Hz);dBASpectrum(1Khz);dBASpectrum(2kHz);dBASpectrum(4kHz);"
           "dBASpectrum(8kHz);dBASpectrum(16kHz);dBCSpectrum(31Hz);dBCSpectrum(63Hz);dBCSpectrum(125Hz);"
           "dBCSpectrum(250Hz);dBCSpectrum(500Hz);dBCSpectrum(1Khz);dBCSpectrum(2kHz);dBCSpectrum(4kHz);"
           "dBCSpectrum(8kHz);dBCSpectrum(16kHz)\r\n";
}

inline QByteArray numbers(const QVector<double>& p_values, char p_separator)
{
    QByteArray text;
    for (int i = 0; i < p_values.size(); ++i) {
        if (i > 0)
            text += p_separator;
        // Six significant digits in 'g' form: 20.5 stays "20.5", 1.0/3 becomes "0.333333". No
        // separator follows the last value.
        text += QByteArray::number(p_values.at(i), 'g', 6);
    }
    return text;
}

// A complete calibration file in the ';' format: information block, a room section with one data
// line per dBA value (flat spectra), and a results section whose room and console vectors have the
// length of the corrections.
inline QByteArray completeCalibration(const QByteArray& p_etb, const QByteArray& p_room,
                                      const QByteArray& p_id, const QVector<double>& p_roomDBAs,
                                      const QVector<double>& p_dBCorrection,
                                      const QVector<double>& p_dBACorrection,
                                      const QVector<double>& p_dBCCorrection)
{
    QByteArray text = "CALIBRATION FILE INFORMATIONS\r\nEtb:" + p_etb + "\r\nLoc:" + p_room +
                      "\r\nId:" + p_id + "\r\nDate:01/02/2024 18:30:00\r\n";
    // An empty p_roomDBAs leaves out the room section, header included.
    if (!p_roomDBAs.isEmpty()) {
        text += "ROOM CALIBRATION DATA\r\n" + semicolonHeader();
        for (int i = 0; i < p_roomDBAs.size(); ++i) {
            const double dBA = p_roomDBAs.at(i);
            // Each line's spectra are ten bands of dBA - 10 in all three weightings. A dBA of 85
            // on the first line gives 18:30:01;87;87;85;85;86;86 followed by three runs of ten
            // 75s.
            const QVector<double> flat(10, dBA - 10.0);
            text += QTime(18, 30).addSecs(i + 1).toString(QStringLiteral("hh:mm:ss")).toLatin1() + ';' +
                    numbers({dBA + 2, dBA + 2, dBA, dBA, dBA + 1, dBA + 1}, ';') + ';' + numbers(flat, ';') +
                    ';' + numbers(flat, ';') + ';' + numbers(flat, ';') + "\r\n";
        }
    }
    // The six Max vectors are all 80 dB and take the length of the dBA correction only, so dB or
    // dBC corrections of another length give vectors of differing lengths.
    const QVector<double> level(p_dBACorrection.size(), 80.0);
    text += "CALIBRATION RESULTS\r\n";
    text += "dBMaxRoom:" + numbers(level, ',') + "\r\n";
    text += "dBAMaxRoom:" + numbers(level, ',') + "\r\n";
    text += "dBCMaxRoom:" + numbers(level, ',') + "\r\n";
    text += "dBMaxConsole:" + numbers(level, ',') + "\r\n";
    text += "dBAMaxConsole:" + numbers(level, ',') + "\r\n";
    text += "dBCMaxConsole:" + numbers(level, ',') + "\r\n";
    text += "dBCorrection:" + numbers(p_dBCorrection, ',') + "\r\n";
    text += "dBACorrection:" + numbers(p_dBACorrection, ',') + "\r\n";
    text += "dBCCorrection:" + numbers(p_dBCCorrection, ',') + "\r\n";
    return text;
}

// ---- signals ---------------------------------------------------------------------------------------

inline QString stateName(State p_state)
{
    // QMetaEnum::fromType requires State to be registered with Q_ENUM; the key is the enumerator's
    // name as declared.
    return QString::fromLatin1(QMetaEnum::fromType<State>().valueToKey(p_state));
}

inline QString changedTo(State p_state)
{
    // Gives the event text the recorder stores, the enumerator name inside stateChanged( ).
    return QStringLiteral("stateChanged(%1)").arg(stateName(p_state));
}

// Records every signal of a module in the order of emission.
class SignalRecorder : public QObject
{
public:
    // With this as context the connections end when the recorder is destroyed; a signal emitted
    // from another thread reaches these lambdas only once the recorder's thread processes events.
    explicit SignalRecorder(MusicLevelProcessingModule* p_module)
    {
        connect(p_module, &MusicLevelProcessingModule::stateChanged, this,
                [this](State p_state) { events.append(changedTo(p_state)); });
        connect(p_module, &MusicLevelProcessingModule::error, this, [this](const QString& p_error) {
            // The n-th "error" entry in events has its message at errors[n]; the other payload
            // lists pair with their event names the same way.
            events.append(QStringLiteral("error"));
            errors.append(p_error);
        });
        connect(p_module, &MusicLevelProcessingModule::correctionMeasureAdded, this,
                [this](const QVector<double>& p_dBAs, const QVector<double>& p_dBCs) {
                    events.append(QStringLiteral("correctionMeasureAdded"));
                    measureDBAs.append(p_dBAs);
                    measureDBCs.append(p_dBCs);
                });
        connect(p_module, &MusicLevelProcessingModule::musicLevelResultsReady, this,
                [this](const MusicLevelResults& p_results) {
                    events.append(QStringLiteral("musicLevelResultsReady"));
                    levels.append(p_results);
                });
        connect(p_module, &MusicLevelProcessingModule::musicCorrectionResultsReady, this,
                [this](const MusicCorrectionResults& p_results) {
                    events.append(QStringLiteral("musicCorrectionResultsReady"));
                    corrections.append(p_results);
                });
    }

    void clear()
    {
        // Only the records are emptied; the connections stay, so recording goes on after a test
        // discards what came earlier.
        events.clear();
        errors.clear();
        measureDBAs.clear();
        measureDBCs.clear();
        levels.clear();
        corrections.clear();
    }

    // One name per signal in emission order, across all signal kinds; the payload lists below each
    // hold only their own kind.
    QStringList events;
    QStringList errors;
    QVector<QVector<double>> measureDBAs;
    QVector<QVector<double>> measureDBCs;
    QVector<MusicLevelResults> levels;
    QVector<MusicCorrectionResults> corrections;
};

} // namespace LevelTest
