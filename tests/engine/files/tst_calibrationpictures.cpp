// The pictures of the room chart beside the calibration files: which calibration file each belongs
// to, and that a picture goes with its own calibration file only, whichever way that file goes.
#include "../processing/LevelTestSupport.h"
#include "TestEnvironment.h"
#include "files/CalibrationFile.h"
#include "files/CalibrationPictures.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

using namespace LevelTest;

// Builds the content of a finished calibration file for p_room at venue Club and device DEV-1. All
// measured values are zero, because the tests only need the file to count as finished.
QByteArray complete(const QByteArray& p_room)
{
    return completeCalibration("Club", p_room, "DEV-1", {80}, QVector<double>(10, 0.0),
                               QVector<double>(10, 0.0), QVector<double>(10, 0.0));
}

// Builds an unfinished file: the information block and the room-data header, with no data rows
// after the header. The tests treat this content as unfinished, and complete() as finished.
QByteArray unfinished(const QByteArray& p_room)
{
    return "CALIBRATION FILE INFORMATIONS\r\nEtb:Club\r\nLoc:" + p_room +
           "\r\nId:DEV-1\r\nDate:01/02/2024 18:30:00\r\nROOM CALIBRATION DATA\r\n" + semicolonHeader();
}

QString inFolder(const QString& p_name)
{
    return calibrationFolder() + QLatin1Char('/') + p_name;
}

// Only the picture's name matters to the code under test, so the content is just the eight
// signature bytes of a PNG file.
void writePicture(const QString& p_name)
{
    writeFile(inFolder(p_name), QByteArray("\x89PNG\r\n\x1a\n", 8));
}

// Takes its argument by value, so it sorts a copy. The folder listing is then compared against a
// fixed, sorted order.
QStringList sorted(QStringList p_names)
{
    p_names.sort();
    return p_names;
}

} // namespace

class TestCalibrationPictures : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Every test runs under a French locale; cleanupTestCase puts the C locale back once all
        // tests have run.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        // Fixes the clock the code reads to 2025-03-05 21:00:00, so CalibrationFile::create()
        // stamps its file 2025_03_05_21_00_00.
        setClock(QDateTime(QDate(2025, 3, 5), QTime(21, 0)));
        // Each test starts from an empty calibration folder, so files from one test never become
        // owners or pictures in another.
        clearCalibrationFolder();
    }

    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    void stamps_data()
    {
        // A calibration stamp comes from underscore-separated fields and a picture stamp from one
        // run of fourteen digits. For example, musiccalibration_2025_03_05_20_15_30.txt gives
        // 20250305201530. An empty QString means the name has no stamp of that kind.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("calibration");
        QTest::addColumn<QString>("picture");
        QTest::newRow("calibration file") << "musiccalibration_2025_03_05_20_15_30.txt"
                                          << "20250305201530" << QString();
        // A calibration name may carry text after its stamp. A picture name with anything after
        // its digits, another prefix or another extension yields no stamp.
        QTest::newRow("calibration file with more after its stamp")
            << "musiccalibration_2025_03_05_20_15_30_copy.txt"
            << "20250305201530" << QString();
        QTest::newRow("picture") << "musiccalibration_20250305201530.png" << QString() << "20250305201530";
        QTest::newRow("picture with more after its stamp")
            << "musiccalibration_20250305201530 (2).png" << QString() << QString();
        QTest::newRow("picture of another page") << "Correction_20250305201530.png" << QString() << QString();
        QTest::newRow("calibration file without stamp")
            << "musiccalibration_old.txt" << QString() << QString();
        QTest::newRow("another kind of file")
            << "musiccalibration_2025_03_05_20_15_30.bak" << QString() << QString();
    }

    void stamps()
    {
        QFETCH(QString, name);
        QFETCH(QString, calibration);
        QFETCH(QString, picture);
        // Each name is checked against both functions, so a calibration file never also passes as
        // a picture, nor the other way round.
        QCOMPARE(CalibrationPictures::calibrationStamp(name), calibration);
        QCOMPARE(CalibrationPictures::pictureStamp(name), picture);
    }

    // A picture belongs to the calibration file started last at or before its moment.
    void owners_data()
    {
        QTest::addColumn<QStringList>("calibrations");
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QString>("calibration");
        QTest::addColumn<QStringList>("owned");

        // Two calibration files, started at 20:00:00 and 20:30:00. For example, a picture at
        // 20:04:12 goes to a, one at exactly 20:30:00 goes to b, and one at 20:29:59 still goes to
        // a.
        const QString a = QStringLiteral("musiccalibration_2025_03_05_20_00_00.txt");
        const QString b = QStringLiteral("musiccalibration_2025_03_05_20_30_00.txt");
        const QStringList both{a, b};
        QTest::newRow("taken during its step") << both << QStringList{"musiccalibration_20250305200412.png"}
                                               << a << QStringList{"musiccalibration_20250305200412.png"};
        QTest::newRow("taken in the second its step started")
            << both << QStringList{"musiccalibration_20250305203000.png"} << b
            << QStringList{"musiccalibration_20250305203000.png"};
        QTest::newRow("one second before the next file")
            << both << QStringList{"musiccalibration_20250305202959.png"} << a
            << QStringList{"musiccalibration_20250305202959.png"};
        QTest::newRow("taken the next day") << both << QStringList{"musiccalibration_20250306010000.png"} << b
                                            << QStringList{"musiccalibration_20250306010000.png"};
        // At 19:59:59 the picture precedes both files, so it has no owner; a's list comes out
        // empty.
        QTest::newRow("taken before every calibration file")
            << both << QStringList{"musiccalibration_20250305195959.png"} << a << QStringList{};
        // The copy shares b's stamp of 20:30:00. This row checks that b does not own the 20:31
        // picture.
        QTest::newRow("the later file of two started in the same second")
            << QStringList{a, "musiccalibration_2025_03_05_20_30_00_copy.txt", b}
            << QStringList{"musiccalibration_20250305203100.png"} << b << QStringList{};
        QTest::newRow("a picture of another page")
            << both << QStringList{"Correction_20250305200412.png"} << a << QStringList{};
        // The inputs are given out of time order. a still owns only its 20:05 picture, and the
        // 20:35 one goes to b.
        QTest::newRow("the files given in any order")
            << QStringList{b, a}
            << QStringList{"musiccalibration_20250305203500.png", "musiccalibration_20250305200500.png"} << a
            << QStringList{"musiccalibration_20250305200500.png"};
    }

    void owners()
    {
        QFETCH(QStringList, calibrations);
        QFETCH(QStringList, pictures);
        QFETCH(QString, calibration);
        QFETCH(QStringList, owned);
        // value() returns an empty list for a calibration that is not a key in the map. The rows
        // that expect no pictures therefore hold whether owners() leaves the file out or maps it
        // to an empty list.
        QCOMPARE(CalibrationPictures::owners(calibrations, pictures).value(calibration), owned);
    }

    // Cancelling deletes the calibration file and its own picture, never the others'.
    void removeTakesItsPictures()
    {
        writeFile(inFolder("musiccalibration_2025_03_05_20_00_00.txt"), complete("Room1"));
        // Belongs to the 20:00 file. The next picture is older than every calibration file, so it
        // has no owner.
        writePicture("musiccalibration_20250305200500.png");
        writePicture("musiccalibration_20250305195000.png"); // older than every calibration file

        CalibrationFile file;
        file.create(); // 21:00:00
        file.writeInformations("DEV-1", "Club", "Room1");
        file.writeRoomHeader();
        // Written after create(), so its 21:05 stamp falls after the new file's 21:00 stamp. That
        // picture belongs to the new file and goes with it on remove().
        writePicture("musiccalibration_20250305210500.png");
        file.remove();

        QCOMPARE(sorted(QDir(calibrationFolder()).entryList(QDir::Files)),
                 (QStringList{"musiccalibration_20250305195000.png", "musiccalibration_20250305200500.png",
                              "musiccalibration_2025_03_05_20_00_00.txt"}));
    }

    // A new step discards the unfinished file it replaces, picture included, and keeps a finished
    // one with its picture.
    void createDiscardsTheUnfinishedFileWithItsPicture_data()
    {
        QTest::addColumn<bool>("finished");
        QTest::newRow("unfinished") << false;
        QTest::newRow("finished") << true;
    }

    void createDiscardsTheUnfinishedFileWithItsPicture()
    {
        QFETCH(bool, finished);
        const QString current = inFolder("musiccalibration_2025_03_05_20_00_00.txt");
        writeFile(current, finished ? complete("Room1") : unfinished("Room1"));
        writePicture("musiccalibration_20250305200500.png");

        CalibrationFile file;
        // Makes the existing 20:00 file the current one before create() replaces it. An unfinished
        // file is deleted together with its 20:05 picture; a finished one stays, and its picture
        // with it.
        file.setFileName(current);
        file.create();
        file.writeInformations("DEV-1", "Club", "Room1");
        QCOMPARE(QFile::exists(current), finished);
        QCOMPARE(QFile::exists(inFolder("musiccalibration_20250305200500.png")), finished);
    }

    // Loading thins out calibration files only: each picture stays as long as its calibration file,
    // and an unfinished file is no reason to delete any.
    void retentionDeletesPicturesWithTheirFilesOnly()
    {
        // Each entry's age is counted back from now and passed to writeFile. The kept flag of
        // every picture matches the flag of the calibration file that owns it by stamp. The 18:00
        // picture has no owner and is kept.
        const QDateTime now = QDateTime::currentDateTime();
        struct Entry
        {
            const char* name;
            QByteArray content; // empty for a picture
            int minutesOld;
            bool kept;
        };
        const QList<Entry> entries = {
            {"musiccalibration_20250305180000.png", {}, 400, true}, // before every calibration file
            {"musiccalibration_2025_03_05_18_10_00.txt", complete("Room1"), 300, false},
            {"musiccalibration_20250305181500.png", {}, 295, false},
            {"musiccalibration_2025_03_05_19_00_00.txt", complete("Room2"), 200, true},
            {"musiccalibration_20250305190500.png", {}, 195, true},
            {"musiccalibration_2025_03_05_19_30_00.txt", unfinished("Room1"), 150, false},
            {"musiccalibration_20250305193500.png", {}, 145, false},
            {"musiccalibration_2025_03_05_20_00_00.txt", complete("Room1"), 100, true},
            {"musiccalibration_20250305200500.png", {}, 95, true},
            {"musiccalibration_2025_03_05_20_30_00.txt", unfinished("Room2"), 50, true},
            {"musiccalibration_20250305203500.png", {}, 45, true},
        };
        // Pictures get the bytes "png", since an empty content field marks an entry as a picture.
        for (const Entry& entry : entries)
            writeFile(inFolder(entry.name), entry.content.isEmpty() ? QByteArray("png") : entry.content,
                      now.addSecs(-60 * entry.minutesOld));

        CalibrationFile file;
        QString id, etb;
        QDateTime date;
        // Loading Room1 picks the finished 20:00 file, not the later unfinished 19:30 one. The
        // loop then checks which files survived.
        QVERIFY(file.findCalibration(id, etb, "Room1", date));
        QCOMPARE(QFileInfo(file.fileName()).fileName(),
                 QStringLiteral("musiccalibration_2025_03_05_20_00_00.txt"));
        // QVERIFY2 names the failing entry in the message.
        for (const Entry& entry : entries)
            QVERIFY2(QFile::exists(inFolder(entry.name)) == entry.kept, entry.name);
    }

    // After a restart with one unfinished calibration file in the folder, nothing is deleted.
    void oneUnfinishedFileDeletesNothing()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // Two finished files for different rooms and one unfinished Room1 file, each followed by a
        // picture. The listing after loading Room2 must equal the listing before, so no file is
        // deleted.
        writeFile(inFolder("musiccalibration_2025_03_05_18_10_00.txt"), complete("Room1"),
                  now.addSecs(-3000));
        writeFile(inFolder("musiccalibration_20250305181500.png"), "png", now.addSecs(-2900));
        writeFile(inFolder("musiccalibration_2025_03_05_19_00_00.txt"), complete("Room2"),
                  now.addSecs(-2000));
        writeFile(inFolder("musiccalibration_20250305190500.png"), "png", now.addSecs(-1900));
        writeFile(inFolder("musiccalibration_2025_03_05_20_30_00.txt"), unfinished("Room1"),
                  now.addSecs(-100));
        writeFile(inFolder("musiccalibration_20250305203500.png"), "png", now.addSecs(-50));
        const QStringList before = QDir(calibrationFolder()).entryList(QDir::Files);

        CalibrationFile file;
        QString id, etb;
        QDateTime date;
        QVERIFY(file.findCalibration(id, etb, "Room2", date));
        QCOMPARE(QDir(calibrationFolder()).entryList(QDir::Files), before);
    }
};

// The class with Q_OBJECT is declared in this .cpp file, so its moc output is included at the end.
VELMIRA_TEST_MAIN(TestCalibrationPictures)
#include "tst_calibrationpictures.moc"
