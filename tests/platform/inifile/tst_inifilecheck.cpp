/*
 * Tests IniFileCheck, which scans INI text before QSettings reads it. It drops each value line
 * that QSettings would decode as an object, returns the remaining text and the dropped keys as
 * "Section/key", and leaves everything else byte for byte. Data rows pair damaged and harmless
 * values, and randomized rounds judge the check against QSettings itself, through
 * readWithQSettings and isObject. repairFile is checked for writing the cleaned file, keeping each
 * original as a dated .bad copy and pruning old copies. It is also checked for leaving clean or
 * missing files untouched and for failing without harm when FileSizeLimit stops writes.
 */
#include "FileSystemFaults.h"
#include "TestEnvironment.h"
#include "inifile/IniFileCheck.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// QDataStream images as QSettings writes them into "@Variant(...)" and "@DateTime(...)", in its
// INI escapes. Each of the first three ended the process inside Qt.
const QByteArray listOfTwoBillion = "@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)";
const QByteArray polygon = "@Variant(\\0\\0\\0G\\x7f\\xff\\xff\\xff)";
const QByteArray polygonAsDateTime = "@DateTime(\\0\\0\\0G\\0\\x7f\\xff\\xff\\xff)";
// 1 March 2024, 12:00:44.123, as a local date-time and as other kinds of date-time.
const QByteArray localDateTime = "@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0%\\x8a\\xd3\\x2\\x93\\xda[\\0)";
// Each of these differs from localDateTime in one place, yet all of them must be dropped while
// localDateTime itself is kept.
const QByteArray utcDateTime = "@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0%\\x8a\\xd3\\x2\\x93\\xda[\\x1)";
const QByteArray nullTime = "@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0%\\x8a\\xd3\\xff\\xff\\xff\\xff\\0)";
const QByteArray dayZero = "@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0\\0\\0\\0\\x2\\x93\\xda[\\0)";
const QByteArray longerImage = "@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0%\\x8a\\xd3\\x2\\x93\\xda[\\0\\0)";
const QByteArray nullFlag = "@DateTime(\\0\\0\\0\\x10\\x1\\0\\0\\0\\0\\0%\\x8a\\xd3\\x2\\x93\\xda[\\0)";

// A value that QSettings reads as anything but text, a list of texts, nothing or a date-time.
bool isObject(const QVariant& p_value)
{
    // Date-times count as harmless because the program stores them; a missing key gives
    // UnknownType and is harmless as well.
    switch (p_value.userType()) {
    case QMetaType::UnknownType:
    case QMetaType::QString:
    case QMetaType::QStringList:
    case QMetaType::QDateTime:
        return false;
    case QMetaType::QVariantList: {
        const QVariantList items = p_value.toList();
        // A list counts as an object as soon as any of its items, checked recursively, is one.
        return std::any_of(items.begin(), items.end(), isObject);
    }
    default:
        return true;
    }
}

// Each value in the map is what QSettings decoded, so isObject can judge the file as the program
// would see it.
QVariantMap readWithQSettings(const QString& p_path)
{
    QSettings settings(p_path, QSettings::IniFormat);
    QVariantMap values;
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys) {
        // A line such as "=1" gives an empty key, which QSettings cannot be asked for.
        if (!key.isEmpty())
            values.insert(key, settings.value(key));
    }
    return values;
}

} // namespace

class TestIniFileCheck : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder{TestEnvironment::root() + QStringLiteral("/ini-XXXXXX")};
    // Counts the files made so far, so that each path is used only once.
    int m_files = 0;

    // A new file each time: QSettings keeps what it read of a file name while its size and date
    // stay the same.
    QString newFile(const QByteArray& p_content)
    {
        const QString path = m_folder.path() + QStringLiteral("/f%1.ini").arg(++m_files);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(p_content);
        return path;
    }

    static QByteArray fileContent(const QString& p_path)
    {
        QFile file(p_path);
        // A placeholder instead of an empty result keeps a missing file from matching expected
        // empty content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }

private slots:
    void dropsWhatQSettingsWouldTurnIntoObjects_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("list of 0x7fffffff items") << listOfTwoBillion;
        QTest::newRow("polygon") << polygon;
        QTest::newRow("polygon as date-time") << polygonAsDateTime;
        QTest::newRow("UTC date-time") << utcDateTime;
        QTest::newRow("date-time without a time") << nullTime;
        QTest::newRow("date-time on day zero") << dayZero;
        QTest::newRow("date-time with a byte more") << longerImage;
        QTest::newRow("date-time flagged null") << nullFlag;
        // Only Qt's own spelling of a local date-time is kept; the same bytes reached through a
        // hex escape are dropped.
        QTest::newRow("date-time not escaped as Qt does") << QByteArray(localDateTime).replace("%", "\\x25");
        QTest::newRow("byte array") << QByteArray("@ByteArray(abc)");
        QTest::newRow("rectangle") << QByteArray("@Rect(1 2 3 4)");
        QTest::newRow("text with a single @") << QByteArray("@abc");
        // The leading '@' is removed with mid(1) and spelled as an escape instead, which QSettings
        // still decodes as '@'.
        QTest::newRow("'@' in a hexadecimal escape") << "\\x40" + listOfTwoBillion.mid(1);
        QTest::newRow("'@' in a long hexadecimal escape") << "\\x10040" + listOfTwoBillion.mid(1);
        QTest::newRow("'@' in an octal escape") << "\\100" + listOfTwoBillion.mid(1);
        // The remaining rows place the damaged value inside quotes, after blanks, or among list
        // items.
        QTest::newRow("quoted") << '"' + listOfTwoBillion + '"';
        QTest::newRow("after blanks") << " \t " + listOfTwoBillion + "  ";
        QTest::newRow("second item of a list") << "a, " + listOfTwoBillion + ", c";
        QTest::newRow("after a quoted item") << "\"x,y\"," + polygon;
        QTest::newRow("date-time in a list") << "a, " + localDateTime;
    }

    // The value's line goes; the lines around it, and the other sections, stay as they were.
    void dropsWhatQSettingsWouldTurnIntoObjects()
    {
        QFETCH(QByteArray, value);
        // "@@2" and "@Invalid()" are kept; QSettings reads them as the text "@2" and an empty
        // list.
        const QByteArray before = "[General]\nRooms=a, b\n[Other]\nfirst=1\n";
        const QByteArray after = "\nlast=@@2\n[Third]\nk=@Invalid()\n";
        // The damaged line lies in section [Other], so it is reported under that prefix.
        const IniFileCheck::Result result = IniFileCheck::check(before + "damaged=" + value + after);
        QCOMPARE(result.dropped, QStringList{QStringLiteral("Other/damaged")});
        // The line's text goes but its line break stays, because the newline that follows it is
        // the first byte of after.
        QCOMPARE(result.text, before + after);

        // Without the check these would crash QSettings; with it the rest reads as it was.
        const QVariantMap values = readWithQSettings(newFile(result.text));
        // Keys in [General] are read without a section prefix.
        QCOMPARE(values.value(QStringLiteral("Rooms")).toStringList(), (QStringList{"a", "b"}));
        QCOMPARE(values.value(QStringLiteral("Other/first")).toString(), QStringLiteral("1"));
        QCOMPARE(values.value(QStringLiteral("Other/last")).toString(), QStringLiteral("@2"));
        QVERIFY(values.contains(QStringLiteral("Third/k")));
        QVERIFY(!values.contains(QStringLiteral("Other/damaged")));
    }

    void keepsWhatTheProgramWrites_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("local date-time") << "[G]\ncalibrationDate=" + localDateTime + "\n";
        QTest::newRow("local date-time, CR LF") << "[G]\r\ncalibrationDate=" + localDateTime + "\r\n";
        // A doubled '@' is QSettings' escape for text that begins with '@'.
        QTest::newRow("text starting with @") << QByteArray("[G]\nname=@@Variant(\\0)\n");
        QTest::newRow("text holding a NUL") << QByteArray("[G]\nname=@String(a\\0b)\n");
        QTest::newRow("empty list") << QByteArray("[G]\nRooms=@Invalid()\n");
        QTest::newRow("list") << QByteArray("[G]\nfrequencyResponse=20|-1.5, 1000|0, \"a,b\", @@c\n");
        QTest::newRow("address with @") << QByteArray("[G]\nAddress=contact@example.com (office)\n");
        // Text after ';' is a comment, whether on a line of its own or after a value.
        QTest::newRow("comment") << "; k=" + polygon + "\n[G]\na=1;" + polygon + "\n";
        // In these rows the damaged text never begins a value of its own: it follows a line
        // continuation, sits inside quotes, follows a section header on the same line, or is a
        // line with no '='.
        QTest::newRow("text continued on the next line") << "[G]\nk=a\\\n" + polygon + "\n";
        QTest::newRow("quoted text over two lines") << "[G]\nk=\"a\n" + polygon + "\"\n";
        QTest::newRow("section line") << "[G]k=" + polygon + "\n";
        QTest::newRow("line without '='") << "[G]\n" + polygon + "\n";
    }

    // Nothing to drop: the text comes back unchanged.
    void keepsWhatTheProgramWrites()
    {
        QFETCH(QByteArray, text);
        const IniFileCheck::Result result = IniFileCheck::check(text);
        QCOMPARE(result.dropped, QStringList());
        QCOMPARE(result.text, text);
        // QSettings confirms that G/k is harmless; when the key is absent, UnknownType also reads
        // as harmless.
        QVERIFY(!isObject(readWithQSettings(newFile(text)).value(QStringLiteral("G/k"))));
    }

    // Whatever the program stores through QSettings passes unchanged: texts of every kind of
    // character, lists, numbers, booleans and local date-times of any date and time.
    void keepsEveryValueQSettingsWrites()
    {
        QRandomGenerator random(20240301);
        // The file starts empty, so QSettings writes every line itself.
        const QString path = newFile(QByteArray());
        {
            // The scope ends before fileContent, so the QSettings destructor has written the file
            // by the time it is read.
            QSettings settings(path, QSettings::IniFormat);
            const auto text = [&random] {
                QString value;
                const int length = random.bounded(12);
                for (int i = 0; i < length; ++i) {
                    // Mostly the characters INI escaping cares about, some beyond Latin-1.
                    static const QString interesting = QStringLiteral("@@,;=\"\\ \t\n\r#[]%()0a9fF");
                    const int kind = random.bounded(4);
                    // Half of the characters are control characters below 0x20 or code points from
                    // 0x7f upward; the rest come from the list above.
                    value += kind == 0   ? QChar(random.bounded(0x20))
                             : kind == 1 ? QChar(0x7f + random.bounded(0x200))
                                         : interesting.at(random.bounded(interesting.size()));
                }
                return value;
            };
            for (int i = 0; i < 400; ++i) {
                // Since 7 and 6 share no factor, every value type turns up in every section G0 to
                // G6.
                const QString key = QStringLiteral("G%1/k%2").arg(i % 7).arg(i);
                switch (i % 6) {
                case 0:
                    settings.setValue(key, text());
                    break;
                case 1: {
                    QStringList list;
                    const int count = random.bounded(4);
                    for (int j = 0; j < count; ++j)
                        list << text();
                    settings.setValue(key, list);
                    break;
                }
                case 2:
                    settings.setValue(key, int(random.generate()));
                    break;
                case 3:
                    settings.setValue(key, random.generateDouble() * 1e6 - 5e5);
                    break;
                case 4:
                    settings.setValue(key, random.bounded(2) == 1);
                    break;
                default: {
                    // Dates run from 1 January of year 1, with times to the millisecond, so
                    // escaping covers many byte patterns.
                    const QDate date = QDate(1, 1, 1).addDays(random.bounded(3652058));
                    const QTime time = QTime::fromMSecsSinceStartOfDay(random.bounded(86400000));
                    settings.setValue(key, QDateTime(date, time));
                }
                }
            }
            settings.setValue(QStringLiteral("G/now"), QDateTime::currentDateTime());
        }
        const QByteArray written = fileContent(path);
        const IniFileCheck::Result result = IniFileCheck::check(written);
        QCOMPARE(result.dropped, QStringList());
        // The text must come back byte for byte, not merely read the same.
        QCOMPARE(result.text, written);
    }

    // Texts made of the pieces that the reader treats specially, with harmless objects in place of
    // damaged ones ("@ByteArray" always reads as a byte array). Whatever the check leaves must read
    // as texts only, and every text value without '@' must read as before.
    void readsLikeQSettings()
    {
        QRandomGenerator random(1741);
        static const QByteArrayList pieces = {"@ByteArray(", "@Size(1 2)", "@Point(3 4)", "@Rect(1 2 3 4)",
                                              "@",           "@@",         ")",           "x",
                                              "\\x40",       "\\x0040",    "\\x10040",    "\\100",
                                              "\\x",         "\\0",        "\\x4",        "0",
                                              "\"",          ",",          ";",           "=",
                                              "\\",          "\n",         "\r",          " ",
                                              "\t",          "\\\n",       "\\\r\n",      "[S]",
                                              "]",           "[",          "%40",         "\xef\xbb\xbf",
                                              "@Invalid()",  "\\a",        "\\\"",        "k",
                                              "\\?"};
        for (int round = 0; round < 3000; ++round) {
            // One round in ten begins with the same three bytes that appear among the pieces.
            QByteArray text = random.bounded(10) == 0 ? QByteArray("\xef\xbb\xbf") : QByteArray();
            const int lines = 1 + random.bounded(6);
            for (int line = 0; line < lines; ++line) {
                // A quarter of the lines open a section S0, S1 or S2, and keys k0 to k4 repeat, so
                // sections and keys occur more than once.
                if (random.bounded(4) == 0)
                    text += "[S" + QByteArray::number(random.bounded(3)) + "]\n";
                text += "k" + QByteArray::number(random.bounded(5)) + '=';
                const int count = random.bounded(10);
                for (int i = 0; i < count; ++i)
                    text += pieces.at(random.bounded(pieces.size()));
                text += random.bounded(2) == 0 ? "\n" : "\r\n";
            }

            const IniFileCheck::Result result = IniFileCheck::check(text);
            // The raw text and the checked text are read from separate new files, so QSettings
            // cannot reuse what it read earlier.
            const QVariantMap before = readWithQSettings(newFile(text));
            const QVariantMap after = readWithQSettings(newFile(result.text));
            for (auto value = after.cbegin(); value != after.cend(); ++value)
                QVERIFY2(!isObject(value.value()),
                         qPrintable(QStringLiteral("round %1: %2 in %3")
                                        .arg(round)
                                        .arg(value.key(), QString::fromLatin1(text.toPercentEncoding()))));
            // Values that were objects, or whose text holds '@', may lose their line in the check,
            // so they are not compared.
            for (auto value = before.cbegin(); value != before.cend(); ++value) {
                if (isObject(value.value()) ||
                    value.value().toStringList().join(QString()).contains(QLatin1Char('@')))
                    continue;
                QVERIFY2(after.value(value.key()) == value.value(),
                         qPrintable(QStringLiteral("round %1: %2 in %3")
                                        .arg(round)
                                        .arg(value.key(), QString::fromLatin1(text.toPercentEncoding()))));
            }
            // Checking the output again must drop nothing.
            QCOMPARE(IniFileCheck::check(result.text).dropped, QStringList());
        }
    }

    void repairFile()
    {
        // Two damaged lines in different sections surround a date-time that must survive.
        const QByteArray damaged = "[dev]\nname=Mic\nfrequencyResponse=" + listOfTwoBillion +
                                   "\ncalibrationDate=" + localDateTime + "\n[other]\nk=" + polygon + "\n";
        const QString path = newFile(damaged);
        // The warning names the dropped keys in file order.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "damaged values dropped: dev/frequencyResponse, other/k$")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "original is kept as .*\\.ini\\.[0-9-]+\\.bad$")));
        QVERIFY(IniFileCheck::repairFile(path));
        QCOMPARE(fileContent(IniFileCheck::badCopies(path).value(0)), damaged);
        // Each dropped line leaves an empty line behind.
        QCOMPARE(fileContent(path), "[dev]\nname=Mic\n\ncalibrationDate=" + localDateTime + "\n[other]\n\n");
        QSettings settings(path, QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("dev/calibrationDate")).toDateTime(),
                 QDateTime(QDate(2024, 3, 1), QTime(12, 0, 44, 123)));
    }

    // Each repair keeps its original beside the file under a new dated name; the newest few stay.
    void repairsKeepTheirOriginals()
    {
        const QString path = newFile(QByteArray());
        QList<QByteArray> originals;
        // Two repairs more than keptBadCopies, so the two oldest copies must be removed.
        for (int repair = 0; repair < IniFileCheck::keptBadCopies + 2; ++repair) {
            const QByteArray damaged =
                "[dev]\nname=Mic" + QByteArray::number(repair) + "\nk=" + polygon + "\n";
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(damaged), qint64(damaged.size()));
            file.close();
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("damaged values dropped: dev/k$")));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                                   "original is kept as .*\\.ini\\.[0-9-]+\\.bad$")));
            QVERIFY(IniFileCheck::repairFile(path));
            // The originals are prepended, newest first, to match the order of badCopies, whose
            // first entry is the newest copy.
            originals.prepend(damaged);
        }
        const QStringList copies = IniFileCheck::badCopies(path);
        QCOMPARE(copies.size(), IniFileCheck::keptBadCopies);
        for (int i = 0; i < copies.size(); ++i) {
            // The name carries a stamp of 8, 6 and 3 digits before ".bad".
            QVERIFY2(
                QFileInfo(copies.at(i))
                    .fileName()
                    .contains(QRegularExpression(QStringLiteral("\\.ini\\.\\d{8}-\\d{6}-\\d{3}\\.bad$"))),
                qPrintable(copies.at(i)));
            QCOMPARE(fileContent(copies.at(i)), originals.at(i));
        }
    }

    void cleanFilesAreLeftAlone()
    {
        const QByteArray clean = "[dev]\ncalibrationDate=" + localDateTime + "\n";
        const QString path = newFile(clean);
        // The modification time shows whether repairFile rewrote the file.
        const QDateTime modified = QFileInfo(path).lastModified();
        QVERIFY(IniFileCheck::repairFile(path));
        QCOMPARE(fileContent(path), clean);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        QVERIFY(IniFileCheck::badCopies(path).isEmpty());

        const QString missing = m_folder.path() + QStringLiteral("/missing.ini");
        // A missing file counts as a success, and repairFile does not create it.
        QVERIFY(IniFileCheck::repairFile(missing));
        QVERIFY(!QFileInfo::exists(missing));
    }

    // A full disk: the damaged file cannot be replaced, stays whole, and must not be used.
    void repairOnAFullDisk()
    {
        const QByteArray damaged = "[dev]\nname=Mic\nk=" + polygon + "\n";
        const QString path = newFile(damaged);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("damaged values dropped: dev/k$")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be kept as")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be rewritten")));
        // The value starts as true, so it can pass only if repairFile returns false.
        bool repaired = true;
        {
            FileSizeLimit fullDisk(4);
            QVERIFY(fullDisk.isActive());
            // The call runs inside the scope, so the size limit is lifted again before the file is
            // read back.
            repaired = IniFileCheck::repairFile(path);
        }
        QVERIFY(!repaired);
        // The damaged file stays whole rather than being cut short.
        QCOMPARE(fileContent(path), damaged);
    }
};

VELMIRA_TEST_MAIN(TestIniFileCheck)

#include "tst_inifilecheck.moc"
