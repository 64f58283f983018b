#include "RecordFormat.h"

#include <QStringList>

namespace {

const QString dateFormat = QStringLiteral("dd/MM/yyyy");
const QString timeFormat = QStringLiteral("hh:mm:ss");
const QString lineTimeFormat = QStringLiteral("hh:mm:ss.zzz");

// The records tree hangs below the base folder in a folder named after the application.
const QString applicationFolder = QStringLiteral("VELMIRA");

// Column titles of the minute lines: %1 is the separator, %2 and %3 the short and slow
// integration times in minutes.
const char* const headingLine =
    "Mesures%1%1Valeurs%1globales%1avec%1correction%1%1%1Valeurs%1spectrales%1sans%1correction";
const char* const columnTitleParts[3] = {
    "Heure%1Depassement%1LAeq%2min%1LAeq%3min%1LCeq%2min%1LCeq%3min%1Leq%2min%1",
    "%1Leq%2min(31Hz)%1Leq%2min(63Hz)%1Leq%2min(125Hz)%1Leq%2min(250Hz)%1Leq%2min(500Hz)%1Leq%2min(1Khz)",
    "%1Leq%2min(2kHz)%1Leq%2min(4kHz)%1Leq%2min(8kHz)%1Leq%2min(16kHz)",
};

QString text(const char* p_format)
{
    return QString::fromLatin1(p_format);
}

bool onlyDots(const QString& p_text)
{
    if (p_text.isEmpty())
        return false;
    for (QChar character : p_text) {
        if (character != QLatin1Char('.'))
            return false;
    }
    return true;
}

} // namespace

const QString RecordFormat::lineEnd = QStringLiteral("\r\n");
const QByteArray RecordFormat::resultsLine = QByteArrayLiteral("Resultats");

RecordFormat::RecordFormat(const QLocale& p_locale)
    : m_locale(p_locale),
      m_separator(p_locale.language() == QLocale::French ? QLatin1Char(';') : QLatin1Char(','))
{
    // Levels stay below a thousand, but a grouped thousand ("1,000.00") would split a column.
    m_locale.setNumberOptions(m_locale.numberOptions() | QLocale::OmitGroupSeparator);
}

QString RecordFormat::decimal(double p_value) const
{
    return m_locale.toString(p_value, 'f', 2);
}

QString RecordFormat::correctionLine(const CorrectionRow& p_row) const
{
    QString line = p_row.label + m_separator;
    for (const QVariant& value : p_row.values) {
        // The table holds its values in single precision.
        line += (p_row.numeric ? decimal(double(value.toFloat())) : value.toString()) + m_separator;
    }
    return line;
}

QString RecordFormat::header(const Header& p_header) const
{
    const QString s = m_separator;
    QStringList lines;
    lines << QStringLiteral("Reglages");
    lines << QStringLiteral("Etablissement%1%2").arg(s, p_header.etb);
    lines << QStringLiteral("Configuration%1%2").arg(s, p_header.location);
    lines << QStringLiteral("DeviceId%1%2").arg(s, p_header.deviceId);
    if (!p_header.eventName.isEmpty())
        lines << QStringLiteral("Concert%1%2").arg(s, p_header.eventName);
    lines << QStringLiteral("TempsIntegration(min)%1%3").arg(s, QString::number(p_header.slowSeconds / 60));
    lines << QString();
    lines << QString::fromLatin1(resultsLine);
    lines << QStringLiteral("Correction");
    lines << QStringLiteral("Date%1%2").arg(s, p_header.correctionDateTime.toString(dateFormat));
    lines << QStringLiteral("Heure%1%2").arg(s, p_header.correctionDateTime.toString(timeFormat));
    for (const CorrectionRow& row : p_header.corrections)
        lines << correctionLine(row);
    lines << QString();
    lines << text(headingLine).arg(s);
    QString titles;
    for (const char* part : columnTitleParts)
        titles += text(part);
    lines << titles.arg(s, QString::number(p_header.recordSeconds / 60),
                        QString::number(p_header.slowSeconds / 60));
    return lines.join(lineEnd) + lineEnd;
}

QString RecordFormat::minuteLine(const MusicLevelResults& p_results, bool p_overrun) const
{
    QStringList fields;
    fields << p_results.timestamp.toString(lineTimeFormat);
    fields << (p_overrun ? QStringLiteral("1") : QStringLiteral("0"));
    fields << decimal(p_results.minuteLAeq) << decimal(p_results.slowLAeq);
    fields << decimal(p_results.minuteLCeq) << decimal(p_results.slowLCeq);
    fields << decimal(p_results.minuteLeq);
    fields << QString();
    for (double value : p_results.minuteSpectrum)
        fields << decimal(value);
    return fields.join(m_separator) + lineEnd;
}

QString RecordFormat::summary(const Summary& p_summary) const
{
    const QString s = m_separator;
    // The limits read the same in every locale: six significant digits, '.' as decimal point.
    const auto limit = [](double p_limit) { return QString::number(p_limit, 'g', 6); };
    QStringList lines;
    lines << QStringLiteral("Date%1%2").arg(s, p_summary.recordStart.toString(dateFormat));
    lines << QString();
    lines << QStringLiteral("Debut%1%2").arg(s, p_summary.recordStart.toString(timeFormat));
    lines << QStringLiteral("Fin%1%2").arg(s, p_summary.lastLineTime.toString(timeFormat));
    lines << QStringLiteral("LAeq%1").arg(s);
    lines << QStringLiteral("%1Seuil%1%2").arg(s, limit(p_summary.lAeqLimit));
    lines << QStringLiteral("Depassement%1Nombre%1%2").arg(s, QString::number(p_summary.lAeqOverrunCount));
    lines << QStringLiteral("%1Duree%1%2").arg(s, p_summary.lAeqOverrunTime.toString(timeFormat));
    lines << QStringLiteral("LCeq%1").arg(s);
    lines << QStringLiteral("%1Seuil%1%2").arg(s, limit(p_summary.lCeqLimit));
    lines << QStringLiteral("Depassement%1Nombre%1%2").arg(s, QString::number(p_summary.lCeqOverrunCount));
    lines << QStringLiteral("%1Duree%1%2").arg(s, p_summary.lCeqOverrunTime.toString(timeFormat));
    lines << QStringLiteral("NbLignes%1%2").arg(s, QString::number(p_summary.lineCount));
    lines << QString();
    return lines.join(lineEnd) + lineEnd;
}

bool RecordFormat::isResultsLine(QByteArray p_line)
{
    // A spreadsheet that saves the file again as CSV pads every line to the widest one with empty
    // fields ("Resultats;;;;;;;;"), and may quote the text or leave spaces around it.
    while (!p_line.isEmpty() &&
           (p_line.endsWith(';') || p_line.endsWith(',') || p_line.endsWith('\t') || p_line.endsWith(' ')))
        p_line.chop(1);
    p_line = p_line.trimmed();
    if (p_line.size() >= 2 && p_line.startsWith('"') && p_line.endsWith('"'))
        p_line = p_line.mid(1, p_line.size() - 2).trimmed();
    return p_line == resultsLine;
}

bool RecordFormat::insertBelowResults(QByteArray& p_text, const QByteArray& p_block)
{
    int lineStart = 0;
    while (lineStart < p_text.size()) {
        int lineFeed = p_text.indexOf('\n', lineStart);
        const int next = lineFeed < 0 ? p_text.size() : lineFeed + 1;
        QByteArray line = p_text.mid(lineStart, next - lineStart);
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (isResultsLine(line)) {
            // A heading left without its line end (a file cut short) gets one first.
            const QByteArray before = lineFeed < 0 ? lineEnd.toLatin1() : QByteArray();
            p_text.insert(next, before + p_block);
            return true;
        }
        lineStart = next;
    }
    return false;
}

void RecordFormat::appendAtEnd(QByteArray& p_text, const QByteArray& p_block)
{
    if (!p_text.isEmpty() && !p_text.endsWith('\n'))
        p_text += lineEnd.toLatin1();
    p_text += p_block;
}

RecordFormat::Location RecordFormat::location(const QString& p_basePath, const QDate& p_date,
                                              const QString& p_eventName)
{
    // Year, month and day folders without leading zeros; the file names write the date in full.
    const QString day = QStringLiteral("%1/%2/%3").arg(p_date.year()).arg(p_date.month()).arg(p_date.day());
    const QString compactDate = p_date.toString(QStringLiteral("yyyyMMdd"));
    const QString records = p_basePath + QLatin1Char('/') + applicationFolder;
    Location location;
    if (p_eventName.isEmpty()) {
        location.folder = records + QStringLiteral("/continuous/") + day + QLatin1Char('/');
        location.filePath = location.folder + compactDate + QStringLiteral(".txt");
    } else {
        location.folder =
            records + QStringLiteral("/events/") + day + QLatin1Char('/') + p_eventName + QLatin1Char('/');
        location.filePath = location.folder + QStringLiteral("Measurements_") + compactDate +
                            QLatin1Char('_') + p_eventName + QStringLiteral(".txt");
    }
    return location;
}

QString RecordFormat::safeEventName(const QString& p_eventName)
{
    // The interface lets through letters (accented ones too), digits, space, apostrophe, underscore
    // and hyphen, and such names come out unchanged. Whatever else reaches the engine must neither
    // lead the folder or the file out of the records tree nor break a line of the file:
    // - control characters (U+0000 to U+001F and U+007F to U+009F: line breaks, tabs, NUL) are
    //   removed;
    // - the path separators '/' and '\' are replaced by '_', so that the name stays one folder;
    // - in a name made only of dots once spaces are trimmed ("." or ".."), every dot is replaced by
    //   '_': as a folder it would stand for the day folder or its parent (Windows also drops
    //   trailing dots and spaces of a folder name).
    QString name;
    name.reserve(p_eventName.size());
    for (QChar character : p_eventName) {
        if (character.category() == QChar::Other_Control)
            continue;
        if (character == QLatin1Char('/') || character == QLatin1Char('\\'))
            character = QLatin1Char('_');
        name += character;
    }
    if (onlyDots(name.trimmed()))
        name.replace(QLatin1Char('.'), QLatin1Char('_'));
    return name;
}
