/*
 * Checks RecordFormat with Qt data-driven tests: each _data slot builds a table of rows, and the
 * slot of the same name runs once per row, fetching its columns and comparing RecordFormat's
 * output with the expected values. The rows fix the decimal text and field separator for each
 * locale, the folder and file path built from a base, a date and an optional event, and where a
 * summary block goes below a results heading line. The last slot checks chosen lines of a
 * formatted summary, including how a duration that is not a valid time is written.
 */
#include "TestEnvironment.h"
#include "records/RecordFormat.h"

#include <QtTest>

class TestRecordFormat : public QObject
{
    Q_OBJECT

private slots:
    void decimals_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("separator");
        const QLocale french(QLocale::French, QLocale::France);
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        // In these rows, French locales use a decimal comma with a semicolon separator, and
        // English uses a point with a comma separator, so the separator never matches the decimal
        // mark.
        QTest::newRow("french") << french << 94.25 << QStringLiteral("94,25") << QChar(';');
        // -0.005001 rounds away from zero to two places and keeps its sign, giving -0,01 rather
        // than -0,00.
        QTest::newRow("french negative") << french << -0.005001 << QStringLiteral("-0,01") << QChar(';');
        // No group separator is written, and the trailing zero is kept: 1234.5 becomes 1234,50.
        QTest::newRow("french thousand") << french << 1234.5 << QStringLiteral("1234,50") << QChar(';');
        QTest::newRow("english") << english << 94.254 << QStringLiteral("94.25") << QChar(',');
        QTest::newRow("english thousand") << english << 1234.5 << QStringLiteral("1234.50") << QChar(',');
        // The separator goes by language, not country: French as used in Canada still gets ';'.
        QTest::newRow("canadian french")
            << QLocale(QLocale::French, QLocale::Canada) << 7.0 << QStringLiteral("7,00") << QChar(';');
    }

    void decimals()
    {
        QFETCH(QLocale, locale);
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(QChar, separator);
        const RecordFormat format(locale);
        QCOMPARE(format.decimal(value), text);
        QCOMPARE(format.separator(), separator);
    }

    void locations_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        // Month and day folders have no leading zero (3/7), while the file name uses the padded
        // yyyyMMdd form (20250307).
        QTest::newRow("continuous, one digit")
            << QDate(2025, 3, 7) << QString() << "/b/VELMIRA/continuous/2025/3/7/"
            << "/b/VELMIRA/continuous/2025/3/7/20250307.txt";
        QTest::newRow("continuous, two digits")
            << QDate(2024, 12, 25) << QString() << "/b/VELMIRA/continuous/2024/12/25/"
            << "/b/VELMIRA/continuous/2024/12/25/20241225.txt";
        // A non-empty event selects the events branch and is used verbatim, space and percent sign
        // included, both as the last folder and in the file name.
        QTest::newRow("event") << QDate(2025, 1, 31) << QStringLiteral("Bal 100%")
                               << "/b/VELMIRA/events/2025/1/31/Bal 100%/"
                               << "/b/VELMIRA/events/2025/1/31/Bal 100%/Measurements_20250131_Bal 100%.txt";
    }

    void locations()
    {
        QFETCH(QDate, date);
        QFETCH(QString, event);
        QFETCH(QString, folder);
        QFETCH(QString, file);
        // The base "/b" starts both paths, and the folder always ends in a slash.
        const RecordFormat::Location location = RecordFormat::location(QStringLiteral("/b"), date, event);
        QCOMPARE(location.folder, folder);
        QCOMPARE(location.filePath, file);
    }

    void summaryInsertion_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("inserted");
        QTest::addColumn<QByteArray>("result");
        // The block goes on the line right after the heading, before what followed it.
        QTest::newRow("below the heading")
            << QByteArray("a\r\nResultats\r\nb\r\n") << true << QByteArray("a\r\nResultats\r\nS\r\nb\r\n");
        // Only the first heading line gets the block; a later one is left alone.
        QTest::newRow("first heading only") << QByteArray("Resultats\r\nResultats\r\n") << true
                                            << QByteArray("Resultats\r\nS\r\nResultats\r\n");
        // A line where Resultats is not the only field, or has other text in its field, is not a
        // heading, so the method returns false and leaves the text unchanged.
        QTest::newRow("heading alone on its line")
            << QByteArray("Concert;Resultats\r\nResultats x\r\n") << false
            << QByteArray("Concert;Resultats\r\nResultats x\r\n");
        // A heading on an unterminated last line first gets a CR LF, so the block starts on its
        // own line.
        QTest::newRow("heading without line end")
            << QByteArray("a\r\nResultats") << true << QByteArray("a\r\nResultats\r\nS\r\n");
        QTest::newRow("empty") << QByteArray() << false << QByteArray();
        // As a spreadsheet saves the file again.
        QTest::newRow("padded with separators") << QByteArray("a;;\r\nResultats;;;;;;;;\r\nb;;\r\n") << true
                                                << QByteArray("a;;\r\nResultats;;;;;;;;\r\nS\r\nb;;\r\n");
        // Quotes around the field and comma separators are accepted, and the block keeps its own
        // CR LF even when the file uses bare LF.
        QTest::newRow("quoted, commas, line feeds") << QByteArray("a,,\n\"Resultats\",,,\nb\n") << true
                                                    << QByteArray("a,,\n\"Resultats\",,,\nS\r\nb\n");
        // Spaces and tabs around the heading and in empty fields are ignored.
        QTest::newRow("spaces and tabs")
            << QByteArray(" Resultats ;\t;\r\n") << true << QByteArray(" Resultats ;\t;\r\nS\r\n");
        QTest::newRow("another field after it")
            << QByteArray("Resultats;x\r\n") << false << QByteArray("Resultats;x\r\n");
    }

    void summaryInsertion()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, inserted);
        QFETCH(QByteArray, result);
        // The return value says whether the block went in, and the text is modified in place.
        QCOMPARE(RecordFormat::insertBelowResults(text, "S\r\n"), inserted);
        QCOMPARE(text, result);
    }

    void summaryTimesOfADayOrMoreAreEmpty()
    {
        RecordFormat::Summary summary;
        summary.lAeqLimit = 102.25;
        summary.lCeqLimit = 1e-7;
        // A day is 86,400,000 ms, one past the last time of day, so this gives an invalid QTime.
        summary.lAeqOverrunTime = QTime::fromMSecsSinceStartOfDay(24 * 3600 * 1000); // invalid
        summary.lCeqOverrunTime = QTime(23, 59, 59);
        // The limits are written with a point and the shortest form (1e-07), even with a French
        // locale. The invalid time leaves its duration field empty, while 23:59:59 is still
        // written. Only the limit and duration lines are compared.
        const QStringList lines =
            RecordFormat(QLocale(QLocale::French)).summary(summary).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.at(5), QStringLiteral(";Seuil;102.25"));
        QCOMPARE(lines.at(7), QStringLiteral(";Duree;"));
        QCOMPARE(lines.at(9), QStringLiteral(";Seuil;1e-07"));
        QCOMPARE(lines.at(11), QStringLiteral(";Duree;23:59:59"));
    }
};

VELMIRA_TEST_MAIN(TestRecordFormat)
#include "tst_recordformat.moc"
