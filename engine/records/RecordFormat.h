#pragma once

#include "processing/MusicLevelResults.h"

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>
#include <QVariantList>
#include <QVector>

// The text of a record file: the header of a new file, the minute lines and the summary of a record,
// and where a record's file lies. Pure composition, no file access.
//
// Fields are separated by ';' when the locale's language is French and by ',' otherwise; decimal
// values are written in the locale with two decimals; every line ends with CR LF.
class RecordFormat
{
public:
    // One line of the correction table in the header.
    struct CorrectionRow
    {
        QString label;
        QVariantList values;
        bool numeric = true; // decimal values (empty texts read as 0); false writes the values as text
    };

    struct Header
    {
        QString etb;
        QString location;
        QString deviceId;
        QString eventName; // empty for a continuous record, which has no "Concert" line
        int recordSeconds = 0;
        int slowSeconds = 0;
        QDateTime correctionDateTime;
        QVector<CorrectionRow> corrections;
    };

    struct Summary
    {
        QDateTime recordStart;
        QDateTime lastLineTime; // "Fin": the last measured second (or the stop of a record without any)
        double lAeqLimit = 0.0;
        int lAeqOverrunCount = 0;
        QTime lAeqOverrunTime; // invalid (24 hours or more) writes an empty field
        double lCeqLimit = 0.0;
        int lCeqOverrunCount = 0;
        QTime lCeqOverrunTime;
        int lineCount = 0;
    };

    struct Location
    {
        QString folder;
        QString filePath;
    };

    static const QString lineEnd;
    // The line below which the summaries go, newest first.
    static const QByteArray resultsLine;

    explicit RecordFormat(const QLocale& p_locale = QLocale());

    QChar separator() const { return m_separator; }
    const QLocale& locale() const { return m_locale; }

    // Two decimals in the locale (94,25 in French).
    QString decimal(double p_value) const;

    QString header(const Header& p_header) const;
    QString minuteLine(const MusicLevelResults& p_results, bool p_overrun) const;
    QString summary(const Summary& p_summary) const;

    // p_text with p_block inserted after the first "Resultats" line; false (p_text unchanged) when
    // there is no such line.
    static bool insertBelowResults(QByteArray& p_text, const QByteArray& p_block);
    // Whether a line (without its line end) is the "Resultats" heading: the word alone, or padded
    // as a spreadsheet saves it again (empty fields after it, quotes or spaces around it).
    static bool isResultsLine(QByteArray p_line);
    // p_text with p_block after its last line, for a file whose heading is gone.
    static void appendAtEnd(QByteArray& p_text, const QByteArray& p_block);

    // The folder and file of the record started on p_date: continuous records under
    // <base>/VELMIRA/continuous/Y/M/N/yyyyMMdd.txt, event records under
    // <base>/VELMIRA/events/Y/M/N/<event>/Measurements_yyyyMMdd_<event>.txt.
    // p_eventName must already be safe (safeEventName).
    static Location location(const QString& p_basePath, const QDate& p_date, const QString& p_eventName);

    // The event name as it may become a folder and part of a file name.
    static QString safeEventName(const QString& p_eventName);

private:
    QString correctionLine(const CorrectionRow& p_row) const;

    QLocale m_locale;
    QChar m_separator;
};
