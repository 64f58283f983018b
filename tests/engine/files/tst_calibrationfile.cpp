/*
 * Checks CalibrationFile from end to end: the writer's output is compared byte for byte with
 * fixture files, the reader parses those same fixtures, section seeking and header writes cut or
 * extend a file, the results section is validated, and findCalibration thins out and picks from
 * the calibration folder. init gives every test function the C locale, a fixed clock and an empty
 * calibration folder. The helpers complete, incomplete, results and keyLine build file contents.
 * Tests that read a given content write it to a scratch copy; tests of selection and retention
 * write into the calibration folder with chosen modification times.
 */
#include "../processing/LevelTestSupport.h"
#include "TestEnvironment.h"
#include "dsp/SignalProcessingToolbox.h"
#include "files/CalibrationFile.h"
#include "time/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

using namespace LevelTest;

// French gives a ';' separator in the data part, English a ',', as
// separatorFollowsTheDefaultLocale checks.
const QLocale french(QLocale::French, QLocale::France);
const QLocale english(QLocale::English, QLocale::UnitedKingdom);

// One stored second of the calibration day; the file keeps no position.
ProcessingResults second(const QTime& p_time, double p_leq, double p_lAeq, double p_lCeq,
                         const QVector<double>& p_spectrum, const QVector<double>& p_spectrumA,
                         const QVector<double>& p_spectrumC)
{
    // Every record is dated on the day of the clock set in init; only the time of day reaches the
    // file.
    return LevelTest::second(QDateTime(QDate(2024, 3, 16), p_time), p_leq, p_lAeq, p_lCeq, p_spectrum,
                             p_spectrumA, p_spectrumC);
}

// Lines compared first, so that a failure names the line that differs.
void compareText(const QByteArray& p_actual, const QByteArray& p_expected)
{
    // The line lists give a per-line difference on failure.
    QCOMPARE(p_actual.split('\n'), p_expected.split('\n'));
    QCOMPARE(p_actual, p_expected);
}

// An information block and a results section (keys and values given), ';' data format.
QByteArray complete(const QByteArray& p_etb, const QByteArray& p_room, const QByteArray& p_id,
                    const QByteArray& p_date = "01/02/2024 18:30:00")
{
    // Each results key holds one value, so all nine vectors have length 1 and readResults accepts
    // them; the room section holds only its header, no records. The date is day first:
    // "01/02/2024" reads back as 1 February.
    return "CALIBRATION FILE INFORMATIONS\r\nEtb:" + p_etb + "\r\nLoc:" + p_room + "\r\nId:" + p_id +
           "\r\nDate:" + p_date +
           "\r\nROOM CALIBRATION DATA\r\nTime;dB\r\n"
           "CALIBRATION RESULTS\r\ndBMaxRoom:80\r\ndBAMaxRoom:80\r\ndBCMaxRoom:80\r\ndBMaxConsole:80\r\n"
           "dBAMaxConsole:80\r\ndBCMaxConsole:80\r\ndBCorrection:0\r\ndBACorrection:0\r\ndBCCorrection:0\r\n";
}

QByteArray incomplete(const QByteArray& p_etb, const QByteArray& p_room, const QByteArray& p_id)
{
    // Stops after the room header, with no CALIBRATION RESULTS title, so create and
    // findCalibration treat the file as unfinished.
    return "CALIBRATION FILE INFORMATIONS\r\nEtb:" + p_etb + "\r\nLoc:" + p_room + "\r\nId:" + p_id +
           "\r\nDate:01/02/2024 18:30:00\r\nROOM CALIBRATION DATA\r\nTime;dB\r\n";
}

QByteArray results(const QByteArray& p_lines)
{
    // No data section at all: the given lines follow the results title directly.
    return "CALIBRATION FILE INFORMATIONS\r\nEtb:Club\r\nLoc:Room1\r\nId:DEV\r\nDate:01/02/2024 18:30:00\r\n"
           "CALIBRATION RESULTS\r\n" +
           p_lines;
}

// keyLine("dBMaxRoom:", 3) gives "dBMaxRoom:80,81,82\r\n"; a count of 0 gives the key alone.
QByteArray keyLine(const char* p_key, int p_count)
{
    QByteArray line = p_key;
    for (int i = 0; i < p_count; ++i)
        line += (i ? "," : "") + QByteArray::number(80 + i);
    return line + "\r\n";
}

} // namespace

class TestCalibrationFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_scratch;

    // The same scratch path serves every test; removing it first means each copy holds only the
    // given bytes.
    QString scratchCopy(const QByteArray& p_content)
    {
        const QString path = m_scratch.filePath(QStringLiteral("copy.txt"));
        QFile::remove(path);
        writeFile(path, p_content);
        return path;
    }

private slots:
    // Without the temporary folder every scratchCopy would fail, so the whole run stops here.
    void initTestCase() { QVERIFY(m_scratch.isValid()); }

    void init()
    {
        // The C locale gives ',' as separator unless a test sets another locale.
        QLocale::setDefault(QLocale::c());
        // create names new files from this time, so file names in the tests are fixed.
        setClock(QDateTime(QDate(2024, 3, 16), QTime(20, 15, 30)));
        // Every function starts from an empty folder, whatever ran before it (or none did).
        QDir calibrations(calibrationFolder());
        // Recreates the folder when an earlier test removed it, such as
        // folderIsCreatedInTheMachineWideDataFolder.
        QVERIFY(calibrations.mkpath(QStringLiteral(".")));
        for (const QString& name : calibrations.entryList(QDir::Files))
            QVERIFY(calibrations.remove(name));
    }

    // Leaves the default locale as found by tests run after this class.
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    // The machine-wide program-data folder (here the first of XDG_DATA_DIRS) + "/VELMIRA", created.
    void folderIsCreatedInTheMachineWideDataFolder()
    {
        // Removing the folder first means calibrationDir must create it for exists to pass.
        QDir(calibrationFolder()).removeRecursively();
        const QDir dir = CalibrationFile::calibrationDir();
        QCOMPARE(dir.absolutePath(), calibrationFolder());
        QVERIFY(dir.exists());
    }

    void separatorFollowsTheDefaultLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QChar>("separator");
        QTest::newRow("French") << french << QChar(';');
        QTest::newRow("French of Canada") << QLocale(QLocale::French, QLocale::Canada) << QChar(';');
        QTest::newRow("English") << english << QChar(',');
        QTest::newRow("German") << QLocale(QLocale::German) << QChar(',');
        QTest::newRow("C") << QLocale::c() << QChar(',');
    }

    void separatorFollowsTheDefaultLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QChar, separator);
        QLocale::setDefault(locale);
        // French of France and of Canada give ';'; English, German and C give ','.
        QCOMPARE(CalibrationFile().separator(), separator);
    }

    // A whole file written operation by operation reproduces, byte for byte, the fixture written
    // from the format: ';' or ',' in the data part, ',' in the results, CR LF everywhere, numbers
    // with six significant digits, times rounded to the nearest second (.499 down, .500 up).
    void writerReproducesTheFormat_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("French: semicolons") << french << "written-semicolon.txt";
        QTest::newRow("English: commas") << english << "written-comma.txt";
    }

    void writerReproducesTheFormat()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        QLocale::setDefault(locale);

        CalibrationFile file;
        file.create();
        // The name is musiccalibration_ followed by year, month, day, hour, minute and second of
        // the clock, underscore-separated.
        QCOMPARE(file.fileName(), calibrationFolder() + "/musiccalibration_2024_03_16_20_15_30.txt");
        file.writeInformations("USB-MIC-0042", "Le Club", "Grande salle");
        file.writeRoomHeader();
        // 20:15:30.499 is written as 20:15:30; the -INFINITY in the C spectrum must survive
        // writing and reading.
        file.writeDataLine(second(QTime(20, 15, 30, 499), 95.5, 92.25, 94,
                                  {70, 71, 72, 73, 74, 75, 76, 77, 78, 79},
                                  {40.5, 50.5, 60.5, 70.5, 80.5, 90.5, 88.5, 86.5, 84.5, 82.5},
                                  {69, 70.125, 71, 72, 73, 74, 75, 76, 77, -INFINITY}),
                           95.5, 92.25, 94);
        // .500 rounds up to 20:15:31; lCeq 1234567 has seven digits and is stored with six, and
        // the averages 95.761234 and 92.654321 are stored as 95.7612 and 92.6543.
        file.writeDataLine(second(QTime(20, 15, 30, 500), 96, 93, 1234567,
                                  {71, 72, 73, 74, 75, 76, 77, 78, 79, 80},
                                  {41, 51, 61, 71, 81, 91, 89, 87, 85, 83},
                                  {0.000123, 1e-7, 72, 73, 74, 75, 76, 77, 78, 79}),
                           95.761234, 92.654321, 94.5);
        file.writeConsoleHeader();
        file.writeDataLine(second(QTime(20, 20), 80, 75, 78, {60, 61, 62, 63, 64, 65, 66, 67, 68, 69},
                                  {30, 31, 32, 33, 34, 35, 36, 37, 38, 39},
                                  {58, 59, 60, 61, 62, 63, 64, 65, 66, 67}),
                           80, 75, 78);
        // Nine results vectors of three values each, including infinities and a NaN, written with
        // ',' in both locales.
        file.writeResults({90.123456, 1500000, 1e-5}, {85, 86.5, 0.0001}, {88.25, 87, 86}, {80, 81, 82},
                          {75.5, 76.5, 77.5}, {78, -INFINITY, 79}, {10.123456, INFINITY, -3.5},
                          {9.5, 10, -77.49994}, {10.25, NAN, 7});
        // writeResults closes the file, so nothing more is appended after the results.
        QVERIFY(!file.isOpen());
        compareText(readFile(file.fileName()), fixture(expected));
    }

    // The 1 kHz columns are spelled "1Khz", the others "kHz".
    void headerSpellsTheOneKilohertzColumns()
    {
        const QByteArray header = fixture("written-comma.txt").split('\n').at(6);
        for (const char* weighting : {"dB", "dBA", "dBC"}) {
            const QByteArray spectrum = QByteArray(weighting) + "Spectrum(";
            QVERIFY(header.contains("," + spectrum + "500Hz)," + spectrum + "1Khz)," + spectrum + "2kHz),"));
        }
        QLocale::setDefault(english);
        CalibrationFile file;
        file.create();
        file.writeRoomHeader();
        QCOMPARE(readFile(file.fileName()).split('\n').at(1) + '\n', header + '\n');
    }

    void timeIsRoundedToTheNearestSecond_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow(".499") << QTime(20, 15, 30, 499) << QByteArray("20:15:30");
        QTest::newRow(".500") << QTime(20, 15, 30, 500) << QByteArray("20:15:31");
        // Rounding 23:59:59.999 up wraps to 00:00:00; only the time of day is written.
        QTest::newRow(".999 before midnight") << QTime(23, 59, 59, 999) << QByteArray("00:00:00");
    }

    void timeIsRoundedToTheNearestSecond()
    {
        QFETCH(QTime, time);
        QFETCH(QByteArray, written);
        CalibrationFile file;
        file.create();
        file.writeDataLine(second(time, 1, 2, 3, {}, {}, {}), 1, 2, 3);
        // Each level is followed by its average: leq, dBAverage, lAeq, dBAAverage, lCeq,
        // dBCAverage; the empty spectra add no fields.
        QCOMPARE(readFile(file.fileName()), written + ",1,1,2,2,3,3\r\n");
    }

    // The reader takes back what the format holds, under the separator of the default locale, with
    // CR LF or bare LF line ends.
    void readerReadsTheFormat_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("French: semicolons") << french << fixture("written-semicolon.txt");
        QTest::newRow("English: commas") << english << fixture("written-comma.txt");
        QTest::newRow("bare line feeds") << french << fixture("written-semicolon.txt").replace("\r\n", "\n");
    }

    void readerReadsTheFormat()
    {
        QFETCH(QLocale, locale);
        QFETCH(QByteArray, content);
        QLocale::setDefault(locale);
        CalibrationFile file;
        file.setFileName(scratchCopy(content));

        // hasRoomSection leaves the position on the line after the title, so the next readLine
        // gives the column header.
        QVERIFY(file.hasRoomSection());
        QVERIFY(file.readLine().startsWith("Time"));
        ProcessingResults first;
        double dBAverage = 0, dBAAverage = 0, dBCAverage = 0;
        // readDataLine fills the record and the three averages from one line.
        QVERIFY(file.readDataLine(first, dBAverage, dBAAverage, dBCAverage));
        QCOMPARE(first.leq, 95.5);
        QCOMPARE(first.lAeq, 92.25);
        QCOMPARE(first.lCeq, 94.0);
        QCOMPARE(first.spectrum, (QVector<double>{70, 71, 72, 73, 74, 75, 76, 77, 78, 79}));
        QCOMPARE(first.spectrumA,
                 (QVector<double>{40.5, 50.5, 60.5, 70.5, 80.5, 90.5, 88.5, 86.5, 84.5, 82.5}));
        QCOMPARE(first.spectrumC, (QVector<double>{69, 70.125, 71, 72, 73, 74, 75, 76, 77, -INFINITY}));
        ProcessingResults next;
        QVERIFY(file.readDataLine(next, dBAverage, dBAAverage, dBCAverage));
        QCOMPARE(dBAverage, 95.7612);
        QCOMPARE(dBAAverage, 92.6543);
        QCOMPARE(dBCAverage, 94.5);
        // 1234567 was written as 1.23457e+06, so it reads back as 1234570.
        QCOMPARE(next.lCeq, 1234570.0); // stored with six digits
        QCOMPARE(next.spectrumC.mid(0, 2), (QVector<double>{0.000123, 1e-7}));
        // The console title is not a time, so reading stops and returns false.
        QVERIFY(!file.readDataLine(next, dBAverage, dBAAverage, dBCAverage)); // the console title

        // seekSection goes back to the room title; readRecords then reads data lines up to the
        // next non-data line, two here.
        QVERIFY(file.seekSection(CalibrationFile::roomTitle));
        QCOMPARE(file.readRecords().size(), 2);
        QVERIFY(file.hasConsoleSection());
        const QVector<ProcessingResults> console = file.readRecords();
        QCOMPARE(console.size(), 1);
        QCOMPARE(console.first().spectrumA, (QVector<double>{30, 31, 32, 33, 34, 35, 36, 37, 38, 39}));

        QVector<double> dBAs, dBCs;
        // readRoomMeasures gathers lAeq and lCeq of each room record, in file order.
        QVERIFY(file.readRoomMeasures(dBAs, dBCs));
        QCOMPARE(dBAs, (QVector<double>{92.25, 93}));
        QCOMPARE(dBCs, (QVector<double>{94, 1234570}));

        QVector<double> v[9];
        QVERIFY(file.readResults(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]));
        // 90.123456 was stored with six digits as 90.1235.
        QCOMPARE(v[0], (QVector<double>{90.1235, 1500000, 1e-5}));
        QCOMPARE(v[1], (QVector<double>{85, 86.5, 0.0001}));
        QCOMPARE(v[2], (QVector<double>{88.25, 87, 86}));
        QCOMPARE(v[3], (QVector<double>{80, 81, 82}));
        QCOMPARE(v[4], (QVector<double>{75.5, 76.5, 77.5}));
        QCOMPARE(v[5], (QVector<double>{78, -INFINITY, 79}));
        QCOMPARE(v[6], (QVector<double>{10.1235, INFINITY, -3.5}));
        // -77.49994 was stored as -77.4999.
        QCOMPARE(v[7], (QVector<double>{9.5, 10, -77.4999}));
        QCOMPARE(v[8].size(), 3);
        QCOMPARE(v[8].at(0), 10.25);
        QVERIFY(std::isnan(v[8].at(1)));
        QCOMPARE(v[8].at(2), 7.0);
        // readResults closes the file after reading.
        QVERIFY(!file.isOpen());
    }

    // A data line whose first field is not a time ends the section; missing fields read as 0 and a
    // field that is not a number reads as 0.
    void readDataLineParsesTheFields_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("isData");
        QTest::addColumn<double>("lAeq");
        QTest::addColumn<int>("bands");
        QTest::newRow("section title") << QByteArray("CALIBRATION RESULTS\r\n") << false << 0.0 << 0;
        QTest::newRow("end of the file") << QByteArray() << false << 0.0 << 0;
        // Hour 25 is no time of day, so the line ends the section.
        QTest::newRow("not a time of day") << QByteArray("25:00:00,1,2,3\r\n") << false << 0.0 << 0;
        // A time alone is still a data line, with every level 0 and no bands.
        QTest::newRow("time only") << QByteArray("10:00:00\r\n") << true << 0.0 << 0;
        // Only four fields follow the time: "abc" stands where lAeq goes and reads as 0, and no
        // field is left for the spectra.
        QTest::newRow("text for a number") << QByteArray("10:00:00,1,2,abc,4\r\n") << true << 0.0 << 0;
        // Spaces at both ends are trimmed and a bare LF ends the line; lAeq is the third field
        // after the time, 3, and the 7 and 8 after the six levels give two bands.
        QTest::newRow("spaces around") << QByteArray("  10:00:00,1,2,3,4,5,6,7,8  \n") << true << 3.0 << 2;
    }

    void readDataLineParsesTheFields()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, isData);
        QFETCH(double, lAeq);
        QFETCH(int, bands);
        CalibrationFile file;
        file.setFileName(scratchCopy(line));
        // readDataLine reads from the current position, here the first line of the file.
        QVERIFY(file.open(QIODevice::ReadOnly));
        ProcessingResults record;
        double a = 0, b = 0, c = 0;
        QCOMPARE(file.readDataLine(record, a, b, c), isData);
        QCOMPARE(record.lAeq, lAeq);
        QCOMPARE(record.spectrum.size(), bands);
    }

    // A section exists when its title line is followed by at least one line.
    void seekSection_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QByteArray>("nextLine");
        QTest::newRow("title followed by a line")
            << QByteArray("CALIBRATION FILE INFORMATIONS\r\nROOM CALIBRATION DATA\r\nTime\r\n") << true
            << QByteArray("Time\r\n");
        // The title may be the first line of the file.
        QTest::newRow("title on the first line")
            << QByteArray("ROOM CALIBRATION DATA\r\nTime\r\n") << true << QByteArray("Time\r\n");
        // A title with nothing after it does not count as a section.
        QTest::newRow("title as the last line")
            << QByteArray("CALIBRATION FILE INFORMATIONS\r\nROOM CALIBRATION DATA\r\n") << false
            << QByteArray();
        QTest::newRow("title as the last line, no line end")
            << QByteArray("CALIBRATION FILE INFORMATIONS\r\nROOM CALIBRATION DATA") << false << QByteArray();
        QTest::newRow("no title") << QByteArray("CALIBRATION FILE INFORMATIONS\r\nEtb:x\r\n") << false
                                  << QByteArray();
        // A title indented by a space does not match.
        QTest::newRow("title not at the start of a line")
            << QByteArray("x\r\n ROOM CALIBRATION DATA\r\nTime\r\n") << false << QByteArray();
        QTest::newRow("empty file") << QByteArray() << false << QByteArray();
    }

    void seekSection()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, found);
        QFETCH(QByteArray, nextLine);
        CalibrationFile file;
        file.setFileName(scratchCopy(content));
        // hasRoomSection opens the file itself from its name; nothing opens it before.
        QCOMPARE(file.hasRoomSection(), found);
        if (found)
            QCOMPARE(file.readLine(), nextLine);
    }

    void missingFileHasNoSections()
    {
        CalibrationFile unnamed;
        // A file with no name cannot open; QFile warns, and the expected warning is taken in here,
        // not printed.
        QTest::ignoreMessage(QtWarningMsg, "QFSFileEngine::open: No file name specified");
        QVERIFY(!unnamed.hasRoomSection());
        CalibrationFile missing;
        missing.setFileName(calibrationFolder() + "/musiccalibration_missing.txt");
        QVERIFY(!missing.hasConsoleSection());
        QVector<double> a, b;
        QVERIFY(!missing.readRoomMeasures(a, b));
        // Removing a file that does not exist leaves nothing behind.
        missing.remove();
        QVERIFY(!QFile::exists(missing.fileName()));
    }

    // Writing a section header where the section already exists cuts the section and everything
    // after it off, leaving what came before byte for byte; the next header is appended at the end.
    void headerCutsAnExistingSection_data()
    {
        QTest::addColumn<bool>("console");
        QTest::addColumn<QByteArray>("kept");
        const QByteArray written = fixture("written-semicolon.txt");
        // kept is everything before the console title, the room section included.
        QTest::newRow("console section")
            << true << written.left(written.indexOf("CONSOLE CALIBRATION DATA\r\n"));
        QTest::newRow("room section") << false << written.left(written.indexOf("ROOM CALIBRATION DATA\r\n"));
    }

    void headerCutsAnExistingSection()
    {
        QFETCH(bool, console);
        QFETCH(QByteArray, kept);
        QLocale::setDefault(french);
        const QByteArray written = fixture("written-semicolon.txt");
        const QByteArray header = written.split('\n').at(6) + '\n';
        // kept must end in a line end so that the appended title starts a line of its own.
        QVERIFY(kept.endsWith("\r\n"));
        CalibrationFile file;
        file.setFileName(scratchCopy(written));

        // The first call finds the section and cuts it off with all that follows, writing nothing
        // new.
        console ? file.writeConsoleHeader() : file.writeRoomHeader();
        compareText(readFile(file.fileName()), kept);
        // The section is gone now, so the second call appends the title and the header at the end.
        console ? file.writeConsoleHeader() : file.writeRoomHeader();
        const QByteArray title = console ? "CONSOLE CALIBRATION DATA\r\n" : "ROOM CALIBRATION DATA\r\n";
        compareText(readFile(file.fileName()), kept + title + header);
    }

    // The results section: keys in any order, a key alone reads as the single value 0, and the
    // consistency rule compares every vector but dBMaxRoom with the length of dBAMaxRoom.
    void readResults_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QVector<double>>("dBAMaxConsole");

        const char* keys[9] = {
            "dBMaxRoom:",     "dBAMaxRoom:",   "dBCMaxRoom:",    "dBMaxConsole:", "dBAMaxConsole:",
            "dBCMaxConsole:", "dBCorrection:", "dBACorrection:", "dBCCorrection:"};
        auto section = [&keys](const QVector<int>& p_counts) {
            QByteArray lines;
            for (int k = 0; k < 9; ++k)
                lines += keyLine(keys[k], p_counts[k]);
            return results(lines);
        };
        const QVector<double> tenValues{80, 81, 82, 83, 84, 85, 86, 87, 88, 89};
        QTest::newRow("ten bands each") << section({10, 10, 10, 10, 10, 10, 10, 10, 10}) << true << tenValues;
        // dBMaxRoom is left out of the length rule, so 9 values beside ten elsewhere are accepted.
        QTest::newRow("dBMaxRoom shorter: accepted")
            << section({9, 10, 10, 10, 10, 10, 10, 10, 10}) << true << tenValues;
        // dBACorrection is compared with the ten values of dBAMaxRoom, so 9 refuse the whole
        // section.
        QTest::newRow("dBACorrection shorter: refused")
            << section({10, 10, 10, 10, 10, 10, 10, 9, 10}) << false << tenValues;
        // The empty dBAMaxConsole key reads as {0}.
        QTest::newRow("a key alone reads as 0")
            << results("dBMaxRoom:1\r\ndBAMaxRoom:1\r\ndBCMaxRoom:1\r\ndBMaxConsole:1\r\ndBAMaxConsole:\r\n"
                       "dBCMaxConsole:1\r\ndBCorrection:1\r\ndBACorrection:1\r\ndBCCorrection:1\r\n")
            << true << QVector<double>{0};
        // Each vector is read from the line with its key, whatever the order of the lines.
        QTest::newRow("keys in another order")
            << results("dBCCorrection:1\r\ndBAMaxConsole:7\r\ndBACorrection:1\r\ndBMaxRoom:1\r\ndBCorrection:"
                       "1\r\n"
                       "dBMaxConsole:1\r\ndBAMaxRoom:1\r\ndBCMaxConsole:1\r\ndBCMaxRoom:1\r\n")
            << true << QVector<double>{7};
        // Leading white space before a key and a trailing space after a value are ignored.
        QTest::newRow("indented lines")
            << results("  dBMaxRoom:1\r\ndBAMaxRoom:1\r\ndBCMaxRoom:1\r\ndBMaxConsole:1\r\n"
                       "\tdBAMaxConsole:5 \r\ndBCMaxConsole:1\r\ndBCorrection:1\r\n"
                       "dBACorrection:1\r\ndBCCorrection:1\r\n")
            << true << QVector<double>{5};
        // Without dBCorrection the section is refused, even though each key present has the same
        // length.
        QTest::newRow("missing key")
            << results("dBMaxRoom:1\r\ndBAMaxRoom:1\r\ndBCMaxRoom:1\r\ndBMaxConsole:1\r\n"
                       "dBAMaxConsole:1\r\ndBCMaxConsole:1\r\ndBACorrection:1\r\n"
                       "dBCCorrection:1\r\n")
            << false << QVector<double>{1};
        // Every key alone gives nine vectors of {0}, of equal length, so the section is accepted.
        QTest::newRow("empty dBMaxRoom vector is impossible, a key alone is 0")
            << results("dBMaxRoom:\r\ndBAMaxRoom:\r\ndBCMaxRoom:\r\ndBMaxConsole:\r\ndBAMaxConsole:\r\n"
                       "dBCMaxConsole:\r\ndBCorrection:\r\ndBACorrection:\r\ndBCCorrection:\r\n")
            << true << QVector<double>{0};
        // The fixture starts with a 'C', so the text before the first 'C' is empty: this row reads
        // an empty file.
        QTest::newRow("no results section")
            << fixture("written-semicolon.txt").split('C').first() << false << QVector<double>{};
    }

    void readResults()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, accepted);
        QFETCH(QVector<double>, dBAMaxConsole);
        CalibrationFile file;
        file.setFileName(scratchCopy(content));
        // Values from an earlier read must not survive a key that the file lacks.
        QVector<double> v[9];
        // 99 appears in no fixture value, so finding it afterwards means a vector kept its old
        // content.
        for (QVector<double>& vector : v)
            vector = QVector<double>(10, 99.0);
        QCOMPARE(file.readResults(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]), accepted);
        QCOMPARE(v[4], dBAMaxConsole);
        for (const QVector<double>& vector : v)
            QVERIFY(!vector.contains(99.0));
        // readResults closes the file whether it accepts the section or not.
        QVERIFY(!file.isOpen());
    }

    void joinAndParseValues()
    {
        // Numbers are written with six significant digits: 123456.7 becomes 123457 and 1e6 becomes
        // 1e+06.
        QCOMPARE(CalibrationFile::joinValues({1.5, -0.25, 1e6, 123456.7}, ';'),
                 QStringLiteral("1.5;-0.25;1e+06;123457"));
        QCOMPARE(CalibrationFile::joinValues({}, ','), QString());
        // A field that is not a number reads as 0, keeping the positions of the fields after it.
        QCOMPARE(CalibrationFile::parseValues("1.5;-0.25;x;1e+06", ';'),
                 (QVector<double>{1.5, -0.25, 0, 1e6}));
        // An empty string gives one 0, not an empty vector, as a key alone does in the results.
        QCOMPARE(CalibrationFile::parseValues("", ','), QVector<double>{0});
    }

    // Starting a new file discards the current one only when it has no results section.
    void createDiscardsOnlyUnfinishedFiles()
    {
        const QString finished = calibrationFolder() + "/musiccalibration_2024_01_01_10_00_00.txt";
        const QString unfinished = calibrationFolder() + "/musiccalibration_2024_01_02_10_00_00.txt";
        writeFile(finished, complete("Club", "Room1", "DEV"));
        writeFile(unfinished, incomplete("Club", "Room1", "DEV"));

        CalibrationFile file;
        file.setFileName(finished);
        // The finished file is kept; create switches to a new, empty file named from the clock.
        file.create();
        QVERIFY(QFile::exists(finished));
        QCOMPARE(readFile(file.fileName()), QByteArray());

        // Closed before the name is changed, so create starts from a closed file.
        file.close();
        file.setFileName(unfinished);
        file.create();
        // This file has no results section, so create deletes it.
        QVERIFY(!QFile::exists(unfinished));

        // A file started in the same second is emptied and started afresh.
        const QString current = file.fileName();
        // The clock has not moved, so create yields the same name; that file is emptied and begun
        // again.
        file.writeInformations("DEV", "Club", "Room1");
        file.create();
        QCOMPARE(file.fileName(), current);
        QCOMPARE(readFile(current), QByteArray());
    }

    // Loading thins the folder out: per device, venue and room only the newest complete file stays,
    // and only the newest incomplete file; then the newest complete file of the room is selected.
    void findCalibrationKeepsTheNewestFileOfEachRoom()
    {
        // Ages are set through modification times, which rank the files as newer or older.
        const QDateTime now = QDateTime::currentDateTime();
        struct Entry
        {
            const char* name;
            QByteArray content;
            int hoursOld;
            bool kept;
        };
        // Club/Room1/DEV-1 has complete files 9 and 5 hours old; only the 5-hour one stays. DEV-2,
        // "Clu"/"bRoom1", Room2, "Stage  " and the names with end spaces each form a group of
        // their own and stay. The three incomplete files are 3, 2 and 1 hours old; only the 1-hour
        // one stays, though their rooms and venues differ. Of the complete Room1 files the 5-hour
        // one is the newest and is selected.
        const QList<Entry> entries = {
            {"musiccalibration_2024_01_01_00_00_00.txt",
             complete("Club", "Room1", "DEV-1", "01/01/2024 00:00:00"), 9, false},
            {"musiccalibration_2024_01_02_00_00_00.txt",
             complete("Club", "Room1", "DEV-1", "02/01/2024 00:00:00"), 5, true},
            {"musiccalibration_2024_01_03_00_00_00.txt",
             complete("Club", "Room1", "DEV-2", "03/01/2024 00:00:00"), 6, true},
            // Venue and room that run together into the same letters as "Club" + "Room1".
            {"musiccalibration_2024_01_04_00_00_00.txt", complete("Clu", "bRoom1", "DEV-1"), 7, true},
            {"musiccalibration_2024_01_05_00_00_00.txt", complete("Club", "Room2", "DEV-1"), 8, true},
            {"musiccalibration_2024_01_06_00_00_00.txt", complete("Club", "Stage  ", "DEV-1"), 10, true},
            // Rooms and venues that differ from "Room1" and "Club" only by spaces at their ends.
            {"musiccalibration_2024_01_06_10_00_00.txt", complete("Club", "Room1 ", "DEV-1"), 12, true},
            {"musiccalibration_2024_01_06_11_00_00.txt", complete("Club ", "Room1", "DEV-1"), 13, true},
            // A complete file whose venue, room and device are all empty is not an incomplete one.
            {"musiccalibration_2024_01_07_00_00_00.txt", complete("", "", ""), 11, true},
            {"musiccalibration_2024_01_08_00_00_00.txt", incomplete("Club", "Room1", "DEV-1"), 3, false},
            {"musiccalibration_2024_01_09_00_00_00.txt", incomplete("Club", "Room9", "DEV-1"), 2, false},
            {"musiccalibration_2024_01_10_00_00_00.txt", incomplete("Bar", "Room1", "DEV-3"), 1, true},
        };
        // writeFile sets each modification time hoursOld hours before now.
        for (const Entry& entry : entries)
            writeFile(calibrationFolder() + "/" + entry.name, entry.content,
                      now.addSecs(-3600 * entry.hoursOld));

        CalibrationFile file;
        QString id, etb;
        QDateTime date;
        QVERIFY(file.findCalibration(id, etb, "Room1", date));
        QCOMPARE(QFileInfo(file.fileName()).fileName(),
                 QStringLiteral("musiccalibration_2024_01_02_00_00_00.txt"));
        QCOMPARE(id, QStringLiteral("DEV-1"));
        QCOMPARE(etb, QStringLiteral("Club"));
        // The date comes from the Date line, day first: 02/01/2024 is 2 January.
        QCOMPARE(date, QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
        for (const Entry& entry : entries)
            QVERIFY2(QFile::exists(calibrationFolder() + "/" + entry.name) == entry.kept, entry.name);
    }

    // Two corrections of a room written within one tick of the file system's clock have the same
    // time: the one started later, as its name says, is the newer and stays.
    void retentionTellsFilesOfTheSameTimeByName()
    {
        const QDateTime written = QDateTime::currentDateTime().addSecs(-60);
        const QString older = calibrationFolder() + "/musiccalibration_2024_01_01_00_00_00.txt";
        const QString newer = calibrationFolder() + "/musiccalibration_2024_01_01_00_01_00.txt";
        writeFile(older, complete("Club", "Room1", "DEV-1", "01/01/2024 00:00:00"), written);
        writeFile(newer, complete("Club", "Room1", "DEV-1", "01/01/2024 00:01:00"), written);
        // Equal modification times, so only the names can decide which file is newer.
        QCOMPARE(QFileInfo(older).lastModified(), QFileInfo(newer).lastModified());

        CalibrationFile file;
        QString id, etb;
        QDateTime date;
        QVERIFY(file.findCalibration(id, etb, "Room1", date));
        QCOMPARE(file.fileName(), newer);
        QCOMPARE(date, QDateTime(QDate(2024, 1, 1), QTime(0, 1)));
        QVERIFY(QFile::exists(newer));
        // The older file of the same device, venue and room is removed.
        QVERIFY(!QFile::exists(older));
    }

    // The older calibration of a room is deleted only once the newer one has been read back whole:
    // a newer file cut inside its results section (a disk that filled while they were written) or
    // one whose vectors the reader refuses leaves the older file in place, loadable.
    void retentionWaitsForTheNewerFileToRead_data()
    {
        QTest::addColumn<QByteArray>("newer");
        QTest::addColumn<bool>("newerReads");
        const QByteArray head = "CALIBRATION FILE INFORMATIONS\r\nEtb:Club\r\nLoc:Room1\r\nId:DEV-1\r\n"
                                "Date:02/01/2024 00:00:00\r\nROOM CALIBRATION DATA\r\nTime;dB\r\n"
                                "CALIBRATION RESULTS\r\n";
        const char* const keys[9] = {
            "dBMaxRoom:",     "dBAMaxRoom:",   "dBCMaxRoom:",    "dBMaxConsole:", "dBAMaxConsole:",
            "dBCMaxConsole:", "dBCorrection:", "dBACorrection:", "dBCCorrection:"};
        QByteArray whole = head;
        for (const char* key : keys)
            whole += keyLine(key, 10);
        QTest::newRow("newer file whole") << whole << true;
        // The last six keys are missing, so readResults refuses the file.
        QTest::newRow("newer file cut after its third results line")
            << head + keyLine(keys[0], 10) + keyLine(keys[1], 10) + keyLine(keys[2], 10) << false;
        // Cutting the last 12 bytes leaves dBCCorrection ending at "85,8" with no line end: 7
        // values against 10.
        QTest::newRow("newer file cut inside its last results line")
            << whole.left(whole.size() - 12) << false;
        QByteArray nineValues = head;
        for (int k = 0; k < 9; ++k)
            nineValues += keyLine(keys[k], k == 8 ? 9 : 10);
        // dBCCorrection has 9 values beside the 10 of dBAMaxRoom and is refused.
        QTest::newRow("newer file with 9 values beside 10") << nineValues << false;
    }

    void retentionWaitsForTheNewerFileToRead()
    {
        QFETCH(QByteArray, newer);
        QFETCH(bool, newerReads);
        const QDateTime now = QDateTime::currentDateTime();
        const QString older = calibrationFolder() + "/musiccalibration_2024_01_01_00_00_00.txt";
        const QString newerPath = calibrationFolder() + "/musiccalibration_2024_01_02_00_00_00.txt";
        writeFile(older, complete("Club", "Room1", "DEV-1", "01/01/2024 00:00:00"), now.addSecs(-7200));
        writeFile(newerPath, newer, now.addSecs(-3600));

        CalibrationFile file;
        QString id, etb;
        QDateTime date;
        // The newer file is selected in both cases; whether the older is deleted depends on
        // readResults below.
        QVERIFY(file.findCalibration(id, etb, "Room1", date));
        QCOMPARE(file.fileName(), newerPath);
        QVector<double> v[9];
        QCOMPARE(file.readResults(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]), newerReads);
        // The older file is deleted only when the newer one read whole.
        QCOMPARE(QFile::exists(older), !newerReads);
        QVERIFY(QFile::exists(newerPath));

        // Without the newer file, the older one is found and reads.
        if (!newerReads) {
            // With the newer file gone, the older, still in place, is found and reads.
            QVERIFY(QFile::remove(newerPath));
            QVERIFY(file.findCalibration(id, etb, "Room1", date));
            QCOMPARE(file.fileName(), older);
            QVERIFY(file.readResults(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]));
        }
    }

    // Room names are compared as written, with case and with the spaces at their ends that older
    // versions stored: a name is found only by itself.
    void findCalibrationComparesRoomNamesExactly_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<bool>("found");
        QTest::newRow("same name") << "Room1" << true;
        // Case counts: "room1" does not find "Room1".
        QTest::newRow("other case") << "room1" << false;
        QTest::newRow("trailing space asked") << "Room1 " << false;
        QTest::newRow("stored with trailing spaces, asked with them") << "Stage  " << true;
        QTest::newRow("stored with trailing spaces, asked without") << "Stage" << false;
        // "Stage " has one trailing space and the stored name two, so it does not match.
        QTest::newRow("stored with trailing spaces, asked with fewer") << "Stage " << false;
        QTest::newRow("unknown room") << "Room3" << false;
    }

    void findCalibrationComparesRoomNamesExactly()
    {
        QFETCH(QString, room);
        QFETCH(bool, found);
        const QDateTime now = QDateTime::currentDateTime();
        // The two files are of different rooms, so thinning removes neither, whatever their ages.
        writeFile(calibrationFolder() + "/musiccalibration_2024_01_01_00_00_00.txt",
                  complete("Club", "Room1", "DEV-1"), now.addSecs(-100));
        writeFile(calibrationFolder() + "/musiccalibration_2024_01_02_00_00_00.txt",
                  complete("Club", "Stage  ", "DEV-1"), now.addSecs(-50));
        CalibrationFile file;
        QString id, etb;
        QDateTime date;
        QCOMPARE(file.findCalibration(id, etb, room, date), found);
    }

    // The venue and the room are read as written, spaces at their ends included, whatever the line
    // ends; the key is found after white space at the line's start.
    void informationIsReadAsWritten_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Spaces at the ends of venue and room must survive reading.
        const QByteArray written = complete("Club ", " Salle 1 ", "DEV-1");
        QTest::newRow("CR LF") << written;
        QTest::newRow("bare line feeds") << QByteArray(written).replace("\r\n", "\n");
        // Leading white space before Etb: and Loc: is skipped; the value after the colon is kept
        // whole.
        QTest::newRow("indented keys")
            << QByteArray(written).replace("\r\nEtb:", "\r\n  Etb:").replace("\r\nLoc:", "\r\n\tLoc:");
    }

    void informationIsReadAsWritten()
    {
        QFETCH(QByteArray, content);
        writeFile(calibrationFolder() + "/musiccalibration_2024_01_01_00_00_00.txt", content);
        CalibrationFile file;
        QString id, etb;
        QDateTime date;
        // The room is asked with its spaces, as findCalibration compares names exactly.
        QVERIFY(file.findCalibration(id, etb, " Salle 1 ", date));
        QCOMPARE(etb, QStringLiteral("Club "));
        QCOMPARE(id, QStringLiteral("DEV-1"));
        // Date 01/02/2024 18:30:00 is read day first: 1 February.
        QCOMPARE(date, QDateTime(QDate(2024, 2, 1), QTime(18, 30)));
    }

    void findCalibrationInAnEmptyFolderFails()
    {
        CalibrationFile file;
        QString id, etb;
        QDateTime date;
        QVERIFY(!file.findCalibration(id, etb, "Room1", date));
        // On failure id is left empty.
        QVERIFY(id.isEmpty());
    }
};

VELMIRA_TEST_MAIN(TestCalibrationFile)
#include "tst_calibrationfile.moc"
