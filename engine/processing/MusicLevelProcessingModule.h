#pragma once

#include "files/CalibrationFile.h"
#include "processing/BoundedHistory.h"
#include "processing/CalibrationCheck.h"
#include "processing/MusicCorrectionResults.h"
#include "processing/MusicLevelResults.h"
#include "processing/ProcessingResults.h"

#include <QObject>
#include <QString>
#include <QVector>

class FilterBankProcessingModule;

// The level and calibration state machine. It runs the two-step correction procedure (a room run,
// then a console run, each second written to a calibration file), computes the per-octave
// corrections room minus console from that file, loads the newest calibration of a room, and during
// a measurement adds the corrections to each second and integrates LAeq and LCeq over a fast, a
// one-minute and a slow window.
//
// Lives on the GUI thread; every operation is called there. A request that the current state does
// not allow is refused: `error` with "bad state", nothing else happens. The outcome of a request is
// read back through `state`.
class MusicLevelProcessingModule : public QObject
{
    Q_OBJECT

public:
    enum State
    {
        Undefined = -1, // never entered; the bridge uses it as a request
        Idle,
        RoomCalibration,
        RoomCalibrationPaused,
        RoomCalibrationDone,
        RoomCalibrationValidated,
        ConsoleCalibration,
        ConsoleCalibrationDone,
        ReadyForMeasurement,
        Measurement
    };
    Q_ENUM(State)

    explicit MusicLevelProcessingModule(QObject* p_parent = nullptr);

    State state() const { return m_state; }

    // Takes the per-second results of the filter bank (not owned): sets its blocks to one second
    // and connects its results to onProcessingResultsReady, queued from the bank's worker thread.
    // A bank set earlier is disconnected.
    void setFilterBank(FilterBankProcessingModule* p_filterBank);
    FilterBankProcessingModule* filterBank() const { return m_filterBank; }

    // The fast window in one-second blocks; every history holds the largest of the three windows.
    void setFastIntegrationTime(int p_blocks);
    int fastIntegrationTime() const { return m_fastWindow; }
    int historyCapacity() const { return m_dBAHistory.capacity(); }
    int historyLength() const { return m_dBAHistory.size(); }

    // The calibration in force and where it was made.
    QString id() const { return m_id; }
    QString etb() const { return m_etb; }
    QString location() const { return m_location; }
    QVector<double> dBCorrection() const { return m_dBCorrection; }
    QVector<double> dBACorrection() const { return m_dBACorrection; }
    QVector<double> dBCCorrection() const { return m_dBCCorrection; }
    // The current calibration file (empty before the first run or load).
    QString calibrationFileName() const { return m_calibrationFile.fileName(); }

    void startRoomCalibration(const QString& p_id, const QString& p_etb, const QString& p_location);
    void pauseRoomCalibration();
    void resumeRoomCalibration();
    // Ends a room run, a console run or a measurement. Always empties the recent values and the
    // histories first, even when the request is then refused.
    void stop();
    // Accepts the room run (from RoomCalibrationDone), or leaves a console run keeping its section
    // in the file (from ConsoleCalibration). A room run during which the input clipped is refused:
    // "calibration process failed", the state stays and lastCalibrationCheck says RoomClipped.
    void validateRoomCalibration();
    void startConsoleCalibration();
    // Writes the results, puts the corrections in force and loads the calibration again. When the
    // input clipped during the room or console run, when the calibration is refused or cannot be written (see
    // computeCalibration): "calibration process failed", nothing is written or deleted, the state and the
    // corrections in force stay, and lastCalibrationCheck says why.
    void validateConsoleCalibration();
    // Why the last validation of a room or console run failed (None after one that succeeded).
    CalibrationCheck lastCalibrationCheck() const { return m_lastCalibrationCheck; }
    // The input clipped: during a room or console run, that run can no longer be validated (its
    // levels read low); a new run starts without it. Ignored in the other states.
    void noteInputClipped();
    // Abandons the calibration and deletes its file.
    void cancelCalibration();
    // Loads the newest complete calibration of the room p_location.
    bool loadCalibration(const QString& p_location);
    // Starts a measurement in the venue p_etb and room p_location; refused unless the calibration
    // in force was made there (calibrationMadeIn).
    void startMeasurement(const QString& p_etb, const QString& p_location);
    // Whether the calibration in force was made in the venue p_etb (with or without spaces at its
    // ends, as older versions stored it) and the room p_location (matched as stored: two rooms may
    // differ only by such spaces).
    bool calibrationMadeIn(const QString& p_etb, const QString& p_location) const;

    // Room levels (loudest tenth of the room seconds per weighting), console levels (all console
    // seconds) and corrections from the calibration file; publishes them. With p_write and a console
    // section, also writes the results section and puts the corrections in force. False in a state
    // other than RoomCalibrationDone and ConsoleCalibrationDone; with p_write and a console section
    // also false, with nothing published, written or put in force, when CalibrationCheck refuses the
    // results (missing or damaged data, a step without sound, a band without signal in one step)
    // or they could not be written to the file.
    bool computeCalibration(bool p_write);
    // One second of a measurement: corrections, histories, windows; emits musicLevelResultsReady.
    void processMeasurement(const ProcessingResults& p_results);

signals:
    void stateChanged(MusicLevelProcessingModule::State p_newState);
    void error(const QString& p_error);
    // Room levels for the correction chart: one two-second average per second of a room run, or
    // every room second of a loaded file.
    void correctionMeasureAdded(const QVector<double>& p_dBAs, const QVector<double>& p_dBCs);
    void musicLevelResultsReady(const MusicLevelResults& p_results);
    void musicCorrectionResultsReady(const MusicCorrectionResults& p_results);

public slots:
    // One processed second, handled according to the state.
    void onProcessingResultsReady(const ProcessingResults& p_results);

private:
    void setState(State p_state);
    void refuse();
    void clearRecentAndHistories();
    void updateCapacities();

    FilterBankProcessingModule* m_filterBank = nullptr;
    State m_state = Idle;
    BoundedHistory<double> m_dBHistory;
    BoundedHistory<double> m_dBAHistory;
    BoundedHistory<double> m_dBCHistory;
    BoundedHistory<QVector<double>> m_spectrumHistory;
    int m_measuredSeconds = 0; // seconds taken into the histories since they were last emptied
    int m_fastWindow = 3;
    const int m_minuteWindow = 60;
    const int m_slowWindow = 900;
    CalibrationFile m_calibrationFile;
    QString m_id;
    QString m_etb;
    QString m_location;
    QVector<double> m_dBCorrection;
    QVector<double> m_dBACorrection;
    QVector<double> m_dBCCorrection;
    QVector<double> m_recentDB;
    QVector<double> m_recentDBA;
    QVector<double> m_recentDBC;
    CalibrationCheck m_lastCalibrationCheck;
    bool m_roomClipped = false;
    bool m_consoleClipped = false;
};
