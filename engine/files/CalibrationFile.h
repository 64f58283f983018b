#pragma once

#include "processing/ProcessingResults.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QString>
#include <QVector>

// One calibration run stored as text: an information block, the room section, the console section
// and, once the run is validated, the results section. The file is the object itself; it is
// reopened as each operation needs (read-only to look for a section, appended to for a write), so
// that every write lands at the end of what is on disk.
//
// Lines end with CR LF and are written in the local 8-bit code page. Data lines and column headers
// use ';' under a French default locale and ',' otherwise; the results section always uses ','.
// Numbers are written as QString::arg writes a double (six significant digits, '.' as decimal point).
//
// A file that cannot be opened reads as empty. Failed writes are silent, except for the results
// section, whose writer says whether it was written.
class CalibrationFile : public QFile
{
public:
    static constexpr const char* informationTitle = "CALIBRATION FILE INFORMATIONS";
    static constexpr const char* roomTitle = "ROOM CALIBRATION DATA";
    static constexpr const char* consoleTitle = "CONSOLE CALIBRATION DATA";
    static constexpr const char* resultsTitle = "CALIBRATION RESULTS";

    // No file name; the separator follows the default locale of this moment.
    CalibrationFile();

    // The folder of the calibration files (the machine-wide program-data folder + "/VELMIRA"),
    // created when missing.
    static QDir calibrationDir();

    QChar separator() const { return m_separator; }

    // Deletes the current file (with its pictures) when it is an unfinished calibration (no results
    // section), then starts a new empty file named after the current local time, left open for
    // writing.
    void create();

    // Positions the open file just after the first line that begins with p_title; false when no
    // such line exists or it is the last line of the file.
    bool seekSection(const QByteArray& p_title);
    // Reopen the file read-only and look for the room or console section; the file stays open.
    bool hasRoomSection();
    bool hasConsoleSection();

    // The information block, dated with the current local time.
    void writeInformations(const QString& p_id, const QString& p_etb, const QString& p_location);
    // Write the section title and the column header; when the section already exists, cut it and
    // everything after it off the file instead, writing nothing.
    void writeRoomHeader();
    void writeConsoleHeader();
    // One data line: time, levels, the caller's two-second averages and the three spectra.
    void writeDataLine(const ProcessingResults& p_results, double p_dBAverage, double p_dBAAverage,
                       double p_dBCAverage);
    // The results section, in the order of its keys; closes the file. False when the section could
    // not be written whole (file not writable, disk full): the file is then cut back to what it
    // held before, so that it does not pass for a complete calibration.
    bool writeResults(const QVector<double>& p_dBMaxRoom, const QVector<double>& p_dBAMaxRoom,
                      const QVector<double>& p_dBCMaxRoom, const QVector<double>& p_dBMaxConsole,
                      const QVector<double>& p_dBAMaxConsole, const QVector<double>& p_dBCMaxConsole,
                      const QVector<double>& p_dBCorrection, const QVector<double>& p_dBACorrection,
                      const QVector<double>& p_dBCCorrection);

    // Parses the next line of the open file as a data line; false (nothing filled in) when its first
    // field is not a time "hh:mm:ss", as for the next section's title or the end of the file.
    bool readDataLine(ProcessingResults& p_results, double& p_dBAverage, double& p_dBAAverage,
                      double& p_dBCAverage);
    // From just after a section title: skips the column header and returns the records of the data
    // lines that follow, up to the first line that is not one.
    QVector<ProcessingResults> readRecords();
    // The per-second dBA and dBC columns of the room section; false when there is no room section.
    bool readRoomMeasures(QVector<double>& p_dBAs, QVector<double>& p_dBCs);
    // The nine vectors of the results section (each emptied first). False when the section is
    // missing, dBMaxRoom is empty, or any of the other eight differs in length from dBAMaxRoom.
    bool readResults(QVector<double>& p_dBMaxRoom, QVector<double>& p_dBAMaxRoom,
                     QVector<double>& p_dBCMaxRoom, QVector<double>& p_dBMaxConsole,
                     QVector<double>& p_dBAMaxConsole, QVector<double>& p_dBCMaxConsole,
                     QVector<double>& p_dBCorrection, QVector<double>& p_dBACorrection,
                     QVector<double>& p_dBCCorrection);

    // Thins the calibration folder out (only the newest complete file of each device, venue and room
    // is kept, and the newest incomplete file; a deleted file's pictures go with it, see
    // CalibrationPictures.h), then makes the newest complete file whose room is exactly p_location
    // the current file and gives its id, venue and date. False when none exists. Venue and room are
    // read as written, spaces at their ends included. The older files of a device, venue and room
    // are deleted only when the newest one's results section reads back (readResults); otherwise
    // they all stay.
    bool findCalibration(QString& p_id, QString& p_etb, const QString& p_location, QDateTime& p_date);

    // Deletes the current file, if it has a name, and its pictures.
    void remove();

    static QString joinValues(const QVector<double>& p_values, QChar p_separator);
    static QVector<double> parseValues(const QByteArray& p_line, QChar p_separator);

private:
    struct Information;

    bool findSection(const QByteArray& p_title, qint64* p_titleStart);
    bool reopenReadOnly();
    void makeWritable();
    // Writes and flushes; false when not every byte reached the file.
    bool writeText(const QString& p_text);
    void writeSectionHeader(const char* p_title);
    QString columnHeader() const;
    bool readInformation(Information& p_information);
    // Whether readResults accepts the file at p_path.
    static bool resultsReadBack(const QString& p_path);

    QLocale m_locale;
    QChar m_separator;
};
