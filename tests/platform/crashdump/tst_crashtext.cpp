/*
 * Checks CrashText's text helpers, which write into caller-owned char buffers. The dump time in
 * ddMMyyyyhhmmss is compared with fixed rows and with Qt's UTC formatting over three centuries. A
 * UTC offset table, built from any offset function or from the local zone, must find each change
 * to the second. The tests also check decimal and hex appending, an append that truncates to the
 * buffer, and the fallback signal name.
 */
#include "TestEnvironment.h"
#include "crashdump/CrashText.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <ctime>
#include <limits>

namespace {
// The buffer holds 15 bytes: the 14 digits of ddMMyyyyhhmmss and the terminating NUL.
QString formatted(std::int64_t p_seconds)
{
    char text[15];
    CrashText::formatDumpTime(p_seconds, text);
    return QString::fromLatin1(text);
}

QString qtDumpTime(std::int64_t p_seconds)
{
    // Qt serves as a second, separate reference; formatting in UTC keeps the local zone out of the
    // comparison.
    return QDateTime::fromSecsSinceEpoch(p_seconds, Qt::UTC).toString(QStringLiteral("ddMMyyyyhhmmss"));
}
} // namespace

class TestCrashText : public QObject
{
    Q_OBJECT

private slots:
    void dumpTime_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("epoch") << qint64(0) << QStringLiteral("01011970000000");
        QTest::newRow("leap day 2000") << qint64(951782400) << QStringLiteral("29022000000000");
        QTest::newRow("last second of 1999") << qint64(946684799) << QStringLiteral("31121999235959");
        // 2100 is no leap year, so 28 February is followed directly by 1 March; a rule of "every
        // fourth year" would place this second on 29 February instead.
        QTest::newRow("1 March 2100, no leap day before")
            << qint64(4107542400) << QStringLiteral("01032100000000");
        // Negative seconds must move back into the previous day and year rather than give negative
        // fields.
        QTest::newRow("before 1970") << qint64(-1) << QStringLiteral("31121969235959");
        QTest::newRow("an afternoon") << qint64(1773500096) << QStringLiteral("14032026145456");
    }

    void dumpTime()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        QCOMPARE(formatted(seconds), expected);
        // Checking Qt against the same row also catches a wrong expected value in the table.
        QCOMPARE(qtDumpTime(seconds), expected);
    }

    void dumpTimeAgreesWithQtOverCenturies()
    {
        // A fixed seed makes the 20000 samples the same on every run.
        QRandomGenerator random(1741);
        for (int i = 0; i < 20000; ++i) {
            // 1900 to 2200.
            const std::int64_t seconds = std::int64_t(random.bounded(9467280.0) * 1000.0) - 2208988800LL;
            // The range is 9467280 × 1000 = 9467280000 seconds, starting 2208988800 seconds before
            // the epoch; together these give the 1900 to 2200 span named above.
            QCOMPARE(formatted(seconds), qtDumpTime(seconds));
        }
    }

    void offsetTableFindsTheSecondOfEachChange()
    {
        // +1 h, +2 h from a second that is no whole hour, back to +1 h half a year later.
        const std::int64_t from = 1000000;
        // summer = 1000000 + 2592000 + 1234 = 3593234 and winter = 3593234 + 15552000 + 77 =
        // 19145311, so neither change falls on a whole hour.
        const std::int64_t summer = from + 86400 * 30 + 1234;
        const std::int64_t winter = summer + 86400 * 180 + 77;
        const auto offsetAt = [=](std::int64_t t) { return t >= summer && t < winter ? 7200 : 3600; };
        // The 400-day span covers both changes, so the table holds three entries: the starting
        // offset, summer and winter.
        const CrashText::UtcOffsets table = CrashText::UtcOffsets::build(from, 400 * 86400, offsetAt);
        QCOMPARE(table.size(), 3);
        // A time before the span takes the first entry's offset.
        QCOMPARE(table.offsetAt(from - 5000), 3600);
        QCOMPARE(table.offsetAt(summer - 1), 3600);
        QCOMPARE(table.offsetAt(summer), 7200);
        QCOMPARE(table.offsetAt(winter - 1), 7200);
        QCOMPARE(table.offsetAt(winter), 3600);
        // A time past the span keeps the last entry's offset.
        QCOMPARE(table.offsetAt(from + 500 * 86400), 3600);
    }

    // The handler's time, from the table, against the C library's local time, over a year with
    // two changes of summer time.
    void localTableMatchesLocalTime()
    {
        // The caller's TZ is saved so it can be restored at the end; tzset makes the C library
        // reread the variable after each change.
        const QByteArray savedZone = qgetenv("TZ");
        qputenv("TZ", "Europe/Paris");
        tzset();
        const std::int64_t from = 1767225600; // 1 January 2026, UTC
        const CrashText::UtcOffsets table = CrashText::UtcOffsets::local(from, 400 * 86400);
        // Without zone data the local zone behaves as UTC, which gives a single entry with offset
        // 0.
        if (table.size() == 1 && table.offsetAt(from) == 0)
            QSKIP("No time zone data for Europe/Paris on this machine");
        QCOMPARE(table.size(), 3); // winter, summer 2026, winter again
        // The last Sundays of March and October 2026, 01:00 UTC.
        QCOMPARE(table.offsetAt(1774745999), 3600);
        QCOMPARE(table.offsetAt(1774746000), 7200);
        QCOMPARE(table.offsetAt(1792889999), 7200);
        QCOMPARE(table.offsetAt(1792890000), 3600);
        // A step of 3583 seconds moves the sampled minute and second on each pass, so the samples
        // do not always land on the hour.
        for (std::int64_t t = from; t < from + 365 * 86400; t += 3600 - 17) {
            const std::time_t time = std::time_t(t);
            std::tm local{};
            QVERIFY(localtime_r(&time, &local));
            char expected[15];
            std::strftime(expected, sizeof expected, "%d%m%Y%H%M%S", &local);
            // Adding the table's offset to the UTC seconds must give the same wall-clock text as
            // the C library's localtime.
            QCOMPARE(formatted(t + table.offsetAt(t)), QString::fromLatin1(expected));
        }
        if (savedZone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", savedZone);
        tzset();
    }

    void numbers()
    {
        char text[64] = "x=";
        // The minimum int64 cannot be negated without overflow, so all of its digits must still
        // appear after the existing "x=".
        CrashText::appendDecimal(text, sizeof text, std::numeric_limits<std::int64_t>::min());
        QCOMPARE(QByteArray(text), QByteArray("x=-9223372036854775808"));
        text[0] = '\0';
        CrashText::appendDecimal(text, sizeof text, 0);
        CrashText::append(text, sizeof text, " ");
        CrashText::appendDecimal(text, sizeof text, 4711);
        CrashText::append(text, sizeof text, " ");
        // The expected text shows hex written with 0x and zero-padded to 16 digits.
        CrashText::appendHex(text, sizeof text, std::uintptr_t(0xdeadbeef));
        QCOMPARE(QByteArray(text), QByteArray("0 4711 0x00000000deadbeef"));
    }

    void appendCutsOffWhatDoesNotFit()
    {
        char text[8] = {};
        // append returns the resulting string length; an 8-byte buffer holds 7 characters and the
        // NUL, so only the 'g' of "ghij" fits.
        QCOMPARE(CrashText::append(text, sizeof text, "abcdef"), std::size_t(6));
        QCOMPARE(CrashText::append(text, sizeof text, "ghij"), std::size_t(7));
        QCOMPARE(QByteArray(text), QByteArray("abcdefg"));
    }

    void signalNames()
    {
        QCOMPARE(CrashText::signalName(SIGSEGV), "SIGSEGV");
        QCOMPARE(CrashText::signalName(SIGABRT), "SIGABRT");
        // A signal without its own name falls back to the word "signal".
        QCOMPARE(CrashText::signalName(SIGTERM), "signal");
    }
};

VELMIRA_TEST_MAIN(TestCrashText)

#include "tst_crashtext.moc"
