#include "CalibrationFile.h"

#include "files/CalibrationPictures.h"
#include "files/DataLocations.h"
#include "time/Clock.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <algorithm>

namespace {

const QString lineEnd = QStringLiteral("\r\n");
const QChar resultsSeparator = QLatin1Char(',');

// The keys of the results section, in the order of the vectors of writeResults and readResults.
const char* const resultKeys[9] = {
    "dBMaxRoom:",     "dBAMaxRoom:",   "dBCMaxRoom:",    "dBMaxConsole:", "dBAMaxConsole:",
    "dBCMaxConsole:", "dBCorrection:", "dBACorrection:", "dBCCorrection:"};

// The seven parts of the column header; %1 stands for the separator.
const char* const headerTemplates[7] = {
    "Time%1dB%1dB(Avg)%1dBA%1dBA(Avg)%1dBC%1dBC(Avg)",
    "%1dBSpectrum(31Hz)%1dBSpectrum(63Hz)%1dBSpectrum(125Hz)%1dBSpectrum(250Hz)%1dBSpectrum(500Hz)",
    "%1dBSpectrum(1Khz)%1dBSpectrum(2kHz)%1dBSpectrum(4kHz)%1dBSpectrum(8kHz)%1dBSpectrum(16kHz)",
    "%1dBASpectrum(31Hz)%1dBASpectrum(63Hz)%1dBASpectrum(125Hz)%1dBASpectrum(250Hz)%1dBASpectrum(500Hz)",
    "%1dBASpectrum(1Khz)%1dBASpectrum(2kHz)%1dBASpectrum(4kHz)%1dBASpectrum(8kHz)%1dBASpectrum(16kHz)",
    "%1dBCSpectrum(31Hz)%1dBCSpectrum(63Hz)%1dBCSpectrum(125Hz)%1dBCSpectrum(250Hz)%1dBCSpectrum(500Hz)",
    "%1dBCSpectrum(1Khz)%1dBCSpectrum(2kHz)%1dBCSpectrum(4kHz)%1dBCSpectrum(8kHz)%1dBCSpectrum(16kHz)\r\n",
};

const QString timeFormat = QStringLiteral("hh:mm:ss");
const QString dateFormat = QStringLiteral("dd/MM/yyyy hh:mm:ss");

QString formatNumber(double p_value)
{
    return QStringLiteral("%1").arg(p_value);
}

bool isTime(const QByteArray& p_field)
{
    return QDateTime::fromString(QString::fromLatin1(p_field), timeFormat).isValid();
}

// Fields p_first..p_last (1-based, inclusive) of a data line, as many as the line holds.
QVector<double> numberGroup(const QList<QByteArray>& p_fields, int p_first, int p_last)
{
    QVector<double> values;
    for (int column = p_first; column <= p_last && column <= p_fields.size(); ++column)
        values.append(p_fields.at(column - 1).toDouble());
    return values;
}

// A line of the information block without its line end and without white space before its key.
// The venue and the room are kept as they were written, spaces at their ends included: older
// versions stored names as typed, and "Salle 1 " must find its own calibrations, never those of
// "Salle 1".
QByteArray informationLine(QByteArray p_line)
{
    while (p_line.endsWith('\n') || p_line.endsWith('\r'))
        p_line.chop(1);
    int start = 0;
    while (start < p_line.size() && (p_line.at(start) == ' ' || p_line.at(start) == '\t'))
        ++start;
    return p_line.mid(start);
}

} // namespace

// What the information block of a complete file says. The key groups the files of one device,
// venue and room: the three values as stored, each closed by a line feed (which a line read
// without its line end cannot hold), so that neither two different triples nor a complete and an
// incomplete file can share a key.
struct CalibrationFile::Information
{
    QByteArray key;
    QString id;
    QString etb;
    QString location;
    QDateTime date;
};

CalibrationFile::CalibrationFile()
    : m_locale(), m_separator(m_locale.language() == QLocale::French ? QLatin1Char(';') : QLatin1Char(','))
{
}

QDir CalibrationFile::calibrationDir()
{
    // Every user of the machine shares the calibrations, kept under the application's name.
    return QDir(DataLocations::machineDataFolder(QStringLiteral("VELMIRA")));
}

void CalibrationFile::create()
{
    close();
    if (!fileName().isEmpty() && open(QIODevice::ReadOnly)) {
        const bool finished = seekSection(resultsTitle);
        close();
        if (!finished)
            remove();
    }
    setFileName(calibrationDir().absolutePath() + QStringLiteral("/musiccalibration_") +
                Clock::now().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss")) + QStringLiteral(".txt"));
    open(QIODevice::WriteOnly);
}

bool CalibrationFile::findSection(const QByteArray& p_title, qint64* p_titleStart)
{
    if (!isOpen())
        return false;
    seek(0);
    qint64 lineStart = 0;
    QByteArray line = readLine();
    while (!atEnd() && !line.startsWith(p_title)) {
        lineStart = pos();
        line = readLine();
    }
    if (p_titleStart)
        *p_titleStart = lineStart;
    return !atEnd();
}

bool CalibrationFile::seekSection(const QByteArray& p_title)
{
    return findSection(p_title, nullptr);
}

bool CalibrationFile::reopenReadOnly()
{
    close();
    return open(QIODevice::ReadOnly);
}

bool CalibrationFile::hasRoomSection()
{
    reopenReadOnly();
    return seekSection(roomTitle);
}

bool CalibrationFile::hasConsoleSection()
{
    reopenReadOnly();
    return seekSection(consoleTitle);
}

void CalibrationFile::makeWritable()
{
    if (!isOpen() || !isWritable()) {
        close();
        open(QIODevice::WriteOnly | QIODevice::Append);
    }
}

bool CalibrationFile::writeText(const QString& p_text)
{
    const QByteArray bytes = p_text.toLocal8Bit();
    const bool written = write(bytes) == bytes.size();
    return flush() && written;
}

void CalibrationFile::writeInformations(const QString& p_id, const QString& p_etb, const QString& p_location)
{
    makeWritable();
    writeText(QLatin1String(informationTitle) + lineEnd + QStringLiteral("Etb:") + p_etb + lineEnd +
              QStringLiteral("Loc:") + p_location + lineEnd + QStringLiteral("Id:") + p_id + lineEnd +
              QStringLiteral("Date:") + Clock::now().toString(dateFormat) + lineEnd);
}

QString CalibrationFile::columnHeader() const
{
    QString header;
    for (const char* part : headerTemplates)
        header += QString::fromLatin1(part).arg(m_separator);
    return header;
}

void CalibrationFile::writeSectionHeader(const char* p_title)
{
    qint64 titleStart = 0;
    const bool present = reopenReadOnly() && findSection(p_title, &titleStart);
    close();
    if (present) {
        // A new run of this section replaces the old one and whatever followed it; the caller
        // writes the title again before the run's first data line.
        resize(titleStart);
        makeWritable();
    } else {
        open(QIODevice::WriteOnly | QIODevice::Append);
        writeText(QLatin1String(p_title) + lineEnd + columnHeader());
    }
}

void CalibrationFile::writeRoomHeader()
{
    writeSectionHeader(roomTitle);
}

void CalibrationFile::writeConsoleHeader()
{
    writeSectionHeader(consoleTitle);
}

void CalibrationFile::writeDataLine(const ProcessingResults& p_results, double p_dBAverage,
                                    double p_dBAAverage, double p_dBCAverage)
{
    makeWritable();
    // The time of the second, rounded to the nearest whole second.
    QStringList fields{p_results.timestamp.toLocalTime().addMSecs(500).toString(timeFormat),
                       formatNumber(p_results.leq),
                       formatNumber(p_dBAverage),
                       formatNumber(p_results.lAeq),
                       formatNumber(p_dBAAverage),
                       formatNumber(p_results.lCeq),
                       formatNumber(p_dBCAverage)};
    for (const QVector<double>* spectrum :
         {&p_results.spectrum, &p_results.spectrumA, &p_results.spectrumC}) {
        for (double value : *spectrum)
            fields.append(formatNumber(value));
    }
    writeText(fields.join(m_separator) + lineEnd);
}

bool CalibrationFile::writeResults(const QVector<double>& p_dBMaxRoom, const QVector<double>& p_dBAMaxRoom,
                                   const QVector<double>& p_dBCMaxRoom, const QVector<double>& p_dBMaxConsole,
                                   const QVector<double>& p_dBAMaxConsole,
                                   const QVector<double>& p_dBCMaxConsole,
                                   const QVector<double>& p_dBCorrection,
                                   const QVector<double>& p_dBACorrection,
                                   const QVector<double>& p_dBCCorrection)
{
    const QVector<double>* const vectors[9] = {&p_dBMaxRoom,    &p_dBAMaxRoom,    &p_dBCMaxRoom,
                                               &p_dBMaxConsole, &p_dBAMaxConsole, &p_dBCMaxConsole,
                                               &p_dBCorrection, &p_dBACorrection, &p_dBCCorrection};
    makeWritable();
    const qint64 sizeBefore = size();
    QString text = QLatin1String(resultsTitle) + lineEnd;
    for (int i = 0; i < 9; ++i)
        text += QLatin1String(resultKeys[i]) + joinValues(*vectors[i], resultsSeparator) + lineEnd;
    const bool written = isWritable() && writeText(text);
    if (!written)
        qDebug().noquote() << "Calibration results not written : " + fileName() + " : " + errorString();
    close();
    // A results section cut short (a full disk) would make the file look complete; without it the
    // file stays an unfinished calibration, which a later attempt can still complete.
    if (!written)
        resize(sizeBefore);
    return written;
}

bool CalibrationFile::readDataLine(ProcessingResults& p_results, double& p_dBAverage, double& p_dBAAverage,
                                   double& p_dBCAverage)
{
    const QList<QByteArray> fields = readLine().trimmed().split(m_separator.toLatin1());
    if (!isTime(fields.first()))
        return false;
    auto field = [&fields](int p_column) { return fields.value(p_column - 1).toDouble(); };
    p_results.leq = field(2);
    p_dBAverage = field(3);
    p_results.lAeq = field(4);
    p_dBAAverage = field(5);
    p_results.lCeq = field(6);
    p_dBCAverage = field(7);
    p_results.spectrum = numberGroup(fields, 8, 17);
    p_results.spectrumA = numberGroup(fields, 18, 27);
    p_results.spectrumC = numberGroup(fields, 28, 37);
    return true;
}

QVector<ProcessingResults> CalibrationFile::readRecords()
{
    readLine(); // the column header
    QVector<ProcessingResults> records;
    ProcessingResults record;
    double dBAverage = 0.0;
    double dBAAverage = 0.0;
    double dBCAverage = 0.0;
    while (readDataLine(record, dBAverage, dBAAverage, dBCAverage))
        records.append(record);
    return records;
}

bool CalibrationFile::readRoomMeasures(QVector<double>& p_dBAs, QVector<double>& p_dBCs)
{
    p_dBAs.clear();
    p_dBCs.clear();
    if (!reopenReadOnly() || !seekSection(roomTitle)) {
        close();
        return false;
    }
    readLine(); // the column header
    while (!atEnd()) {
        const QByteArray line = readLine();
        if (line.startsWith(consoleTitle))
            break;
        const QList<QByteArray> fields = line.trimmed().split(m_separator.toLatin1());
        if (isTime(fields.first())) {
            p_dBAs.append(fields.value(3).toDouble());
            p_dBCs.append(fields.value(5).toDouble());
        }
    }
    close();
    return true;
}

bool CalibrationFile::readResults(QVector<double>& p_dBMaxRoom, QVector<double>& p_dBAMaxRoom,
                                  QVector<double>& p_dBCMaxRoom, QVector<double>& p_dBMaxConsole,
                                  QVector<double>& p_dBAMaxConsole, QVector<double>& p_dBCMaxConsole,
                                  QVector<double>& p_dBCorrection, QVector<double>& p_dBACorrection,
                                  QVector<double>& p_dBCCorrection)
{
    QVector<double>* const vectors[9] = {&p_dBMaxRoom,    &p_dBAMaxRoom,    &p_dBCMaxRoom,
                                         &p_dBMaxConsole, &p_dBAMaxConsole, &p_dBCMaxConsole,
                                         &p_dBCorrection, &p_dBACorrection, &p_dBCCorrection};
    // A key missing from the file must not leave an older value in place.
    for (QVector<double>* vector : vectors)
        vector->clear();
    if (!reopenReadOnly() || !seekSection(resultsTitle)) {
        close();
        return false;
    }
    for (int lineIndex = 0; lineIndex < 9; ++lineIndex) {
        const QByteArray line = readLine().trimmed();
        for (int k = 0; k < 9; ++k) {
            if (line.startsWith(resultKeys[k])) {
                *vectors[k] = parseValues(line.mid(int(qstrlen(resultKeys[k]))), resultsSeparator);
                break;
            }
        }
    }
    close();
    if (p_dBMaxRoom.isEmpty())
        return false;
    for (int k = 1; k < 9; ++k) {
        if (vectors[k]->size() != p_dBAMaxRoom.size())
            return false;
    }
    return true;
}

bool CalibrationFile::readInformation(Information& p_information)
{
    p_information = Information();
    const bool complete = reopenReadOnly() && seekSection(resultsTitle) && seekSection(informationTitle);
    if (complete) {
        for (int i = 0; i < 5; ++i) {
            const QByteArray line = informationLine(readLine());
            if (line.startsWith("Id:")) {
                p_information.key += line.mid(3) + '\n';
                p_information.id = QString::fromUtf8(line.mid(3));
            } else if (line.startsWith("Etb:")) {
                p_information.key += line.mid(4) + '\n';
                p_information.etb = QString::fromLocal8Bit(line.mid(4));
            } else if (line.startsWith("Loc:")) {
                p_information.key += line.mid(4) + '\n';
                p_information.location = QString::fromLocal8Bit(line.mid(4));
            } else if (line.startsWith("Date:")) {
                p_information.date =
                    QDateTime::fromString(QString::fromLatin1(line.mid(5).trimmed()), dateFormat);
            }
        }
    }
    close();
    return complete;
}

bool CalibrationFile::resultsReadBack(const QString& p_path)
{
    CalibrationFile file;
    file.setFileName(p_path);
    QVector<double> vectors[9];
    return file.readResults(vectors[0], vectors[1], vectors[2], vectors[3], vectors[4], vectors[5],
                            vectors[6], vectors[7], vectors[8]);
}

bool CalibrationFile::findCalibration(QString& p_id, QString& p_etb, const QString& p_location,
                                      QDateTime& p_date)
{
    close();
    // Calibration files only: the pictures beside them go with their own calibration file.
    const QDir folder = calibrationDir();
    QFileInfoList entries =
        folder.entryInfoList({QStringLiteral("musiccalibration_*.txt")}, QDir::Files, QDir::Time);
    // Files written within one tick of the file system's clock (or on a disk that keeps whole
    // seconds) have the same time: the name, which holds the moment the calibration started, tells
    // the newer one then. QDir would put the older name first and the retention delete the newer.
    std::stable_sort(entries.begin(), entries.end(), [](const QFileInfo& p_a, const QFileInfo& p_b) {
        const QDateTime a = p_a.lastModified();
        const QDateTime b = p_b.lastModified();
        return a != b ? a > b : p_a.fileName() > p_b.fileName();
    });
    const QHash<QString, QStringList> pictures = CalibrationPictures::ownersInFolder(folder.absolutePath());

    // Keep the newest file of each device, venue and room; incomplete files share one group.
    QHash<QByteArray, QStringList> groups; // paths, newest first
    QList<QByteArray> keys;
    for (const QFileInfo& entry : entries) {
        CalibrationFile file;
        file.setFileName(entry.filePath());
        Information information;
        file.readInformation(information);
        if (!groups.contains(information.key))
            keys.append(information.key);
        groups[information.key].append(entry.filePath());
    }
    for (const QByteArray& key : keys) {
        const QStringList& paths = groups[key];
        if (paths.size() < 2)
            continue;
        // The older calibrations of a room go only once its newest reads back whole: a newest file
        // whose results were cut short (a disk that filled) or do not fit together must not leave
        // the room without any calibration.
        if (!key.isEmpty() && !resultsReadBack(paths.first()))
            continue;
        for (int i = paths.size() - 1; i >= 1; --i)
            CalibrationPictures::removeWithPictures(paths.at(i), pictures);
    }

    for (const QFileInfo& entry : entries) {
        setFileName(entry.filePath());
        Information information;
        if (!readInformation(information))
            continue; // deleted above, unreadable or incomplete
        p_id = information.id;
        p_etb = information.etb;
        p_date = information.date;
        if (information.location == p_location)
            return true;
    }
    return false;
}

void CalibrationFile::remove()
{
    if (fileName().isEmpty())
        return;
    close();
    CalibrationPictures::removeWithPictures(
        fileName(), CalibrationPictures::ownersInFolder(QFileInfo(fileName()).absolutePath()));
}

QString CalibrationFile::joinValues(const QVector<double>& p_values, QChar p_separator)
{
    QStringList texts;
    texts.reserve(p_values.size());
    for (double value : p_values)
        texts.append(formatNumber(value));
    return texts.join(p_separator);
}

QVector<double> CalibrationFile::parseValues(const QByteArray& p_line, QChar p_separator)
{
    QVector<double> values;
    for (const QByteArray& piece : p_line.split(p_separator.toLatin1()))
        values.append(piece.toDouble());
    return values;
}
