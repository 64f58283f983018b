#pragma once

// Helpers shared by the record tests: a drivable monotonic clock (the wall clock is the one of the
// level tests), a fresh manager, level and correction results, and a recorder of the manager's
// signals in the order they came.

#include "../processing/LevelTestSupport.h"
#include "records/CorrectionResult.h"
#include "records/DataMusicRecordMgr.h"
#include "time/MonotonicClock.h"

#include <QDirIterator>
#include <QLocale>
#include <QStringList>

namespace RecordTest {

using LevelTest::readFile;

// ---- monotonic clock -------------------------------------------------------------------------------

inline qint64& monotonicMs()
{
    static qint64 ms = 5000000;
    return ms;
}

inline qint64 testMonotonicNow()
{
    return monotonicMs();
}

// From now on the monotonic clock moves only through advance().
inline void driveMonotonicClock()
{
    MonotonicClock::setNowFunction(&testMonotonicNow);
}

inline void advance(qint64 p_ms)
{
    monotonicMs() += p_ms;
}

// Time passes: the wall clock shows p_time, and the monotonic clock has moved as far when it moves
// forward.
inline void setClock(const QDateTime& p_time)
{
    const QDateTime before = LevelTest::clockTime();
    if (before.isValid() && before < p_time)
        advance(before.msecsTo(p_time));
    LevelTest::setClock(p_time);
}

// The wall clock set, as a technician or the network sets it: the monotonic clock does not move.
inline void stepWallClock(const QDateTime& p_time)
{
    LevelTest::setClock(p_time);
}

// ---- manager ---------------------------------------------------------------------------------------

// A new manager, built under the current default locale, without correction rows beyond row 0.
inline DataMusicRecordMgr* freshManager()
{
    DataMusicRecordMgr::destroyInstance();
    return DataMusicRecordMgr::instance();
}

inline QLocale french()
{
    return QLocale(QLocale::French, QLocale::France);
}

inline QLocale english()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

// ---- results ---------------------------------------------------------------------------------------

inline QDateTime at(int p_hour, int p_minute, int p_second, int p_ms = 0)
{
    return QDateTime(QDate(2025, 3, 7), QTime(p_hour, p_minute, p_second, p_ms));
}

inline MusicLevelResults levels(const QDateTime& p_timestamp, double p_slowLAeq, double p_slowLCeq)
{
    MusicLevelResults results;
    results.timestamp = p_timestamp;
    results.slowLAeq = p_slowLAeq;
    results.slowLCeq = p_slowLCeq;
    results.bands = SignalProcessingToolbox::octaveBands(1, -5, 4);
    return results;
}

inline MusicLevelResults levels(const QDateTime& p_timestamp, double p_minuteLAeq, double p_slowLAeq,
                                double p_minuteLCeq, double p_slowLCeq, double p_minuteLeq,
                                const QVector<double>& p_minuteSpectrum)
{
    MusicLevelResults results = levels(p_timestamp, p_slowLAeq, p_slowLCeq);
    results.minuteLAeq = p_minuteLAeq;
    results.minuteLCeq = p_minuteLCeq;
    results.minuteLeq = p_minuteLeq;
    results.minuteSpectrum = p_minuteSpectrum;
    return results;
}

// p_results as the level module gives them p_seconds after its measurement began: the first results
// of a measurement stand at 0 s, and the slow level is tested for overruns once more than the slow
// window and a minute were measured before it.
inline MusicLevelResults measuredFor(MusicLevelResults p_results, int p_seconds)
{
    p_results.measuredSeconds = p_seconds + 1;
    return p_results;
}

// A loaded calibration. The totals are set as a producer would publish them; the manager copies
// them and computes none.
inline MusicCorrectionResults loadedCalibration()
{
    MusicCorrectionResults c;
    c.dBAMaxRoom = {40.5, 52.25, 61.75, 70, 78.4, 84.1, 83.6, 79.2, 71.3, 60.015};
    c.dBAMaxConsole = {43, 55.5, 64.2, 72.8, 80.1, 85.9, 84.4, 80.05, 72.6, 60.025};
    c.dBACorrection = {-2.5, -3.25, -2.45, -2.8, -1.7, -1.8, -0.8, -0.85, -1.3, -0.01};
    c.dBCMaxRoom = {75.2, 78.6, 80.1, 82.3, 84, 86.45, 85.1, 82.9, 76.4, 66.8};
    c.dBCMaxConsole = {76, 79.5, 81, 83, 85.25, 87.5, 86, 83.5, 77, 67.2};
    c.dBCCorrection = {-0.8, -0.9, -0.9, -0.7, -1.25, -1.05, -0.9, -0.6, -0.6, -0.4};
    c.dBMaxRoom = c.dBCMaxRoom;
    c.dBMaxConsole = c.dBCMaxConsole;
    c.dBCorrection = c.dBCCorrection;
    c.dBAMaxRoomTotal = 89.37;
    c.dBAMaxConsoleTotal = 91.08;
    c.dBACorrectionTotal = -1.71;
    c.dBCMaxRoomTotal = 93.95;
    c.dBCMaxConsoleTotal = 94.83;
    c.dBCCorrectionTotal = -0.88;
    c.id = QStringLiteral("alsa_input.usb-Mic-00");
    c.etb = QStringLiteral("Le Café Noir");
    c.location = QStringLiteral("Grande salle");
    c.fileName = QStringLiteral("musiccalibration_2024_02_01_18_30_00.txt");
    c.date = QDateTime(QDate(2024, 2, 1), QTime(18, 30));
    return c;
}

// ---- files -----------------------------------------------------------------------------------------

inline QByteArray fixture(const QString& p_name)
{
    return readFile(QStringLiteral(TEST_SOURCE_DIR "/fixtures/") + p_name);
}

// A new empty folder below the test root.
inline QString newFolder(const QString& p_name)
{
    static int counter = 0;
    const QString path = TestEnvironment::root() + QStringLiteral("/records-%1-").arg(++counter) + p_name;
    QDir().mkpath(path);
    return path;
}

// Every file below p_folder, as paths relative to it, sorted.
inline QStringList filesBelow(const QString& p_folder)
{
    QStringList files;
    QDirIterator it(p_folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(p_folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// ---- signals ---------------------------------------------------------------------------------------

// Records every signal of the manager, by name, in the order of emission.
class SignalRecorder : public QObject
{
public:
    explicit SignalRecorder(DataMusicRecordMgr* p_manager)
    {
        using M = DataMusicRecordMgr;
        listen(p_manager, &M::correctionNameChanged, "correctionNameChanged");
        listen(p_manager, &M::correctionDateTimeChanged, "correctionDateTimeChanged");
        listen(p_manager, &M::recordTimeChanged, "recordTimeChanged");
        listen(p_manager, &M::lAeqOverrunTimeChanged, "lAeqOverrunTimeChanged");
        listen(p_manager, &M::lAeqOverrunCountChanged, "lAeqOverrunCountChanged");
        listen(p_manager, &M::lCeqOverrunTimeChanged, "lCeqOverrunTimeChanged");
        listen(p_manager, &M::lCeqOverrunCountChanged, "lCeqOverrunCountChanged");
    }

    QStringList take()
    {
        const QStringList taken = events;
        events.clear();
        return taken;
    }

    QStringList events;

private:
    void listen(DataMusicRecordMgr* p_manager, void (DataMusicRecordMgr::*p_signal)(), const char* p_name)
    {
        connect(p_manager, p_signal, this, [this, p_name] { events.append(QString::fromLatin1(p_name)); });
    }
};

} // namespace RecordTest
