// The files of the correction procedure, driven through the facade as the Correction page drives it:
// the pictures of the room chart kept beside the calibration files, and venue and room names with
// spaces at their ends, as older versions stored them.
#include "FacadeFixture.h"
#include "ManualTime.h"
#include "TestEnvironment.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

using M = MusicLevelProcessingModule;
using State = M::State;
using Mode = QMLAudioInterface::RecordMode;

namespace {

const QDateTime start(QDate(2025, 3, 5), QTime(20, 0));

QString fileName(const QString& p_path)
{
    return QFileInfo(p_path).fileName();
}

} // namespace

class TestCorrectionFiles : public QObject
{
    Q_OBJECT

    FacadeFixture fixture;
    std::unique_ptr<ManualTime> time;
    std::unique_ptr<QMLAudioInterface> facade;

    ApplicationSettings* settings() const { return ApplicationSettings::instance(); }

    void request(State p_state, State p_expected)
    {
        facade->setRecordState(p_state);
        QCOMPARE(facade->recordState(), p_expected);
    }

    void feedSeconds(const QVector<ProcessingResults>& p_seconds)
    {
        for (ProcessingResults second : p_seconds) {
            time->advanceMs(1000);
            second.timestamp = time->now();
            FacadeFixture::feed(*facade, second);
        }
    }

    // The room step as the Correction page runs it: started, measured, and stopped with the picture
    // of the room chart saved first, named after that moment. Gives the picture's path.
    QString roomStep()
    {
        request(M::RoomCalibration, M::RoomCalibration);
        feedSeconds(LevelTest::recordedRoomSeconds(time->now()));
        const QString picture = facade->calDir() + QStringLiteral("/musiccalibration_") +
                                time->now().toString(QStringLiteral("yyyyMMddhhmmss")) +
                                QStringLiteral(".png");
        LevelTest::writeFile(picture, QByteArray("\x89PNG\r\n\x1a\n", 8));
        request(M::RoomCalibrationDone, M::RoomCalibrationDone);
        return picture;
    }

    // The rest of the procedure after the room step, up to the calibration loaded.
    void consoleStepAndValidation()
    {
        request(M::RoomCalibrationValidated, M::RoomCalibrationValidated);
        request(M::ConsoleCalibration, M::ConsoleCalibration);
        feedSeconds(LevelTest::recordedConsoleSeconds(time->now()));
        request(M::ConsoleCalibrationDone, M::ConsoleCalibrationDone);
        request(M::ReadyForMeasurement, M::ReadyForMeasurement);
    }

    struct Correction
    {
        QString file;
        QString picture;
    };

    // A whole correction of the selected room, a minute after whatever came before.
    Correction correction()
    {
        time->advanceMs(60000);
        Correction made;
        made.picture = roomStep();
        made.file = facade->levelModule()->calibrationFileName();
        consoleStepAndValidation();
        return made;
    }

    void selectRoom(const QString& p_name)
    {
        settings()->filterRooms(QString());
        FilterProxyModel* rooms = settings()->roomsModel();
        for (int row = 0; row < rooms->rowCount(); ++row) {
            if (rooms->index(row, 0).data().toString() == p_name) {
                settings()->setRoomIndex(row);
                QCOMPARE(settings()->currentRoom(), p_name);
                return;
            }
        }
        QFAIL(qPrintable("no room " + p_name));
    }

    // The settings file as an older version left it, read at the next start.
    void startWithStoredSettings(const QString& p_venue, const QStringList& p_rooms)
    {
        facade.reset();
        FreshStore::editFileWhileStopped([&](QSettings& p_file) {
            p_file.setValue(QStringLiteral("General/Establishment"), p_venue);
            p_file.setValue(QStringLiteral("General/Rooms"), p_rooms);
            p_file.setValue(QStringLiteral("General/RoomIndex"), 0);
        });
        QCOMPARE(settings()->establishment(), p_venue);
        QCOMPARE(settings()->currentRoom(), p_rooms.first());
        facade = fixture.makeFacade();
    }

private slots:
    void initTestCase() { FakeAudioDevices::useOnlyFakeDevices(); }

    void init()
    {
        fixture.prepare();
        time = std::make_unique<ManualTime>(start);
        facade = fixture.makeFacade();
    }

    void cleanup()
    {
        facade.reset();
        time.reset();
    }

    // ---- pictures ---------------------------------------------------------------------------------

    // A second correction replaces the first one of the same room, picture included; the picture of
    // another room's correction stays with it.
    void secondValidation_data()
    {
        QTest::addColumn<bool>("otherRoom");
        QTest::newRow("another room") << true;
        QTest::newRow("the same room") << false;
    }

    void secondValidation()
    {
        QFETCH(bool, otherRoom);
        const Correction first = correction();
        QVERIFY(QFile::exists(first.picture));
        if (otherRoom) {
            settings()->addRoom(QStringLiteral("Small hall"));
            selectRoom(QStringLiteral("Small hall"));
        }
        const Correction second = correction();

        QVERIFY(QFile::exists(second.file));
        QVERIFY(QFile::exists(second.picture));
        QCOMPARE(QFile::exists(first.file), otherRoom);
        QCOMPARE(QFile::exists(first.picture), otherRoom);
    }

    // A step given up (the Cancel button, or the room step started again) takes its picture with its
    // calibration file; the picture of the calibration in force stays.
    void abandonedStep_data()
    {
        QTest::addColumn<State>("reached");
        QTest::addColumn<bool>("startedAgain");
        QTest::newRow("cancelled after the room step") << M::RoomCalibrationDone << false;
        QTest::newRow("cancelled after the room values were confirmed")
            << M::RoomCalibrationValidated << false;
        QTest::newRow("cancelled after the console step") << M::ConsoleCalibrationDone << false;
        QTest::newRow("room step started again") << M::RoomCalibrationDone << true;
    }

    void abandonedStep()
    {
        QFETCH(State, reached);
        QFETCH(bool, startedAgain);
        const Correction inForce = correction();

        time->advanceMs(60000);
        const QString abandonedPicture = roomStep();
        const QString abandonedFile = facade->levelModule()->calibrationFileName();
        if (reached != M::RoomCalibrationDone) {
            request(M::RoomCalibrationValidated, M::RoomCalibrationValidated);
            if (reached == M::ConsoleCalibrationDone) {
                request(M::ConsoleCalibration, M::ConsoleCalibration);
                feedSeconds(LevelTest::recordedConsoleSeconds(time->now()));
                request(M::ConsoleCalibrationDone, M::ConsoleCalibrationDone);
            }
        }

        QString newPicture;
        if (startedAgain) {
            time->advanceMs(5000);
            newPicture = roomStep();
            consoleStepAndValidation();
        } else {
            request(M::Undefined, M::ReadyForMeasurement);
            QCOMPARE(DataMusicRecordMgr::instance()->correctionName(), fileName(inForce.file));
        }

        QVERIFY(!QFile::exists(abandonedFile));
        QVERIFY(!QFile::exists(abandonedPicture));
        // Started again, the new correction of the room replaces the one in force.
        QCOMPARE(QFile::exists(inForce.file), !startedAgain);
        QCOMPARE(QFile::exists(inForce.picture), !startedAgain);
        if (startedAgain)
            QVERIFY(QFile::exists(newPicture));
    }

    // The program stopped during a room step: at the next start the unfinished calibration file is
    // the only one of its kind and stays, and every picture stays with its calibration file.
    void restartWithAnUnfinishedCalibration()
    {
        const Correction mainHall = correction();
        settings()->addRoom(QStringLiteral("Small hall"));
        selectRoom(QStringLiteral("Small hall"));
        const Correction smallHall = correction();
        time->advanceMs(60000);
        const QString unfinishedPicture = roomStep();
        const QString unfinishedFile = facade->levelModule()->calibrationFileName();

        facade.reset();
        FreshStore::restart();
        facade = fixture.makeFacade();
        QCOMPARE(facade->recordState(), M::ReadyForMeasurement);
        QCOMPARE(DataMusicRecordMgr::instance()->correctionName(), fileName(smallHall.file));

        for (const QString& path : {mainHall.file, mainHall.picture, smallHall.file, smallHall.picture,
                                    unfinishedFile, unfinishedPicture})
            QVERIFY2(QFile::exists(path), qPrintable(path));

        // A new correction of the main hall replaces the old one, picture included; the unfinished
        // file, still the newest of its kind, stays with its picture.
        selectRoom(QStringLiteral("Main hall"));
        const Correction newMainHall = correction();
        QVERIFY(!QFile::exists(mainHall.file));
        QVERIFY(!QFile::exists(mainHall.picture));
        for (const QString& path : {newMainHall.file, newMainHall.picture, smallHall.file, smallHall.picture,
                                    unfinishedFile, unfinishedPicture})
            QVERIFY2(QFile::exists(path), qPrintable(path));
    }

    // ---- names with spaces at their ends ----------------------------------------------------------

    // A venue stored as typed, "Club ", by an older version: its corrections, new or made by that
    // version, are found again and measurements start on them.
    void venueWithASpaceMeasures_data()
    {
        QTest::addColumn<bool>("olderCorrection");
        QTest::newRow("correction made now") << false;
        QTest::newRow("correction made by an older version") << true;
    }

    void venueWithASpaceMeasures()
    {
        QFETCH(bool, olderCorrection);
        const QString venue = QStringLiteral("Club ");
        if (olderCorrection) {
            const QVector<double> zeros(10, 0.0);
            LevelTest::writeFile(
                LevelTest::calibrationFolder() + QStringLiteral("/musiccalibration_2024_02_01_18_30_00.txt"),
                LevelTest::completeCalibration("Club ", "Main hall", "DEV-1", {80, 81}, zeros, zeros, zeros),
                QDateTime::currentDateTime().addDays(-1));
        }
        startWithStoredSettings(venue, {FacadeFixture::room()});
        QSignalSpy errors(facade.get(), &QMLAudioInterface::error);
        if (olderCorrection) {
            QCOMPARE(facade->recordState(), M::ReadyForMeasurement);
        } else {
            const Correction made = correction();
            QVERIFY(LevelTest::readFile(made.file).contains("\r\nEtb:Club \r\nLoc:Main hall\r\n"));
        }

        facade->setRecordMode(Mode::Rehearsals);
        QCOMPARE(facade->recordState(), M::Measurement);
        QCOMPARE(errors.count(), 0);
    }

    // Two rooms of an older settings file, "Salle 1 " and "Salle 1": each is corrected, keeps its own
    // calibration and never loads or deletes the other's.
    void roomsThatDifferBySpaces()
    {
        const QString spaced = QStringLiteral("Salle 1 ");
        const QString plain = QStringLiteral("Salle 1");
        startWithStoredSettings(FacadeFixture::venue(), {spaced, plain});
        QCOMPARE(facade->recordState(), M::Idle);
        QSignalSpy errors(facade.get(), &QMLAudioInterface::error);

        const Correction ofSpaced = correction();
        QVERIFY(LevelTest::readFile(ofSpaced.file).contains("\r\nLoc:Salle 1 \r\n"));

        // The other room has no calibration of its own.
        selectRoom(plain);
        QCOMPARE(facade->recordState(), M::Idle);
        const Correction ofPlain = correction();
        QVERIFY(QFile::exists(ofSpaced.file));
        QVERIFY(QFile::exists(ofSpaced.picture));

        for (const auto& room : {qMakePair(spaced, ofSpaced.file), qMakePair(plain, ofPlain.file)}) {
            selectRoom(room.first);
            QCOMPARE(facade->recordState(), M::ReadyForMeasurement);
            QCOMPARE(DataMusicRecordMgr::instance()->correctionName(), fileName(room.second));
            facade->setRecordMode(Mode::Rehearsals);
            QCOMPARE(facade->recordState(), M::Measurement);
            facade->setRecordMode(Mode::Undefined);
        }
        QCOMPARE(errors.count(), 0);
    }
};

VELMIRA_TEST_MAIN(TestCorrectionFiles)
#include "tst_correctionfiles.moc"
