#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVector>

// The outcome of a calibration: per octave band the room and console levels and the corrections
// (room minus console) for the unweighted, A- and C-weighted spectra, with their energetic totals.
struct MusicCorrectionResults
{
    QVector<double> dBMaxConsole;
    QVector<double> dBAMaxConsole;
    QVector<double> dBCMaxConsole;
    QVector<double> dBMaxRoom;
    QVector<double> dBAMaxRoom;
    QVector<double> dBCMaxRoom;
    QVector<double> dBCorrection;
    QVector<double> dBACorrection;
    QVector<double> dBCCorrection;

    // Set by computeTotals: the energetic sums of the level vectors and the room-minus-console
    // differences of those sums. An empty vector sums to -inf.
    double dBMaxConsoleTotal = 0.0;
    double dBAMaxConsoleTotal = 0.0;
    double dBCMaxConsoleTotal = 0.0;
    double dBMaxRoomTotal = 0.0;
    double dBAMaxRoomTotal = 0.0;
    double dBCMaxRoomTotal = 0.0;
    double dBCorrectionTotal = 0.0;
    double dBACorrectionTotal = 0.0;
    double dBCCorrectionTotal = 0.0;

    QString id;       // capture device of the calibration
    QString etb;      // venue
    QString location; // room
    QString fileName; // calibration file, without folder; set only by a load
    QDateTime date;   // the file's "Date:"; set only by a load

    void computeTotals();
};

Q_DECLARE_METATYPE(MusicCorrectionResults)
