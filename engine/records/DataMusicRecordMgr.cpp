#include "DataMusicRecordMgr.h"

#include "storage/SystemErrorText.h"

#include "records/CorrectionResult.h"
#include "time/Clock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

DataMusicRecordMgr* s_instance = nullptr;
int s_recordIntervalForTesting = 0;

constexpr qint64 msPerDay = 24 * 3600 * 1000;

// The labels of the correction rows, keys 0 to 6, as the record file writes them; the table on
// screen shows them through the catalogue.
const char* const rowLabelTexts[] = {
    QT_TRANSLATE_NOOP("DataMusicRecordMgr", "Octave ( Hz )"),
    QT_TRANSLATE_NOOP("DataMusicRecordMgr", "Mesures salle ( dBA )"),
    QT_TRANSLATE_NOOP("DataMusicRecordMgr", "Mesures console ( dBA )"),
    QT_TRANSLATE_NOOP("DataMusicRecordMgr", "Correction appliquee ( dBA )"),
    QT_TRANSLATE_NOOP("DataMusicRecordMgr", "Mesures salle ( dBC )"),
    QT_TRANSLATE_NOOP("DataMusicRecordMgr", "Mesures console ( dBC )"),
    QT_TRANSLATE_NOOP("DataMusicRecordMgr", "Correction appliquee ( dBC )"),
};
constexpr int rowCount = int(sizeof(rowLabelTexts) / sizeof(rowLabelTexts[0]));

// Row objects live until the program ends, as the interface may still hold a replaced one. They
// are kept here, in a list that is never destroyed either, so that they stay reachable.
std::vector<CorrectionResult*>& allRows()
{
    static auto* rows = new std::vector<CorrectionResult*>;
    return *rows;
}

QTime timeOfDay(qint64 p_ms)
{
    if (p_ms < 0 || p_ms >= msPerDay)
        return QTime();
    return QTime::fromMSecsSinceStartOfDay(int(p_ms));
}

QVariantList rowValues(const QVector<double>& p_bands, const QVariant& p_lAeq, const QVariant& p_lCeq)
{
    QVariantList values;
    values.reserve(p_bands.size() + 2);
    for (double value : p_bands)
        values.append(value);
    values << p_lAeq << p_lCeq;
    return values;
}

} // namespace

DataMusicRecordMgr* DataMusicRecordMgr::instance()
{
    if (!s_instance) {
        s_instance = new DataMusicRecordMgr;
        // Gone with the application object, while the event dispatcher of its timer still exists.
        static const bool registered = (qAddPostRoutine(&DataMusicRecordMgr::destroyInstance), true);
        Q_UNUSED(registered)
    }
    return s_instance;
}

void DataMusicRecordMgr::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

void DataMusicRecordMgr::setRecordIntervalForTesting(int p_ms)
{
    s_recordIntervalForTesting = p_ms;
}

DataMusicRecordMgr::DataMusicRecordMgr() : QObject(nullptr), m_baseDir(QDir::current())
{
    for (int key = 0; key < rowCount; ++key)
        m_rowLabels.insert(key, QString::fromLatin1(rowLabelTexts[key]));
    newRow(0, {31, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000, QStringLiteral("LAeq"),
               QStringLiteral("LCeq")});
    // Armed for each line's due time, to the millisecond: the lines stay a minute apart.
    m_recordTimer.setSingleShot(true);
    m_recordTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_recordTimer, &QTimer::timeout, this, &DataMusicRecordMgr::onLineTimerTimeout);
    m_awaitTimer.setSingleShot(true);
    m_awaitTimer.setInterval(awaitCheckMs);
    connect(&m_awaitTimer, &QTimer::timeout, this, &DataMusicRecordMgr::onAwaitTimeout);
    connect(&m_retryTimer, &QTimer::timeout, this, &DataMusicRecordMgr::onRetryTimerTimeout);
    resetCounters();
}

// An open record file closes with its writer, without a summary.
DataMusicRecordMgr::~DataMusicRecordMgr()
{
    // A last try for the records stopped on a full disk: the space may have come back since the
    // last minute.
    QSet<QString> waitedFor;
    for (const std::unique_ptr<RecordWriter>& record : m_unfinished) {
        if (!waitedFor.contains(record->filePath()) && record->write())
            continue;
        waitedFor.insert(record->filePath());
        qWarning().noquote() << QStringLiteral("Record lost at exit, %1 minute lines and its summary never "
                                               "written : %2")
                                    .arg(record->pendingLineCount())
                                    .arg(record->filePath());
    }
    if (m_record && m_record->pendingLineCount() > 0)
        qWarning().noquote() << QStringLiteral("Record closed at exit, %1 minute lines never written : %2")
                                    .arg(m_record->pendingLineCount())
                                    .arg(m_record->filePath());
}

QTime DataMusicRecordMgr::recordTime() const
{
    return timeOfDay(m_recordClock.elapsed());
}

QTime DataMusicRecordMgr::lAeqOverrunTime() const
{
    return timeOfDay(m_lAeqOverrun.timeMs());
}

QTime DataMusicRecordMgr::lCeqOverrunTime() const
{
    return timeOfDay(m_lCeqOverrun.timeMs());
}

void DataMusicRecordMgr::setEventName(const QString& p_eventName)
{
    m_eventName = RecordFormat::safeEventName(p_eventName);
}

void DataMusicRecordMgr::setLAeqLimit(double p_limit)
{
    setLimit(m_lAeqLimit, p_limit, "LAeq");
}

void DataMusicRecordMgr::setLCeqLimit(double p_limit)
{
    setLimit(m_lCeqLimit, p_limit, "LCeq");
}

void DataMusicRecordMgr::setLimit(double& p_limit, double p_value, const char* p_name)
{
    if (m_record && p_value != p_limit)
        qInfo().noquote() << QStringLiteral("Limit in force changed while recording : %1 %2 dB, was %3 dB")
                                 .arg(QLatin1String(p_name))
                                 .arg(p_value)
                                 .arg(p_limit);
    p_limit = p_value;
}

void DataMusicRecordMgr::setIntegrationTimes(int p_recordSeconds, int p_slowSeconds)
{
    m_recordSeconds = p_recordSeconds;
    m_slowSeconds = p_slowSeconds;
}

// ---- record clock and overruns -------------------------------------------------------------------

bool DataMusicRecordMgr::isOverrunTested(const MusicLevelResults& p_results) const
{
    // The slow levels mean something once the measurement behind them has filled their window, with
    // a minute to spare. That age is the measurement's, not the record's: an automatic record that
    // starts again after a pause between two songs meets a slow level that has long been full, and
    // counts from its first results. The seconds are counted, not read on a clock: a wall clock set
    // meanwhile changes nothing, and the time without results (a lost microphone) adds none.
    if (!m_recordStart.isValid() || !p_results.timestamp.isValid())
        return false;
    // The seconds measured before these results, as the first results of a fresh measurement stand
    // at the start of its window.
    const int secondsBefore = p_results.measuredSeconds - 1;
    return secondsBefore > m_slowSeconds + 60;
}

bool DataMusicRecordMgr::isOverrun(double p_level, double p_limit)
{
    return p_level > p_limit + overrunMargin;
}

bool DataMusicRecordMgr::updateOverrun(Overrun& p_overrun, bool p_over, qint64 p_stepMs)
{
    // The span up to these results belongs to a running overrun, whether it goes on or ends here:
    // an overrun lasts from its first results to the first results below the limit.
    if (p_overrun.running)
        p_overrun.totalMs += p_stepMs;
    if (p_over == p_overrun.running)
        return false;
    p_overrun.running = p_over;
    if (p_over)
        ++p_overrun.count;
    return p_over;
}

qint64 DataMusicRecordMgr::measuredStep(qint64 p_nowMs) const
{
    const qint64 sinceLast = p_nowMs - m_lastResultsMs;
    // After a gap the results stand for their own second only: the silence before it was not
    // measured.
    return sinceLast >= 0 && sinceLast <= resultGapMs ? sinceLast : blockMs;
}

bool DataMusicRecordMgr::isMeasuring() const
{
    return m_recordStart.isValid() && MonotonicClock::nowMs() - m_lastResultsMs <= resultGapMs;
}

void DataMusicRecordMgr::onMusicLevelResultsReady(const MusicLevelResults& p_results)
{
    const qint64 nowMs = MonotonicClock::nowMs();
    // Results may come long after their sound (the thread that measures it was held): they count
    // at the time it was captured.
    const qint64 measuredMs = p_results.capturedMs.value_or(nowMs);
    if (p_results.capturedMs)
        writeLinesDueBefore(measuredMs);
    qint64 stepMs = 0;
    if (!m_recordStart.isValid()) {
        m_recordStart = Clock::now();
        m_recordClock.start();
        m_firstResultsMs = nowMs;
        if (m_record) {
            // A record may wait long for its first second (an audio server that is not there yet): the
            // log tells from when it really measured.
            const qint64 waitedMs = nowMs - m_recordOpenedMs;
            qInfo().noquote() << QStringLiteral("Record measured from %1 : started %2, nothing measured "
                                                "for %3 s before")
                                     .arg(m_recordStart.toString(QStringLiteral("hh:mm:ss")),
                                          m_recordOpened.toString(QStringLiteral("hh:mm:ss")))
                                     .arg(waitedMs / 1000);
        }
    } else {
        stepMs = measuredStep(measuredMs);
    }
    m_lastResultsMs = measuredMs;
    // The wall clock at the time the sound was captured, as the monotonic time is.
    m_lastResultsWall = Clock::now().addMSecs(measuredMs - nowMs);
    emit recordTimeChanged();

    m_lastResultsOver = false;
    if (isOverrunTested(p_results)) {
        const bool lAeqOver = isOverrun(p_results.slowLAeq, m_lAeqLimit);
        const bool lAeqCounted = m_lAeqOverrun.running;
        if (updateOverrun(m_lAeqOverrun, lAeqOver, stepMs))
            emit lAeqOverrunCountChanged();
        if (lAeqOver || lAeqCounted)
            emit lAeqOverrunTimeChanged();

        const bool lCeqOver = isOverrun(p_results.slowLCeq, m_lCeqLimit);
        const bool lCeqCounted = m_lCeqOverrun.running;
        if (updateOverrun(m_lCeqOverrun, lCeqOver, stepMs))
            emit lCeqOverrunCountChanged();
        if (lCeqOver || lCeqCounted)
            emit lCeqOverrunTimeChanged();
        m_lastResultsOver = lAeqOver || lCeqOver;
    }
    m_lastResults = p_results;
}

void DataMusicRecordMgr::resetCounters()
{
    m_recordStart = QDateTime();
    m_lAeqOverrun = Overrun();
    m_lCeqOverrun = Overrun();
    emit lAeqOverrunCountChanged();
    emit lAeqOverrunTimeChanged();
    emit lCeqOverrunCountChanged();
    emit lCeqOverrunTimeChanged();
    m_recordClock.invalidate();
    m_lastResultsOver = false;
    emit recordTimeChanged();
    m_recordTimer.stop();
    m_awaitTimer.stop();
    m_awaitedLines.clear();
    m_lineCount = 0;
}

// ---- correction table ------------------------------------------------------------------------------

CorrectionResult* DataMusicRecordMgr::newRow(int p_key, const QVariantList& p_values)
{
    auto* row = new CorrectionResult(tr(rowLabelTexts[p_key]), p_values);
    allRows().push_back(row);
    m_rows.insert(p_key, row);
    return row;
}

QVariantList DataMusicRecordMgr::blankValues() const
{
    QVariantList values;
    for (int i = 0; i < m_rows.value(0)->measureList().size(); ++i)
        values.append(QString());
    return values;
}

void DataMusicRecordMgr::setRowValues(int p_key, const QVector<double>& p_bands, const QVariant& p_lAeq,
                                      const QVariant& p_lCeq)
{
    if (p_bands.isEmpty())
        return;
    CorrectionResult* row = m_rows.value(p_key);
    if (!row)
        row = newRow(p_key, blankValues());
    row->setMeasureList(rowValues(p_bands, p_lAeq, p_lCeq));
}

void DataMusicRecordMgr::onMusicCorrectionResultsReady(const MusicCorrectionResults& p_results)
{
    const QVariant zero(0);
    setRowValues(1, p_results.dBAMaxRoom, p_results.dBAMaxRoomTotal, zero);
    setRowValues(2, p_results.dBAMaxConsole, p_results.dBAMaxConsoleTotal, zero);
    setRowValues(3, p_results.dBACorrection, p_results.dBACorrectionTotal, zero);
    setRowValues(4, p_results.dBCMaxRoom, zero, p_results.dBCMaxRoomTotal);
    setRowValues(5, p_results.dBCMaxConsole, zero, p_results.dBCMaxConsoleTotal);
    setRowValues(6, p_results.dBCCorrection, zero, p_results.dBCCorrectionTotal);

    m_etb = p_results.etb;
    m_location = p_results.location;
    m_deviceId = p_results.id;
    m_correctionName = p_results.fileName;
    m_correctionDateTime = p_results.date;
    emit correctionNameChanged();
    emit correctionDateTimeChanged();
}

void DataMusicRecordMgr::resetCorrections(int p_state)
{
    QVector<int> keys;
    switch (p_state) {
    case -1:
        m_correctionDateTime = QDateTime();
        emit correctionDateTimeChanged();
        m_correctionName.clear();
        emit correctionNameChanged();
        keys = {1, 2, 3, 4, 5, 6};
        break;
    case 1: // room calibration
    case 7: // ready for measurement
        m_correctionDateTime = QDateTime();
        emit correctionDateTimeChanged();
        keys = {1, 2, 3, 4, 5, 6};
        break;
    case 5: // console calibration: the room rows stay
        keys = {2, 3, 5, 6};
        break;
    default:
        return;
    }
    for (int key : keys)
        newRow(key, blankValues());
}

// ---- record file -----------------------------------------------------------------------------------

RecordFormat::Header DataMusicRecordMgr::header() const
{
    RecordFormat::Header header;
    header.etb = m_etb;
    header.location = m_location;
    header.deviceId = m_deviceId;
    header.eventName = m_eventName;
    header.recordSeconds = m_recordSeconds;
    header.slowSeconds = m_slowSeconds;
    header.correctionDateTime = m_correctionDateTime;
    for (int key = 0; key < rowCount; ++key) {
        RecordFormat::CorrectionRow row;
        row.label = m_rowLabels.value(key);
        const CorrectionResult* result = m_rows.value(key);
        row.values = result ? result->measureList() : blankValues();
        row.numeric = key != 0;
        header.corrections.append(row);
    }
    return header;
}

QDateTime DataMusicRecordMgr::measuredStart() const
{
    // The wall clock may have been set between the first results and the last ones (a technician,
    // a network coming up late; daylight saving does not count, instants are compared). The summary
    // gives its start and its end on one clock, that of its last results (its end): the record's
    // span is the monotonic clock's, so its start is then its end less that span, never after it.
    const qint64 monotonicMs = m_lastResultsMs - m_firstResultsMs;
    const QDateTime end = m_lastResults.timestamp;
    if (!end.isValid() || qAbs(m_recordStart.msecsTo(m_lastResultsWall) - monotonicMs) <= clockStepMs)
        return m_recordStart;
    return end.addMSecs(-monotonicMs);
}

RecordFormat::Summary DataMusicRecordMgr::summary() const
{
    RecordFormat::Summary summary;
    if (m_recordStart.isValid()) {
        // From the first measured second to the last one, as the overruns are counted.
        summary.recordStart = measuredStart();
        summary.lastLineTime = m_lastResults.timestamp;
    } else {
        // A record that got no results at all still tells when it ran: from its start to its stop.
        summary.recordStart = m_recordOpened;
        summary.lastLineTime = Clock::now();
    }
    summary.lAeqLimit = m_lAeqLimit;
    summary.lAeqOverrunCount = m_lAeqOverrun.count;
    summary.lAeqOverrunTime = lAeqOverrunTime();
    summary.lCeqLimit = m_lCeqLimit;
    summary.lCeqOverrunCount = m_lCeqOverrun.count;
    summary.lCeqOverrunTime = lCeqOverrunTime();
    // The lines still waiting go in before the summary.
    summary.lineCount = m_lineCount + (m_record ? m_record->pendingLineCount() : 0);
    return summary;
}

int DataMusicRecordMgr::timerInterval() const
{
    return s_recordIntervalForTesting > 0 ? s_recordIntervalForTesting : recordIntervalMs;
}

void DataMusicRecordMgr::startRecord()
{
    resetCounters();
    if (m_record)
        return;

    m_recordOpened = Clock::now();
    m_recordOpenedMs = MonotonicClock::nowMs();
    // The time of this record's last minute line, never of an earlier record's.
    m_lastLineTime = QDateTime();
    m_record = std::make_unique<RecordWriter>(
        RecordFormat::location(m_baseDir.path(), m_recordOpened.date(), m_eventName),
        m_format.header(header()));
    writeWaiting();
    // Without a file the counters and the timer still run; each minute line tries again.
    m_lineDueMs = MonotonicClock::nowMs() + timerInterval();
    armLineTimer();
}

// ---- minute lines ----------------------------------------------------------------------------------

void DataMusicRecordMgr::armLineTimer()
{
    if (m_record)
        m_recordTimer.start(
            int(std::clamp<qint64>(m_lineDueMs - MonotonicClock::nowMs(), 0, timerInterval())));
}

void DataMusicRecordMgr::onLineTimerTimeout()
{
    // A timer held past several due times (its thread busy, or waiting on a display that does not
    // answer) fires once: each of those lines is taken, in order.
    const qint64 nowMs = MonotonicClock::nowMs();
    do
        takeLine(std::min(m_lineDueMs, nowMs));
    while (m_record && m_lineDueMs <= nowMs);
    armLineTimer();
}

void DataMusicRecordMgr::onRecordTimerTimeout()
{
    takeLine(MonotonicClock::nowMs());
    armLineTimer();
}

void DataMusicRecordMgr::takeLine(qint64 p_dueMs)
{
    if (!m_record)
        return;
    m_lineDueMs += timerInterval();
    // The sound of the minute is captured but not measured yet: the results that come cut the
    // line. Lines keep their order: once one waits, the next ones wait behind it.
    if (!m_awaitedLines.empty() || resultsPending()) {
        m_awaitedLines.push_back(p_dueMs);
        if (!m_awaitTimer.isActive())
            m_awaitTimer.start();
        return;
    }
    writeLine(p_dueMs);
}

void DataMusicRecordMgr::writeLine(qint64 p_dueMs)
{
    // A record holds only its own seconds: until its first results arrive it writes no line,
    // rather than the last second of whatever was measured before it.
    if (!m_record || !m_recordStart.isValid())
        return;
    const MusicLevelResults results = m_lastResults;
    m_lastLineTime = results.timestamp;
    // A line that repeats the last measured second, nothing measured when it fell due, is no
    // overrun, as the time without results counts in none.
    const bool overrun = m_lastResultsOver && p_dueMs - m_lastResultsMs <= resultGapMs;
    m_record->addLine(m_format.minuteLine(results, overrun));
    writeWaiting();
}

void DataMusicRecordMgr::writeLinesDueBefore(qint64 p_capturedMs)
{
    if (!m_record)
        return;
    const auto time = [](qint64 p_ago) {
        return Clock::now().addMSecs(-p_ago).toString(QStringLiteral("hh:mm:ss"));
    };
    const qint64 nowMs = MonotonicClock::nowMs();
    while (!m_awaitedLines.empty() && m_awaitedLines.front() <= p_capturedMs) {
        const qint64 dueMs = m_awaitedLines.front();
        m_awaitedLines.pop_front();
        qInfo().noquote() << QStringLiteral("Minute line of %1 written %2 s late, with the levels of its "
                                            "minute : the program was held while its sound was captured")
                                 .arg(time(nowMs - dueMs))
                                 .arg((nowMs - dueMs) / 1000);
        writeLine(dueMs);
    }
    if (m_awaitedLines.empty())
        m_awaitTimer.stop();
    // The timer may not have come yet to a line these results are past (it was held as well): they
    // cut it all the same, every second before them being in.
    bool written = false;
    while (m_awaitedLines.empty() && m_lineDueMs <= p_capturedMs) {
        const qint64 dueMs = m_lineDueMs;
        m_lineDueMs += timerInterval();
        writeLine(dueMs);
        written = true;
    }
    if (written)
        armLineTimer();
}

bool DataMusicRecordMgr::resultsPending() const
{
    const std::optional<qint64> capturedMs = m_captureHorizon ? m_captureHorizon() : std::nullopt;
    if (!capturedMs)
        return false;
    // Before its first results, a record waits for those of the sound since its start.
    const qint64 measuredMs = m_recordStart.isValid() ? m_lastResultsMs : m_recordOpenedMs;
    return *capturedMs - measuredMs > resultGapMs;
}

void DataMusicRecordMgr::onAwaitTimeout()
{
    if (m_awaitedLines.empty())
        return;
    if (resultsPending()) {
        m_awaitTimer.start();
        return;
    }
    // The sound the lines waited for became no results (dropped while the input settled, or the
    // input stopped): they repeat the latest levels, as every minute without results does.
    qWarning().noquote() << QStringLiteral("%1 minute lines written without results of their minute : "
                                           "the sound captured for them was not measured")
                                .arg(m_awaitedLines.size());
    writeAwaitedLines();
}

void DataMusicRecordMgr::writeAwaitedLines()
{
    m_awaitTimer.stop();
    while (!m_awaitedLines.empty()) {
        const qint64 dueMs = m_awaitedLines.front();
        m_awaitedLines.pop_front();
        writeLine(dueMs);
    }
}

void DataMusicRecordMgr::stopRecord()
{
    if (m_record) {
        // Sound still on its way to results belongs to no record any more: the lines that fell due
        // meanwhile repeat the latest levels (the timer, held too, may not have come to them).
        if (resultsPending()) {
            const qint64 nowMs = MonotonicClock::nowMs();
            while (m_lineDueMs <= nowMs)
                takeLine(m_lineDueMs);
            qWarning().noquote() << QStringLiteral("Record stopped while sound captured for it was not "
                                                   "measured yet (the program was held) : %1 minute lines "
                                                   "repeat the levels measured before")
                                        .arg(m_awaitedLines.size());
        }
        writeAwaitedLines();
        if (m_recordStart.isValid() && measuredStart() != m_recordStart)
            qWarning().noquote() << QStringLiteral("Wall clock set during the record : it started at %1 by "
                                                   "the clock then, %2 by the clock at its last second")
                                        .arg(m_recordStart.toString(QStringLiteral("hh:mm:ss")),
                                             measuredStart().toString(QStringLiteral("hh:mm:ss")));
        m_record->setSummary(m_format.summary(summary()));
        // Written now when it can be; else it waits with the records stopped before it.
        m_unfinished.push_back(std::move(m_record));
        writeWaiting();
    }
    resetCounters();
}

void DataMusicRecordMgr::onRetryTimerTimeout()
{
    writeWaiting();
}

void DataMusicRecordMgr::writeWaiting()
{
    // The files that an earlier record still waits for: a later one must not write before it.
    QSet<QString> waitedFor;
    for (auto it = m_unfinished.begin(); it != m_unfinished.end();) {
        RecordWriter& record = **it;
        if (!waitedFor.contains(record.filePath()) && write(record)) {
            it = m_unfinished.erase(it);
            continue;
        }
        waitedFor.insert(record.filePath());
        ++it;
    }
    if (m_record && !waitedFor.contains(m_record->filePath()))
        write(*m_record);

    if (m_unfinished.empty())
        m_retryTimer.stop();
    else if (!m_retryTimer.isActive())
        m_retryTimer.start(timerInterval());
    checkResumed();
}

bool DataMusicRecordMgr::write(RecordWriter& p_record)
{
    const bool written = p_record.write();
    if (&p_record == m_record.get()) {
        m_lineCount += p_record.linesJustWritten();
        if (p_record.isFolderReady()) {
            m_recordDir = QDir(p_record.location().folder);
            m_recordFileName = p_record.filePath();
        }
    }
    if (p_record.takeReplacedNotice())
        emit error(tr("The record file \"%1\" was saved by another program while recording. The record "
                      "goes on in the file now saved there; the lines it lacked have been added to it.")
                       .arg(QDir::toNativeSeparators(p_record.filePath())));
    if (!written)
        reportFailure(p_record);
    return written;
}

void DataMusicRecordMgr::reportFailure(const RecordWriter& p_record)
{
    // Once until everything kept meanwhile is written: the minute lines try again every minute.
    if (m_failureReported)
        return;
    const QString file = QDir::toNativeSeparators(p_record.filePath());
    // The user reads the reason in the interface's language, the log the system's own words.
    const QString reason = SystemErrorText::forUser(p_record.systemError(), p_record.errorString());
    const QString systemReason = p_record.errorString();
    QString message;
    QString logged;
    switch (p_record.failure()) {
    case RecordWriter::Failure::None:
        return;
    case RecordWriter::Failure::Folder:
        message = tr("The record is not being saved: the folder \"%1\" cannot be created. "
                     "Trying again every minute.")
                      .arg(QDir::toNativeSeparators(QDir::cleanPath(p_record.location().folder)));
        logged = QStringLiteral("Record folder cannot be created : %1").arg(p_record.location().folder);
        break;
    case RecordWriter::Failure::Open:
        message = tr("The record is not being saved: the file \"%1\" cannot be opened (%2). "
                     "Trying again every minute.")
                      .arg(file, reason);
        logged =
            QStringLiteral("Record file cannot be opened : %1 (%2)").arg(p_record.filePath(), systemReason);
        break;
    case RecordWriter::Failure::Write:
        message = tr("The record is not being saved: writing to the file \"%1\" failed (%2). "
                     "The disk may be full. Trying again every minute.")
                      .arg(file, reason);
        logged =
            QStringLiteral("Record file cannot be written : %1 (%2)").arg(p_record.filePath(), systemReason);
        break;
    case RecordWriter::Failure::Summary:
        message = tr("The summary of the record could not be written into the file \"%1\" (%2). "
                     "The file was left as it was; trying again every minute.")
                      .arg(file, reason);
        logged = QStringLiteral("Record summary cannot be written : %1 (%2)")
                     .arg(p_record.filePath(), systemReason);
        break;
    }
    m_failureReported = true;
    qWarning().noquote() << logged;
    emit error(message);
}

void DataMusicRecordMgr::checkResumed()
{
    if (!m_failureReported || !m_unfinished.empty() || (m_record && !m_record->isUpToDate()))
        return;
    m_failureReported = false;
    qInfo().noquote() << "Records written again : nothing waits for its file any more";
    emit writingResumed(tr("Records are being saved again: everything kept while writing failed is now "
                           "in the files."));
}
