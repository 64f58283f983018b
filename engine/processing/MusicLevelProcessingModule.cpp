#include "MusicLevelProcessingModule.h"

#include "dsp/SignalProcessingToolbox.h"
#include "processing/FilterBankProcessingModule.h"
#include "processing/ThreadHandOver.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

using SignalProcessingToolbox::energeticMean;
using SignalProcessingToolbox::energeticSum;

// The last two per-second levels, oldest first.
void appendRecent(QVector<double>& p_recent, double p_value)
{
    p_recent.append(p_value);
    while (p_recent.size() > 2)
        p_recent.removeFirst();
}

// The number of room seconds kept per weighting: a tenth of the run, rounded half up, at least one.
int loudestTenthSize(int p_seconds)
{
    return std::max(1, int(std::floor(p_seconds * 0.1 + 0.5)));
}

// The k highest levels in ascending order, with the spectra of the same seconds at the same
// positions. Among equal levels the earlier seconds stay: a later equal level never displaces a
// kept one, and one inserted among equals sits before them and so leaves first.
class LoudestSelection
{
public:
    explicit LoudestSelection(int p_k) : m_k(p_k) {}

    void offer(double p_level, const QVector<double>& p_spectrum)
    {
        if (m_levels.size() >= m_k && !(p_level > m_levels.first()))
            return;
        int at = 0;
        while (at < m_levels.size() && m_levels.at(at) < p_level)
            ++at;
        m_levels.insert(at, p_level);
        m_spectra.insert(at, p_spectrum);
        while (m_levels.size() > m_k) {
            m_levels.removeFirst();
            m_spectra.removeFirst();
        }
    }

    const QVector<QVector<double>>& spectra() const { return m_spectra; }

private:
    int m_k;
    QVector<double> m_levels;
    QVector<QVector<double>> m_spectra;
};

// Per band, the energetic mean of that band over the spectra that hold it. The band count is that
// of the first non-empty spectrum, so no spectrum is read past its end and no spectra give none.
QVector<double> bandwiseEnergeticMean(const QVector<QVector<double>>& p_spectra)
{
    int first = 0;
    while (first < p_spectra.size() && p_spectra.at(first).isEmpty())
        ++first;
    return SignalProcessingToolbox::energeticMeanSpectrum(p_spectra.mid(first));
}

// Room minus console over the bands that both sides have.
QVector<double> difference(const QVector<double>& p_room, const QVector<double>& p_console)
{
    const int bands = std::min(p_room.size(), p_console.size());
    QVector<double> result(bands);
    for (int b = 0; b < bands; ++b)
        result[b] = p_room.at(b) - p_console.at(b);
    return result;
}

// First index of a window of p_blocks seconds ending at the newest of p_size values: until the
// window is full it covers every value.
int windowStart(int p_size, int p_blocks)
{
    return p_size >= p_blocks ? p_size - p_blocks : 0;
}

} // namespace

MusicLevelProcessingModule::MusicLevelProcessingModule(QObject* p_parent)
    : QObject(p_parent), m_etb(tr("Unkown etb")), m_location(tr("Unkown location"))
{
    updateCapacities();
}

void MusicLevelProcessingModule::setFilterBank(FilterBankProcessingModule* p_filterBank)
{
    if (m_filterBank && m_filterBank != p_filterBank)
        disconnect(m_filterBank, nullptr, this, nullptr);
    m_filterBank = p_filterBank;
    if (!m_filterBank)
        return;
    m_filterBank->setBlockSeconds(1.0);
    // Automatic, hence queued: the bank emits on its own worker thread.
    connect(m_filterBank, &FilterBankProcessingModule::processingResultsReady, this,
            &MusicLevelProcessingModule::onProcessingResultsReady, Qt::UniqueConnection);
}

void MusicLevelProcessingModule::setState(State p_state)
{
    m_state = p_state;
    emit stateChanged(p_state);
}

void MusicLevelProcessingModule::refuse()
{
    emit error(tr("bad state"));
}

void MusicLevelProcessingModule::clearRecentAndHistories()
{
    m_recentDB.clear();
    m_recentDBA.clear();
    m_recentDBC.clear();
    m_dBHistory.clear();
    m_dBAHistory.clear();
    m_dBCHistory.clear();
    m_spectrumHistory.clear();
    m_measuredSeconds = 0;
}

void MusicLevelProcessingModule::setFastIntegrationTime(int p_blocks)
{
    m_fastWindow = p_blocks;
    updateCapacities();
}

void MusicLevelProcessingModule::updateCapacities()
{
    const int capacity = std::max({m_fastWindow, m_minuteWindow, m_slowWindow});
    m_dBHistory.setCapacity(capacity);
    m_dBAHistory.setCapacity(capacity);
    m_dBCHistory.setCapacity(capacity);
    m_spectrumHistory.setCapacity(capacity);
}

void MusicLevelProcessingModule::startRoomCalibration(const QString& p_id, const QString& p_etb,
                                                      const QString& p_location)
{
    if (m_state != Idle && m_state != ReadyForMeasurement) {
        refuse();
        return;
    }
    m_etb = p_etb;
    m_location = p_location;
    m_id = p_id;
    m_roomClipped = false;
    m_consoleClipped = false;
    m_calibrationFile.create();
    m_calibrationFile.writeInformations(p_id, p_etb, p_location);
    m_calibrationFile.writeRoomHeader();
    setState(RoomCalibration);
}

void MusicLevelProcessingModule::pauseRoomCalibration()
{
    if (m_state != RoomCalibration) {
        refuse();
        return;
    }
    setState(RoomCalibrationPaused);
}

void MusicLevelProcessingModule::resumeRoomCalibration()
{
    if (m_state != RoomCalibrationPaused) {
        refuse();
        return;
    }
    setState(RoomCalibration);
}

void MusicLevelProcessingModule::stop()
{
    clearRecentAndHistories();
    switch (m_state) {
    case RoomCalibration:
        if (m_calibrationFile.hasRoomSection()) {
            m_state = RoomCalibrationDone;
            computeCalibration(false);
            emit stateChanged(RoomCalibrationDone);
        } else {
            emit error(tr("no room calibration data found in calibration file"));
            setState(Idle);
        }
        break;
    case ConsoleCalibration:
        if (m_calibrationFile.hasConsoleSection()) {
            m_state = ConsoleCalibrationDone;
            computeCalibration(false);
            emit stateChanged(ConsoleCalibrationDone);
        } else {
            emit error(tr("no console calibration data found in calibration file"));
            setState(RoomCalibrationValidated);
        }
        break;
    case Measurement:
        setState(ReadyForMeasurement);
        break;
    default:
        refuse();
        break;
    }
}

void MusicLevelProcessingModule::noteInputClipped()
{
    if (m_state == RoomCalibration)
        m_roomClipped = true;
    else if (m_state == ConsoleCalibration)
        m_consoleClipped = true;
}

void MusicLevelProcessingModule::validateRoomCalibration()
{
    m_lastCalibrationCheck = CalibrationCheck();
    if (m_state == RoomCalibrationDone && m_roomClipped) {
        m_lastCalibrationCheck.fault = CalibrationCheck::RoomClipped;
        qWarning().noquote() << "calibration process failed :" << m_lastCalibrationCheck.description();
        emit error(tr("calibration process failed"));
    } else if (m_state == RoomCalibrationDone) {
        if (m_calibrationFile.hasRoomSection() && computeCalibration(true))
            setState(RoomCalibrationValidated);
        else
            emit error(tr("no calibration data found in calibration file"));
    } else if (m_state == ConsoleCalibration) {
        setState(RoomCalibrationValidated);
    } else {
        refuse();
    }
}

void MusicLevelProcessingModule::startConsoleCalibration()
{
    if (m_state != RoomCalibrationValidated && m_state != ConsoleCalibrationDone) {
        refuse();
        return;
    }
    m_state = ConsoleCalibration;
    m_consoleClipped = false;
    m_calibrationFile.writeConsoleHeader();
    emit stateChanged(ConsoleCalibration);
}

void MusicLevelProcessingModule::validateConsoleCalibration()
{
    if (m_state != ConsoleCalibrationDone) {
        refuse();
        return;
    }
    m_lastCalibrationCheck = CalibrationCheck();
    if (m_roomClipped || m_consoleClipped)
        m_lastCalibrationCheck.fault =
            m_roomClipped ? CalibrationCheck::RoomClipped : CalibrationCheck::ConsoleClipped;
    if (!m_lastCalibrationCheck.passed() || !m_calibrationFile.hasConsoleSection() ||
        !computeCalibration(true)) {
        // Without a console section there is nothing to compute.
        if (m_lastCalibrationCheck.passed())
            m_lastCalibrationCheck.fault = CalibrationCheck::IncompleteData;
        qWarning().noquote() << "calibration process failed :" << m_lastCalibrationCheck.description();
        emit error(tr("calibration process failed"));
        return;
    }
    m_state = Idle;
    loadCalibration(m_location);
    emit stateChanged(m_state);
}

void MusicLevelProcessingModule::cancelCalibration()
{
    if (m_state != RoomCalibrationDone && m_state != RoomCalibrationValidated &&
        m_state != ConsoleCalibrationDone) {
        refuse();
        return;
    }
    m_state = Idle;
    m_calibrationFile.remove();
    emit stateChanged(Idle);
}

bool MusicLevelProcessingModule::loadCalibration(const QString& p_location)
{
    if (m_state == ReadyForMeasurement) {
        setState(Idle);
    } else if (m_state != Idle) {
        refuse();
        return false;
    }

    QString id;
    QString etb;
    QDateTime date;
    if (!m_calibrationFile.findCalibration(id, etb, p_location, date)) {
        emit error(tr("fail to load calibration file"));
        return false;
    }
    m_etb = etb;
    m_location = p_location;
    m_id = id;

    QVector<double> dBAs;
    QVector<double> dBCs;
    if (m_calibrationFile.readRoomMeasures(dBAs, dBCs))
        emit correctionMeasureAdded(dBAs, dBCs);

    MusicCorrectionResults results;
    if (!m_calibrationFile.readResults(results.dBMaxRoom, results.dBAMaxRoom, results.dBCMaxRoom,
                                       results.dBMaxConsole, results.dBAMaxConsole, results.dBCMaxConsole,
                                       m_dBCorrection, m_dBACorrection, m_dBCCorrection)) {
        emit error(tr("fail to load calibration informations"));
        return false;
    }
    results.dBCorrection = m_dBCorrection;
    results.dBACorrection = m_dBACorrection;
    results.dBCCorrection = m_dBCCorrection;
    results.computeTotals();
    results.id = m_id;
    results.etb = m_etb;
    results.location = m_location;
    results.fileName = QFileInfo(m_calibrationFile.fileName()).fileName();
    results.date = date;

    emit musicCorrectionResultsReady(results);
    setState(ReadyForMeasurement);
    return true;
}

void MusicLevelProcessingModule::startMeasurement(const QString& p_etb, const QString& p_location)
{
    if (m_state != ReadyForMeasurement) {
        refuse();
        return;
    }
    if (!calibrationMadeIn(p_etb, p_location)) {
        emit error(tr("calibration location is not corresponding to measurement location"));
        return;
    }
    setState(Measurement);
}

bool MusicLevelProcessingModule::calibrationMadeIn(const QString& p_etb, const QString& p_location) const
{
    // One venue at a time: its name with or without spaces at its ends (as older versions stored
    // it) is the same venue. Rooms are matched as stored: two rooms may differ only by such spaces.
    return p_etb.trimmed() == m_etb.trimmed() && p_location == m_location;
}

void MusicLevelProcessingModule::onProcessingResultsReady(const ProcessingResults& p_results)
{
    ThreadHandOver::takeOver(); // the result was made on the filter bank's worker thread
    if (m_state == RoomCalibrationPaused)
        return;
    appendRecent(m_recentDB, p_results.leq);
    appendRecent(m_recentDBA, p_results.lAeq);
    appendRecent(m_recentDBC, p_results.lCeq);

    switch (m_state) {
    case RoomCalibration: {
        if (!m_calibrationFile.hasRoomSection())
            m_calibrationFile.writeRoomHeader();
        const double dBAAverage = energeticMean(m_recentDBA);
        const double dBCAverage = energeticMean(m_recentDBC);
        m_calibrationFile.writeDataLine(p_results, energeticMean(m_recentDB), dBAAverage, dBCAverage);
        emit correctionMeasureAdded({dBAAverage}, {dBCAverage});
        break;
    }
    case ConsoleCalibration:
        if (!m_calibrationFile.hasConsoleSection())
            m_calibrationFile.writeConsoleHeader();
        m_calibrationFile.writeDataLine(p_results, energeticMean(m_recentDB), energeticMean(m_recentDBA),
                                        energeticMean(m_recentDBC));
        break;
    case Measurement:
        processMeasurement(p_results);
        break;
    default:
        break;
    }
}

bool MusicLevelProcessingModule::computeCalibration(bool p_write)
{
    if (m_state != RoomCalibrationDone && m_state != ConsoleCalibrationDone)
        return false;

    MusicCorrectionResults results;
    CalibrationFile& file = m_calibrationFile;
    file.close();
    file.open(QIODevice::ReadOnly);
    if (file.seekSection(CalibrationFile::roomTitle)) {
        const QVector<ProcessingResults> room = file.readRecords();
        const int k = loudestTenthSize(room.size());
        LoudestSelection unweighted(k);
        LoudestSelection aWeighted(k);
        LoudestSelection cWeighted(k);
        for (const ProcessingResults& second : room) {
            unweighted.offer(second.leq, second.spectrum);
            aWeighted.offer(second.lAeq, second.spectrumA);
            cWeighted.offer(second.lCeq, second.spectrumC);
        }
        results.dBMaxRoom = bandwiseEnergeticMean(unweighted.spectra());
        results.dBAMaxRoom = bandwiseEnergeticMean(aWeighted.spectra());
        results.dBCMaxRoom = bandwiseEnergeticMean(cWeighted.spectra());

        if (file.seekSection(CalibrationFile::consoleTitle)) {
            QVector<QVector<double>> spectra;
            QVector<QVector<double>> spectraA;
            QVector<QVector<double>> spectraC;
            for (const ProcessingResults& second : file.readRecords()) {
                spectra.append(second.spectrum);
                spectraA.append(second.spectrumA);
                spectraC.append(second.spectrumC);
            }
            // The energetic mean of every console second, band by band.
            results.dBMaxConsole = bandwiseEnergeticMean(spectra);
            results.dBAMaxConsole = bandwiseEnergeticMean(spectraA);
            results.dBCMaxConsole = bandwiseEnergeticMean(spectraC);
            results.dBCorrection = difference(results.dBMaxRoom, results.dBMaxConsole);
            results.dBACorrection = difference(results.dBAMaxRoom, results.dBAMaxConsole);
            results.dBCCorrection = difference(results.dBCMaxRoom, results.dBCMaxConsole);

            if (p_write) {
                // Only a calibration that loads back and whose corrections come from sound in every
                // band is stored. Damaged data lines give vectors of other lengths (which the reader
                // refuses, or which leave the measurement uncorrected); a step in digital silence
                // gives the filters' finite floor, or -inf; a band without signal in one step gives
                // a correction of a hundred decibels or more. Nothing is written then, so no later
                // load deletes the room's earlier calibration, and the corrections in force stay.
                m_lastCalibrationCheck = CalibrationCheck::of(results);
                if (!m_lastCalibrationCheck.passed()) {
                    file.close();
                    return false;
                }
                // A file that cannot take the results (full disk, no write permission) fails the
                // validation as well: the calibration in force and the older files stay.
                if (!file.writeResults(results.dBMaxRoom, results.dBAMaxRoom, results.dBCMaxRoom,
                                       results.dBMaxConsole, results.dBAMaxConsole, results.dBCMaxConsole,
                                       results.dBCorrection, results.dBACorrection, results.dBCCorrection)) {
                    m_lastCalibrationCheck.fault = CalibrationCheck::NotSaved;
                    return false;
                }
                m_dBCorrection = results.dBCorrection;
                m_dBACorrection = results.dBACorrection;
                m_dBCCorrection = results.dBCCorrection;
            }
        }
    }

    results.id = m_id;
    results.etb = m_etb;
    results.location = m_location;
    results.computeTotals();
    emit musicCorrectionResultsReady(results);
    file.close();
    return true;
}

void MusicLevelProcessingModule::processMeasurement(const ProcessingResults& p_results)
{
    MusicLevelResults levels;
    levels.timestamp = p_results.timestamp;
    levels.positionMs = p_results.positionMs;
    levels.measuredSeconds = ++m_measuredSeconds;
    levels.capturedMs = p_results.capturedMs;
    levels.origLAeq = p_results.lAeq;
    levels.origLCeq = p_results.lCeq;

    // The second's levels rebuilt from its corrected bands, when the calibration in force has as
    // many bands as the second; otherwise its broadband levels, uncorrected.
    const int n = m_dBACorrection.size();
    const bool corrected = n > 0 && p_results.spectrumA.size() == n && p_results.spectrum.size() >= n &&
                           p_results.spectrumC.size() >= n && m_dBCorrection.size() >= n &&
                           m_dBCCorrection.size() >= n;
    double dB = p_results.leq;
    double dBA = p_results.lAeq;
    double dBC = p_results.lCeq;
    if (corrected) {
        QVector<double> bands(n);
        QVector<double> bandsA(n);
        QVector<double> bandsC(n);
        for (int i = 0; i < n; ++i) {
            bands[i] = p_results.spectrum.at(i) + m_dBCorrection.at(i);
            bandsA[i] = p_results.spectrumA.at(i) + m_dBACorrection.at(i);
            bandsC[i] = p_results.spectrumC.at(i) + m_dBCCorrection.at(i);
        }
        dB = energeticSum(bands);
        dBA = energeticSum(bandsA);
        dBC = energeticSum(bandsC);
    }

    m_dBHistory.append(dB);
    m_dBAHistory.append(dBA);
    m_dBCHistory.append(dBC);
    m_spectrumHistory.append(p_results.spectrum);

    const int size = m_dBAHistory.size();
    const int last = size - 1;
    // A fast window below one block would cover nothing; it counts as the current second.
    const int fastStart = windowStart(size, std::max(1, m_fastWindow));
    const int minuteStart = windowStart(m_spectrumHistory.size(), m_minuteWindow);
    const int slowStart = windowStart(size, m_slowWindow);

    levels.fastLAeq = energeticMean(m_dBAHistory.values(), fastStart, last);
    levels.slowLAeq = energeticMean(m_dBAHistory.values(), slowStart, last);
    levels.fastLCeq = energeticMean(m_dBCHistory.values(), fastStart, last);
    levels.slowLCeq = energeticMean(m_dBCHistory.values(), slowStart, last);
    levels.minuteLeq = energeticMean(m_dBHistory.values(), minuteStart, last);
    levels.minuteLAeq = energeticMean(m_dBAHistory.values(), minuteStart, last);
    levels.minuteLCeq = energeticMean(m_dBCHistory.values(), minuteStart, last);
    levels.minuteSpectrum =
        SignalProcessingToolbox::energeticMeanSpectrum(m_spectrumHistory.values(), minuteStart, last);
    levels.bands = p_results.bands;

    emit musicLevelResultsReady(levels);
}
