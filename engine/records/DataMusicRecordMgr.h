#pragma once

#include "processing/MusicCorrectionResults.h"
#include "processing/MusicLevelResults.h"
#include "records/RecordFormat.h"
#include "records/RecordWriter.h"
#include "time/MonotonicClock.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimer>

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>

class CorrectionResult;

// The process-wide record manager. From the level module's per-second results it keeps the record
// clock and counts the overruns of the slow LAeq and LCeq over their limits; from its correction
// results it fills the correction table (seven labelled rows shown on the correction page); and it
// writes the record file: a header when the file is new, one line a minute while a record runs and
// a summary when it stops.
//
// The measurement facade connects it, gives it the limits, the integration times, the base folder
// and the event name, and starts and stops records. Everything runs on the GUI thread.
class DataMusicRecordMgr : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString correctionName READ correctionName NOTIFY correctionNameChanged)
    Q_PROPERTY(QDateTime correctionDateTime READ correctionDateTime NOTIFY correctionDateTimeChanged)
    Q_PROPERTY(QTime recordTime READ recordTime NOTIFY recordTimeChanged)
    Q_PROPERTY(QTime lAeqOverrunTime READ lAeqOverrunTime NOTIFY lAeqOverrunTimeChanged)
    Q_PROPERTY(int lAeqOverrunCount READ lAeqOverrunCount NOTIFY lAeqOverrunCountChanged)
    Q_PROPERTY(QTime lCeqOverrunTime READ lCeqOverrunTime NOTIFY lCeqOverrunTimeChanged)
    Q_PROPERTY(int lCeqOverrunCount READ lCeqOverrunCount NOTIFY lCeqOverrunCountChanged)

public:
    static constexpr int recordIntervalMs = 60000;
    // An overrun is a slow level more than this above its limit.
    static constexpr double overrunMargin = 0.5;
    // Results come once a second, each standing for the second of sound before it. A longer silence
    // between two of them (a lost microphone, measuring stopped, a frozen audio server) was not
    // measured: it counts in no overrun, and the minute lines written meanwhile flag none.
    static constexpr qint64 resultGapMs = 3000;
    static constexpr qint64 blockMs = 1000;
    // How often a minute line that waits for its results looks whether they still come.
    static constexpr int awaitCheckMs = 1000;
    // Minute lines kept while the file cannot be written: one week.
    static constexpr int maxPendingLines = RecordWriter::maxPendingLines;

    // The one manager, created on first use and destroyed with the application object.
    static DataMusicRecordMgr* instance();
    // Destroys the manager (an open record file is closed without its summary); the next instance()
    // builds a new one. Tests use it for a fresh manager.
    static void destroyInstance();
    // The interval of the minute lines for records started from now on, and of the tries to finish
    // records stopped on a full disk; 0 restores 60000 ms. Tests only.
    static void setRecordIntervalForTesting(int p_ms);

    ~DataMusicRecordMgr() override;

    // Properties.
    QString correctionName() const { return m_correctionName; }
    QDateTime correctionDateTime() const { return m_correctionDateTime; }
    // Times of day: a total of 24 hours or more has no valid value (and is written as nothing).
    QTime recordTime() const;
    QTime lAeqOverrunTime() const;
    int lAeqOverrunCount() const { return m_lAeqOverrun.count; }
    QTime lCeqOverrunTime() const;
    int lCeqOverrunCount() const { return m_lCeqOverrun.count; }

    // What the facade sets before each record. The event name is kept as safe for a folder and a
    // file name (RecordFormat::safeEventName); an empty name makes a continuous record.
    QString eventName() const { return m_eventName; }
    void setEventName(const QString& p_eventName);
    QDir baseDir() const { return m_baseDir; }
    void setBaseDir(const QDir& p_baseDir) { m_baseDir = p_baseDir; }
    // Overruns are counted against the limits as they are now; one changed while a record runs
    // (the settings file edited meanwhile) is logged, since the record's earlier minutes were
    // counted against the one before.
    double lAeqLimit() const { return m_lAeqLimit; }
    void setLAeqLimit(double p_limit);
    double lCeqLimit() const { return m_lCeqLimit; }
    void setLCeqLimit(double p_limit);
    // The record and slow integration times in seconds. The slow one delays overrun testing and
    // names the slow columns of the record file; the record one names the other columns.
    void setIntegrationTimes(int p_recordSeconds, int p_slowSeconds);
    int recordSeconds() const { return m_recordSeconds; }
    int slowSeconds() const { return m_slowSeconds; }

    // What the facade reads: the folder of the current record file, the local date and time of the
    // first results of the counting period (invalid while waiting for them) and the milliseconds
    // since then on the monotonic clock (0 while waiting), which a step of the wall clock leaves
    // alone.
    QDir recordDir() const { return m_recordDir; }
    QDateTime recordStart() const { return m_recordStart; }
    qint64 recordElapsedMs() const { return m_recordClock.elapsed(); }

    // The correction table: keys 0 to count - 1. Row objects are never deleted: one that has been
    // replaced may still be shown until the interface reads the list again.
    int correctionCount() const { return m_rows.size(); }
    CorrectionResult* correction(int p_key) const { return m_rows.value(p_key); }
    // Blanks the rows that a new calibration step replaces: -1 blanks rows 1 to 6 and forgets the
    // calibration's name and date, 1 and 7 blank rows 1 to 6 and forget the date, 5 blanks the
    // console and correction rows 2, 3, 5 and 6; any other state changes nothing.
    void resetCorrections(int p_state);

    // Starts a new counting period: no record start, no overruns, no lines, minute timer stopped.
    void resetCounters();
    // When the input measured last captured sound (MonotonicClock), whether or not it has been
    // measured yet; none while it captures nothing. The facade gives it. A minute line that falls
    // due while sound captured after the latest results is still on its way to results (the
    // thread that measures it was held, by a display that does not answer for instance) waits for
    // them: it is written, late, with the levels of its own minute, instead of repeating the last
    // levels measured.
    using CaptureHorizon = std::function<std::optional<qint64>()>;
    void setCaptureHorizon(CaptureHorizon p_horizon) { m_captureHorizon = std::move(p_horizon); }

    // Opens the record file of today (writing its header when it is new) and starts the minute
    // lines; a minute that ends before the record's own first results writes none. When the folder
    // or the file cannot be made or written, error() says so and the record runs on: each minute
    // line tries again, and the lines not yet written are kept until then.
    void startRecord();
    // Writes the lines still waiting and the summary of the record into the file and closes it,
    // then resets the counters. What cannot be written now (a full disk) is kept and tried again
    // every minute while the program runs, before anything later goes into the same file.
    void stopRecord();

    // The state of the current record, for tests and diagnostics.
    QString recordFileName() const { return m_recordFileName; }
    bool isRecordFileOpen() const { return m_record && m_record->isOpen(); }
    bool isRecordTimerActive() const { return m_recordTimer.isActive(); }
    int recordTimerInterval() const { return m_recordTimer.interval(); }
    int lineCount() const { return m_lineCount; }
    // Minute lines that fell due and wait for the results of their minute.
    int awaitedLineCount() const { return int(m_awaitedLines.size()); }
    // Minute lines of the current record waiting for a file that could not be written.
    int pendingLineCount() const { return m_record ? m_record->pendingLineCount() : 0; }
    // Stopped records whose lines or summary still wait for their file.
    int unfinishedRecordCount() const { return int(m_unfinished.size()); }
    bool isRetryTimerActive() const { return m_retryTimer.isActive(); }
    // The time stamp of the results of the current record's last minute line (invalid before its
    // first line), or of the last record's.
    QDateTime lastLineTime() const { return m_lastLineTime; }
    // Whether the latest results are still those of the sound being measured: none has been missing
    // for longer than a gap.
    bool isMeasuring() const;
    QChar separator() const { return m_format.separator(); }

signals:
    void correctionNameChanged();
    void correctionDateTimeChanged();
    void recordTimeChanged();
    void lAeqOverrunTimeChanged();
    void lAeqOverrunCountChanged();
    void lCeqOverrunTimeChanged();
    void lCeqOverrunCountChanged();
    // A record that cannot keep its data (folder or file not writable, disk full): a text for the
    // user, through the translator. Once per failure: again only after everything kept meanwhile
    // has been written.
    void error(const QString& p_message);
    // Everything kept after a failure has been written: a text for the user, through the
    // translator, so that the failure is not the last word on screen.
    void writingResumed(const QString& p_message);

public slots:
    // Record clock and overruns, once per second of a measurement; the minute lines that waited
    // for results captured before these.
    void onMusicLevelResultsReady(const MusicLevelResults& p_results);
    // The minute line due now: written with the latest results, or, while the results of its
    // minute are still on their way, left to them.
    void onRecordTimerTimeout();
    // Fills the correction rows from a calibration.
    void onMusicCorrectionResultsReady(const MusicCorrectionResults& p_results);

private:
    // Sets p_limit (LAeq or LCeq, named by p_name), logged when it changes while a record runs.
    void setLimit(double& p_limit, double p_value, const char* p_name);

    // One overrun quantity (LAeq or LCeq): how many overruns started and how long they lasted, in
    // measured time: the monotonic time from result to result while it lasts, without the gaps.
    struct Overrun
    {
        int count = 0;
        bool running = false; // an overrun lasts
        qint64 totalMs = 0;   // the finished overruns and the running one, up to the latest results
        qint64 timeMs() const { return totalMs; }
    };

    DataMusicRecordMgr();

    // Whether results arriving now are tested for overruns: the measurement behind their slow level
    // has filled its window, with a minute to spare.
    bool isOverrunTested(const MusicLevelResults& p_results) const;
    static bool isOverrun(double p_level, double p_limit);
    // Adds p_stepMs, the measured time since the previous results, to a running overrun, and starts
    // or ends one. Returns true when a new overrun started.
    static bool updateOverrun(Overrun& p_overrun, bool p_over, qint64 p_stepMs);
    // The measured time that results arriving now add: the time since the previous ones, or one
    // block after a gap.
    qint64 measuredStep(qint64 p_nowMs) const;
    void setRowValues(int p_key, const QVector<double>& p_bands, const QVariant& p_lAeq,
                      const QVariant& p_lCeq);
    CorrectionResult* newRow(int p_key, const QVariantList& p_values);
    QVariantList blankValues() const;
    RecordFormat::Header header() const;
    RecordFormat::Summary summary() const;
    // The local time of the first results on the clock of the latest ones: the record start, unless
    // the wall clock was set in between.
    QDateTime measuredStart() const;
    // How far the wall clock may drift from the monotonic one over a record before it counts as set.
    static constexpr qint64 clockStepMs = 2000;
    // Writes what waits, the stopped records first, in the order they stopped: a record never
    // writes into a file before an earlier one that still waits for it.
    void writeWaiting();
    // True when the record wrote everything that waited.
    bool write(RecordWriter& p_record);
    void reportFailure(const RecordWriter& p_record);
    // Tells the user once everything kept since a reported failure has been written.
    void checkResumed();
    void onRetryTimerTimeout();
    int timerInterval() const;

    // The minute timer: a line for every due time passed, however late it fires.
    void onLineTimerTimeout();
    void armLineTimer();
    // The line due at p_dueMs, the next one: written now, or left waiting for its results.
    void takeLine(qint64 p_dueMs);
    // Writes the line due at p_dueMs with the latest results (none before the record's first).
    void writeLine(qint64 p_dueMs);
    // Results captured at p_capturedMs have come: the lines due before them are written with the
    // results before them.
    void writeLinesDueBefore(qint64 p_capturedMs);
    // Whether sound the input captured after the latest results is still on its way to results.
    bool resultsPending() const;
    void onAwaitTimeout();
    // Writes the lines still waiting with the latest results: their sound will not be measured.
    void writeAwaitedLines();

    QString m_eventName;
    std::unique_ptr<RecordWriter> m_record;                // the running record; none between records
    std::list<std::unique_ptr<RecordWriter>> m_unfinished; // stopped, still waiting for their file
    QTimer m_retryTimer;                                   // tries them again while any waits
    QString m_recordFileName;
    QDateTime m_recordOpened; // local date and time at which the running record started
    bool m_failureReported = false;
    QDir m_baseDir;
    QDir m_recordDir;
    ElapsedClock m_recordClock;
    QDateTime m_recordStart;
    qint64 m_recordOpenedMs = 0;    // monotonic time of the running record's start
    qint64 m_firstResultsMs = 0;    // monotonic time of the first results of the counting period
    qint64 m_lastResultsMs = 0;     // and of the latest ones; both meaningless while m_recordStart is invalid
    QDateTime m_lastResultsWall;    // the wall clock when the latest ones came
    bool m_lastResultsOver = false; // the latest results were tested and over a limit
    QDateTime m_lastLineTime;
    QString m_correctionName;
    QDateTime m_correctionDateTime;
    QMap<int, CorrectionResult*> m_rows;
    QMap<int, QString> m_rowLabels;
    Overrun m_lAeqOverrun;
    Overrun m_lCeqOverrun;
    MusicLevelResults m_lastResults;
    QTimer m_recordTimer; // single shot, armed for the next line's due time
    int m_lineCount = 0;
    qint64 m_lineDueMs = 0;            // monotonic time at which the next minute line falls due
    std::deque<qint64> m_awaitedLines; // due times of the lines that wait for their results
    QTimer m_awaitTimer;               // looks again whether those results still come
    CaptureHorizon m_captureHorizon;
    QString m_etb;
    QString m_location;
    QString m_deviceId;
    int m_slowSeconds = 0;
    int m_recordSeconds = 0;
    double m_lAeqLimit = 0.0;
    double m_lCeqLimit = 0.0;
    RecordFormat m_format; // the record locale and its separator, fixed at construction
};
