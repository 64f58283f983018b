// The measurement facade: construction, switching measuring on (and its four refusals), the shown
// levels and their colour levels, the long-term chart, the automatic trigger, records, the event
// name, the elapsed time and the folders it gives the interface.
#include "FacadeFixture.h"
#include "ListedDevices.h"
#include "ManualTime.h"
#include "TestEnvironment.h"
#include "audio/DeviceAudioInput.h"
#include "device/QMLDeviceInfo.h"
#include "device/QMLDeviceInfoInterface.h"
#include "dsp/SignalProcessingToolbox.h"
#include "files/CalibrationFile.h"
#include "models/QMLCorrectionModel.h"
#include "models/QMLRealTimeModel.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <cmath>

using M = MusicLevelProcessingModule;
using Mode = QMLAudioInterface::RecordMode;

namespace {

const QDateTime start(QDate(2025, 3, 5), QTime(20, 0));

// The results of a measurement that began at p_measuredFrom and gave a second every second since.
MusicLevelResults levels(const QDateTime& p_timestamp, double p_dBA, double p_dBC,
                         const QDateTime& p_measuredFrom = start)
{
    MusicLevelResults results;
    results.timestamp = p_timestamp;
    results.measuredSeconds = int(p_measuredFrom.secsTo(p_timestamp)) + 1;
    results.origLAeq = p_dBA + 1.0;
    results.origLCeq = p_dBC + 1.0;
    results.fastLAeq = results.slowLAeq = results.minuteLAeq = p_dBA;
    results.fastLCeq = results.slowLCeq = results.minuteLCeq = p_dBC;
    return results;
}

void emitLevels(QMLAudioInterface& p_facade, const MusicLevelResults& p_results)
{
    emit p_facade.levelModule()->musicLevelResultsReady(p_results);
}

QStringList fileLines(const QString& p_path)
{
    return QString::fromUtf8(LevelTest::readFile(p_path)).split(QStringLiteral("\r\n"));
}

} // namespace

class TestQMLAudioInterface : public QObject
{
    Q_OBJECT

    FacadeFixture fixture;

private slots:
    void initTestCase() { FakeAudioDevices::useOnlyFakeDevices(); }
    void init() { fixture.prepare(); }

    void construction_data()
    {
        QTest::addColumn<bool>("calibrationStored");
        QTest::addColumn<int>("state");
        QTest::newRow("a calibration of the room") << true << int(M::ReadyForMeasurement);
        QTest::newRow("no calibration") << false << int(M::Idle);
    }

    // Blank correction rows first, then the newest calibration of the room with its room measures
    // in the correction chart.
    void construction()
    {
        QFETCH(bool, calibrationStored);
        QFETCH(int, state);
        if (calibrationStored)
            FacadeFixture::storeCalibration(5);
        ManualTime time(start);
        auto facade = fixture.makeFacade();

        QCOMPARE(int(facade->recordState()), state);
        QCOMPARE(facade->recordMode(), Mode::Undefined);
        QVERIFY(!facade->audioMeasuring());
        QVERIFY(!facade->audioRecording());
        QCOMPARE(facade->correctionChart()->pointCount(), calibrationStored ? 5 : 0);
        QCOMPARE(facade->correctionModel(), static_cast<QAbstractItemModel*>(facade->correctionChart()));
        QCOMPARE(facade->realTimeModel(), static_cast<QAbstractItemModel*>(facade->realTimeChart()));

        QQmlListProperty<CorrectionResult> rows = facade->corrections();
        QCOMPARE(rows.count(&rows), 7);
        DataMusicRecordMgr* records = DataMusicRecordMgr::instance();
        for (int i = 0; i < 7; ++i)
            QCOMPARE(rows.at(&rows, i), records->correction(i));
        const QVariantList roomRow = rows.at(&rows, 1)->measureList();
        QCOMPARE(roomRow.size(), 12);
        QCOMPARE(roomRow.first().toString().isEmpty(), !calibrationStored);
        QCOMPARE(records->correctionDateTime().isValid(), calibrationStored);
    }

    void measuringRefused_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("deviceId");
        const QString notValid =
            QStringLiteral("Device not valid : Ensure that the device is properly connected.");
        QTest::newRow("no device") << "none" << 48000 << notValid << "";
        QTest::newRow("device without capture device") << "invalid" << 48000 << notValid << "";
        // What the device facade makes current when it finds no device: no device either (and not
        // one to calibrate).
        QTest::newRow("the empty device of none found") << "none found" << 48000 << notValid << "";
        QTest::newRow("device not calibrated")
            << "uncalibrated" << 48000 << "Device not calibrated : Ensure that the device is calibrated."
            << "";
        // Calibrated, then its stored calibration damaged: as good as none.
        QTest::newRow("calibration store cut in half")
            << "cut in half" << 48000 << "Device not calibrated : Ensure that the device is calibrated."
            << "";
        QTest::newRow("stored sensitivity not a number")
            << "sensitivity=abc" << 48000 << "Device not calibrated : Ensure that the device is calibrated."
            << "";
        QTest::newRow("format refused")
            << "calibrated" << 8000
            << "Couldn't start measurement : Check if input audio settings are correct."
            << "id";
    }

    // Rehearsals asked for with a device that cannot measure: the error, the mode back to
    // Undefined, measuring off, nothing started and the state where it was.
    void measuringRefused()
    {
        QFETCH(QString, device);
        QFETCH(int, sampleRate);
        QFETCH(QString, message);
        QFETCH(QString, deviceId);
        if (device == "uncalibrated")
            fixture.prepare(false);
        else if (device == "cut in half" || device.startsWith("sensitivity="))
            QVERIFY2(StoreDamage::damage(fixture.device, device), StoreDamage::content().constData());
        FacadeFixture::storeCalibration();
        ApplicationSettings::instance()->setInputDeviceSampleRate(sampleRate);
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        const AdvancedAudioDeviceInfo invalid;
        const AdvancedAudioDeviceInfo noneFound{QAudioDeviceInfo()};
        if (device == "none")
            facade->setCurrentDeviceSource(nullptr);
        else if (device == "invalid")
            facade->setCurrentDeviceSource([&invalid] { return &invalid; });
        else if (device == "none found")
            facade->setCurrentDeviceSource([&noneFound] { return &noneFound; });
        const int openedBefore = FakeAudioDevices::openedInputCount(FacadeFixture::deviceName());
        QSignalSpy errors(facade.get(), &QMLAudioInterface::error);
        QSignalSpy measuring(facade.get(), &QMLAudioInterface::audioMeasuringChanged);
        QSignalSpy modes(facade.get(), &QMLAudioInterface::recordModeChanged);

        facade->setRecordMode(Mode::Rehearsals);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), message);
        QCOMPARE(facade->recordMode(), Mode::Undefined);
        QVERIFY(modes.count() >= 1);
        QVERIFY(!facade->audioMeasuring());
        QCOMPARE(measuring.count(), 0);
        QCOMPARE(facade->recordState(), M::ReadyForMeasurement);
        QCOMPARE(facade->filterBank()->running(), 0);
        QCOMPARE(facade->deviceId(), deviceId == "id" ? fixture.device.id() : QString());
        QCOMPARE(FakeAudioDevices::openedInputCount(FacadeFixture::deviceName()), openedBefore);

        // Also when no mode was set: measuring never reads on while nothing runs.
        errors.clear();
        facade->setAudioMeasuring(true);
        QCOMPARE(errors.count(), 1);
        QVERIFY(!facade->audioMeasuring());
        QCOMPARE(measuring.count(), 0);
    }

    void searchWhenNoDeviceIsKnown_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("searchFinds");
        QTest::addColumn<int>("searches");
        QTest::addColumn<bool>("measures");
        QTest::newRow("a device known: no search") << "known" << true << 0 << true;
        QTest::newRow("none found before, the search finds it") << "none found" << true << 1 << true;
        QTest::newRow("no device object, the search finds it") << "none" << true << 1 << true;
        QTest::newRow("none found before, nor by the search") << "none found" << false << 1 << false;
    }

    // A start while no microphone is known lists the devices again first (its audio server may
    // have come up since), and measures what that finds.
    void searchWhenNoDeviceIsKnown()
    {
        QFETCH(QString, before);
        QFETCH(bool, searchFinds);
        QFETCH(int, searches);
        QFETCH(bool, measures);
        FacadeFixture::storeCalibration();
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        const AdvancedAudioDeviceInfo noneFound{QAudioDeviceInfo()};
        const AdvancedAudioDeviceInfo* current = before == "known"        ? &fixture.device
                                                 : before == "none found" ? &noneFound
                                                                          : nullptr;
        facade->setCurrentDeviceSource([&current] { return current; });
        int searched = 0;
        facade->setDeviceSearch([&] {
            ++searched;
            if (searchFinds)
                current = &fixture.device;
        });
        QSignalSpy errors(facade.get(), &QMLAudioInterface::error);

        facade->setRecordMode(Mode::Rehearsals);
        QCOMPARE(searched, searches);
        QCOMPARE(facade->audioMeasuring(), measures);
        QCOMPARE(errors.count(), measures ? 0 : 1);
        if (measures) {
            QCOMPARE(facade->deviceId(), fixture.device.id());
            QVERIFY(FakeAudioDevices::openedInput(FacadeFixture::deviceName()));
            facade->setRecordMode(Mode::Undefined);
        } else {
            QCOMPARE(errors.at(0).at(0).toString(),
                     QStringLiteral("Device not valid : Ensure that the device is properly connected."));
        }
    }

    // A room run requested with a device that cannot measure starts no calibration file.
    void roomRunRefusedWithoutDevice()
    {
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        facade->setCurrentDeviceSource(nullptr);
        QCOMPARE(facade->recordState(), M::Idle);
        QSignalSpy errors(facade.get(), &QMLAudioInterface::error);
        facade->setRecordState(M::RoomCalibration);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(facade->recordState(), M::Idle);
        QVERIFY(!facade->audioMeasuring());
        QVERIFY(LevelTest::calibrationFolderSnapshot().isEmpty());
    }

    void measuringSwitchesTheChain()
    {
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        const int openedBefore = FakeAudioDevices::openedInputCount(FacadeFixture::deviceName());
        QSignalSpy measuring(facade.get(), &QMLAudioInterface::audioMeasuringChanged);
        QSignalSpy device(facade.get(), &QMLAudioInterface::deviceChanged);
        QSignalSpy elapsed(facade.get(), &QMLAudioInterface::elapsedTimeChanged);

        facade->setAudioMeasuring(true);
        QVERIFY(facade->audioMeasuring());
        QCOMPARE(measuring.count(), 1);
        QCOMPARE(device.count(), 1);
        QCOMPARE(facade->deviceId(), fixture.device.id());
        QCOMPARE(facade->filterBank()->running(), 1);
        QCOMPARE(FakeAudioDevices::openedInputCount(FacadeFixture::deviceName()), openedBefore + 1);
        FakeAudioDevices::FakeAudioInput* input = FakeAudioDevices::openedInput(FacadeFixture::deviceName());
        QVERIFY(input);
        // Started once the volume hand-over is done.
        QTRY_COMPARE(input->state(), QAudio::ActiveState);
        QCOMPARE(input->format().channelCount(), 1);
        QCOMPARE(input->format().sampleRate(), 48000);
        QCOMPARE(input->format().sampleSize(), 16);

        // Twice in a row: started once, nothing emitted.
        facade->setAudioMeasuring(true);
        QCOMPARE(measuring.count(), 1);
        QCOMPARE(FakeAudioDevices::openedInputCount(FacadeFixture::deviceName()), openedBefore + 1);

        // The elapsed time is announced every half second while measuring.
        elapsed.clear();
        QVERIFY(elapsed.wait(2000));

        facade->setAudioMeasuring(false);
        QCOMPARE(measuring.count(), 2);
        QCOMPARE(facade->filterBank()->running(), 0);
        elapsed.clear();
        QTest::qWait(700);
        QCOMPARE(elapsed.count(), 0);
    }

    void colourLevels_data()
    {
        QTest::addColumn<bool>("adult");
        QTest::addColumn<char>("weighting");
        QTest::addColumn<double>("limit");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("level");

        const double nan = std::nan("");
        // Adult dB(A) limit 102: the middle band runs from 99 to 102, both included.
        QTest::newRow("adult A 98.5") << true << 'A' << 102.0 << 98.5 << 1;
        QTest::newRow("adult A 98.99") << true << 'A' << 102.0 << 98.99 << 1;
        QTest::newRow("adult A 99 (limit - 3)") << true << 'A' << 102.0 << 99.0 << 2;
        QTest::newRow("adult A 100.5") << true << 'A' << 102.0 << 100.5 << 2;
        QTest::newRow("adult A 102 (limit)") << true << 'A' << 102.0 << 102.0 << 2;
        QTest::newRow("adult A 102.01") << true << 'A' << 102.0 << 102.01 << 3;
        QTest::newRow("adult A 102.5") << true << 'A' << 102.0 << 102.5 << 3;
        // The limit counts in whole decibels.
        QTest::newRow("limit 102.7, 102.5") << true << 'A' << 102.7 << 102.5 << 3;
        QTest::newRow("limit 102.7, 98.5") << true << 'A' << 102.7 << 98.5 << 1;
        QTest::newRow("limit 102.7, 100.5") << true << 'A' << 102.7 << 100.5 << 2;
        QTest::newRow("child A 90.9") << false << 'A' << 94.0 << 90.9 << 1;
        QTest::newRow("child A 91") << false << 'A' << 94.0 << 91.0 << 2;
        QTest::newRow("child A 94") << false << 'A' << 94.0 << 94.0 << 2;
        QTest::newRow("child A 94.5") << false << 'A' << 94.0 << 94.5 << 3;
        QTest::newRow("adult C 114.9") << true << 'C' << 118.0 << 114.9 << 1;
        QTest::newRow("adult C 115") << true << 'C' << 118.0 << 115.0 << 2;
        QTest::newRow("adult C 118") << true << 'C' << 118.0 << 118.0 << 2;
        QTest::newRow("adult C 118.1") << true << 'C' << 118.0 << 118.1 << 3;
        QTest::newRow("child C 100.99") << false << 'C' << 104.0 << 100.99 << 1;
        QTest::newRow("child C 101") << false << 'C' << 104.0 << 101.0 << 2;
        QTest::newRow("child C 104.01") << false << 'C' << 104.0 << 104.01 << 3;
        QTest::newRow("not a number") << true << 'A' << 102.0 << nan << 0;
        QTest::newRow("minus infinity (silence)") << true << 'C' << 118.0 << -double(INFINITY) << 0;
        QTest::newRow("plus infinity") << true << 'A' << 102.0 << double(INFINITY) << 3;
        // With corrections in force, silence sums to finite levels far below any room: no level.
        QTest::newRow("silence, corrected (-334)") << true << 'A' << 102.0 << -334.0 << 0;
        QTest::newRow("first second of silence, corrected (-102)") << true << 'C' << 118.0 << -102.0 << 0;
        QTest::newRow("just below the floor")
            << true << 'A' << 102.0 << SignalProcessingToolbox::soundFloorDb - 0.01 << 0;
        QTest::newRow("the floor itself")
            << true << 'A' << 102.0 << SignalProcessingToolbox::soundFloorDb << 1;
        QTest::newRow("a quiet room") << false << 'A' << 94.0 << 16.0 << 1;
    }

    // Rehearsing: the fast and slow values of one weighting against the active limit of that
    // weighting, the other pair of limits set apart so that a wrong choice shows.
    void colourLevels()
    {
        QFETCH(bool, adult);
        QFETCH(char, weighting);
        QFETCH(double, limit);
        QFETCH(double, value);
        QFETCH(int, level);
        ApplicationSettings* settings = ApplicationSettings::instance();
        settings->setAdultModeEnabled(adult);
        settings->setAdultMaxdBA(adult && weighting == 'A' ? limit : 60.0);
        settings->setAdultMaxdBC(adult && weighting == 'C' ? limit : 60.0);
        settings->setChildMaxdBA(!adult && weighting == 'A' ? limit : 60.0);
        settings->setChildMaxdBC(!adult && weighting == 'C' ? limit : 60.0);
        FacadeFixture::storeCalibration();
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        facade->setRecordMode(Mode::Rehearsals);
        QCOMPARE(facade->recordState(), M::Measurement);

        MusicLevelResults results = levels(start, 0.0, 0.0);
        double& fast = weighting == 'A' ? results.fastLAeq : results.fastLCeq;
        double& slow = weighting == 'A' ? results.slowLAeq : results.slowLCeq;
        fast = slow = value;
        emitLevels(*facade, results);

        const int fastLevel = weighting == 'A' ? facade->fastLAeqThemeIndex() : facade->fastLCeqThemeIndex();
        const int slowLevel = weighting == 'A' ? facade->slowLAeqThemeIndex() : facade->slowLCeqThemeIndex();
        QCOMPARE(fastLevel, level);
        QCOMPARE(slowLevel, level);
        const double shown = weighting == 'A' ? facade->slowLAeq() : facade->slowLCeq();
        QVERIFY(shown == value || (std::isnan(shown) && std::isnan(value)));
        QCOMPARE(QMLAudioInterface::colourLevel(value, limit), level);
    }

    // A value that did not change emits nothing; one that is not a number always counts as new.
    void shownValuesChangeOnlyWhenTheyChange()
    {
        FacadeFixture::storeCalibration();
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        facade->setRecordMode(Mode::Rehearsals);
        QSignalSpy fast(facade.get(), &QMLAudioInterface::fastLAeqChanged);
        QSignalSpy fastLevel(facade.get(), &QMLAudioInterface::fastLAeqThemeIndexChanged);
        QSignalSpy orig(facade.get(), &QMLAudioInterface::origLAeqChanged);

        emitLevels(*facade, levels(start, 90.0, 100.0));
        emitLevels(*facade, levels(start.addSecs(1), 90.0, 100.0));
        QCOMPARE(fast.count(), 1);
        QCOMPARE(fastLevel.count(), 1);
        QCOMPARE(orig.count(), 2);
        QCOMPARE(facade->origLAeq(), 91.0);

        MusicLevelResults nothing = levels(start.addSecs(2), std::nan(""), 100.0);
        emitLevels(*facade, nothing);
        emitLevels(*facade, nothing);
        QCOMPARE(fast.count(), 3);
        QCOMPARE(facade->fastLAeqThemeIndex(), 0);
    }

    void uncorrectedLevelsOnceASecond_data()
    {
        QTest::addColumn<bool>("rehearsals");
        QTest::newRow("rehearsals: with the level results") << true;
        QTest::newRow("room step: with the filter bank's results") << false;
    }

    // Each second's uncorrected levels are published once: while measuring the level module
    // reports them with the corrected ones, a moment after the filter bank, and the display changes
    // in one go; in the correction steps, which give no level results, with the filter bank's.
    void uncorrectedLevelsOnceASecond()
    {
        QFETCH(bool, rehearsals);
        FacadeFixture::storeCalibration();
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        if (rehearsals)
            facade->setRecordMode(Mode::Rehearsals);
        else
            facade->setRecordState(M::RoomCalibration);
        QCOMPARE(facade->recordState(), rehearsals ? M::Measurement : M::RoomCalibration);
        QSignalSpy orig(facade.get(), &QMLAudioInterface::origLAeqChanged);
        QSignalSpy origC(facade.get(), &QMLAudioInterface::origLCeqChanged);
        QSignalSpy fast(facade.get(), &QMLAudioInterface::fastLAeqChanged);

        FacadeFixture::feed(*facade, FacadeFixture::second(start, 95.0, 105.0));
        if (rehearsals)
            QTRY_COMPARE_WITH_TIMEOUT(fast.count(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(orig.count(), 1, 10000);
        QCOMPARE(origC.count(), 1);
        // Nothing more is on its way: the level module handles the second as the filter bank
        // hands it over, before this test goes on.
        QCoreApplication::processEvents();
        QCOMPARE(orig.count(), 1);
        QCOMPARE(origC.count(), 1);
        QCOMPARE(facade->origLAeq(), 95.0);
        QCOMPARE(facade->origLCeq(), 105.0);
    }

    // Rehearsals record nothing, yet the record manager counts overruns from the first results: it
    // has the limits and the slow integration time from the start of measuring, not only from a
    // record's start, so a level under the limit is no overrun.
    void rehearsalsCountOverrunsAgainstTheLimits()
    {
        ApplicationSettings* settings = ApplicationSettings::instance();
        settings->setAdultModeEnabled(true);
        settings->setAdultMaxdBA(102.0);
        settings->setAdultMaxdBC(118.0);
        FacadeFixture::storeCalibration();
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        facade->setRecordMode(Mode::Rehearsals);
        QVERIFY(!facade->audioRecording());
        DataMusicRecordMgr* records = DataMusicRecordMgr::instance();
        QCOMPARE(records->lAeqLimit(), 102.0);
        QCOMPARE(records->lCeqLimit(), 118.0);
        QCOMPARE(records->slowSeconds(), settings->slowIntegrationTime());

        // Past the slow window and the minute the counting waits for: under the limits, nothing.
        emitLevels(*facade, levels(start, 98.0, 110.0));
        time.advanceMs(1000 * 1000);
        emitLevels(*facade, levels(start.addSecs(1000), 98.0, 110.0));
        QCOMPARE(records->lAeqOverrunCount(), 0);
        QCOMPARE(records->lCeqOverrunCount(), 0);
        emitLevels(*facade, levels(start.addSecs(1001), 103.0, 110.0));
        QCOMPARE(records->lAeqOverrunCount(), 1);
        QCOMPARE(records->lCeqOverrunCount(), 0);
    }

    void limitsFollowTheSettings_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<double>("lAeqLimit");
        QTest::addColumn<double>("lCeqLimit");
        QTest::addColumn<int>("lAeqOverruns");
        QTest::addColumn<int>("lCeqOverruns");
        QTest::newRow("adult to child") << "child" << 94.0 << 104.0 << 1 << 1;
        QTest::newRow("adult dB(A) limit lowered") << "adult A 96" << 96.0 << 118.0 << 1 << 0;
        QTest::newRow("adult dB(C) limit lowered") << "adult C 105" << 102.0 << 105.0 << 0 << 1;
        QTest::newRow("child limits edited while adult") << "child A 90" << 102.0 << 118.0 << 0 << 0;
    }

    // The adult/child switch or a limit edited during a rehearsal: the record manager counts the
    // overruns against the limits in force, those the shown colours use.
    void limitsFollowTheSettings()
    {
        QFETCH(QString, change);
        QFETCH(double, lAeqLimit);
        QFETCH(double, lCeqLimit);
        QFETCH(int, lAeqOverruns);
        QFETCH(int, lCeqOverruns);
        ApplicationSettings* settings = ApplicationSettings::instance();
        settings->setAdultModeEnabled(true);
        FacadeFixture::storeCalibration();
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        facade->setRecordMode(Mode::Rehearsals);
        DataMusicRecordMgr* records = DataMusicRecordMgr::instance();
        emitLevels(*facade, levels(start, 98.0, 110.0));
        time.advanceMs(1000 * 1000);
        emitLevels(*facade, levels(start.addSecs(1000), 98.0, 110.0));
        QCOMPARE(records->lAeqOverrunCount(), 0);
        QCOMPARE(records->lCeqOverrunCount(), 0);

        if (change == "child")
            settings->setAdultModeEnabled(false);
        else if (change == "adult A 96")
            settings->setAdultMaxdBA(96.0);
        else if (change == "adult C 105")
            settings->setAdultMaxdBC(105.0);
        else if (change == "child A 90")
            settings->setChildMaxdBA(90.0);
        QCOMPARE(records->lAeqLimit(), lAeqLimit);
        QCOMPARE(records->lCeqLimit(), lCeqLimit);
        QCOMPARE(records->lAeqLimit(), settings->currentMaxdBA());
        QCOMPARE(records->lCeqLimit(), settings->currentMaxdBC());
        emitLevels(*facade, levels(start.addSecs(1001), 98.1, 110.0));
        QCOMPARE(records->lAeqOverrunCount(), lAeqOverruns);
        QCOMPARE(records->lCeqOverrunCount(), lCeqOverruns);
        QCOMPARE(facade->slowLAeqThemeIndex(), lAeqOverruns > 0 ? 3 : 1);
    }

    // The adult dB(A) limit edited in the settings file while a concert records (saved as an
    // editor saves): the overruns are counted against the limit in force from then on, and the log
    // says that it changed during the record.
    void limitEditedInTheFileDuringAConcert()
    {
        ApplicationSettings* settings = ApplicationSettings::instance();
        settings->setAdultModeEnabled(true);
        settings->setAdultMaxdBA(102.0);
        settings->sync();
        FacadeFixture::storeCalibration();
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        facade->setEventName(QStringLiteral("Gala"));
        facade->setRecordMode(Mode::Concert);
        QVERIFY(facade->audioRecording());
        DataMusicRecordMgr* records = DataMusicRecordMgr::instance();
        QCOMPARE(records->lAeqLimit(), 102.0);
        emitLevels(*facade, levels(start, 98.0, 110.0));
        time.advanceMs(1000 * 1000);
        emitLevels(*facade, levels(start.addSecs(1000), 98.0, 110.0));
        QCOMPARE(records->lAeqOverrunCount(), 0);

        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                            "changed on disk : General/Adult/MaxdBA = 95, was 102$")));
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(QStringLiteral(
                                 "^Limit in force changed while recording : LAeq 95 dB, was 102 dB$")));
        QVERIFY(FreshStore::editAsAnEditor({{"Adult\\MaxdBA=102", "Adult\\MaxdBA=95"}}));
        QTRY_COMPARE_WITH_TIMEOUT(records->lAeqLimit(), 95.0, 10000);
        QCOMPARE(records->lCeqLimit(), settings->currentMaxdBC());
        QVERIFY(facade->audioRecording());
        emitLevels(*facade, levels(start.addSecs(1001), 98.0, 110.0));
        QCOMPARE(records->lAeqOverrunCount(), 1);
        facade->setRecordMode(Mode::Undefined);
    }

    // A rehearsal counts only its own overruns: one stopped in the middle of an overrun and one
    // started an hour later, loud at once, shows no overrun and no duration until its own slow
    // window has filled. A concert's record still starts its own count.
    void rehearsalCountsOnlyItsOwnOverruns()
    {
        ApplicationSettings::instance()->setAdultModeEnabled(true);
        FacadeFixture::storeCalibration();
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        DataMusicRecordMgr* records = DataMusicRecordMgr::instance();
        facade->setRecordMode(Mode::Rehearsals);
        emitLevels(*facade, levels(start, 98.0, 110.0));
        time.advanceMs(1001 * 1000);
        emitLevels(*facade, levels(start.addSecs(1001), 106.0, 110.0));
        QCOMPARE(records->lAeqOverrunCount(), 1);
        time.advanceMs(30 * 1000);
        facade->setRecordMode(Mode::Undefined);

        time.advanceMs(3600 * 1000);
        const QDateTime later = time.now();
        facade->setRecordMode(Mode::Rehearsals);
        QCOMPARE(records->lAeqOverrunCount(), 0);
        QCOMPARE(records->lAeqOverrunTime(), QTime(0, 0));
        QCOMPARE(records->recordTime(), QTime(0, 0));
        for (int s = 0; s < 10; ++s) {
            time.advanceMs(1000);
            emitLevels(*facade, levels(later.addSecs(s), 106.0, 110.0, later));
        }
        QCOMPARE(records->lAeqOverrunCount(), 0);
        QCOMPARE(records->lAeqOverrunTime(), QTime(0, 0));
        QCOMPARE(records->recordTime(), QTime(0, 0, 9));
        facade->setRecordMode(Mode::Undefined);

        facade->setEventName(QStringLiteral("Gala"));
        facade->setRecordMode(Mode::Concert);
        QVERIFY(facade->audioRecording());
        QCOMPARE(records->recordTime(), QTime(0, 0));
        QVERIFY(!records->recordStart().isValid());
    }

    // Neither recording nor rehearsing: the four values and their levels read 0, announced on every
    // result in a fixed order, and nothing is charted.
    void notRecordingShowsNothing()
    {
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        QStringList order;
        const QList<QPair<QString, void (QMLAudioInterface::*)()>> watched{
            {"fastLAeqThemeIndex", &QMLAudioInterface::fastLAeqThemeIndexChanged},
            {"fastLAeq", &QMLAudioInterface::fastLAeqChanged},
            {"slowLAeqThemeIndex", &QMLAudioInterface::slowLAeqThemeIndexChanged},
            {"slowLAeq", &QMLAudioInterface::slowLAeqChanged},
            {"fastLCeqThemeIndex", &QMLAudioInterface::fastLCeqThemeIndexChanged},
            {"fastLCeq", &QMLAudioInterface::fastLCeqChanged},
            {"slowLCeqThemeIndex", &QMLAudioInterface::slowLCeqThemeIndexChanged},
            {"slowLCeq", &QMLAudioInterface::slowLCeqChanged}};
        for (const auto& signal : watched)
            connect(facade.get(), signal.second, this, [&order, name = signal.first] { order.append(name); });

        for (int s = 0; s <= 120; ++s)
            emitLevels(*facade, levels(start.addSecs(s), 110.0, 120.0));
        QCOMPARE(order.size(), 121 * 8);
        QStringList names;
        for (const auto& signal : watched)
            names.append(signal.first);
        QCOMPARE(order.mid(0, 8), names);
        QCOMPARE(facade->fastLAeq(), 0.0);
        QCOMPARE(facade->slowLCeq(), 0.0);
        QCOMPARE(facade->slowLAeqThemeIndex(), 0);
        QCOMPARE(facade->origLAeq(), 111.0);
        QCOMPARE(facade->realTimeChart()->pointCount(), 0);
    }

    // Rehearsing with one result a second through the level module: the first point 60 s after the
    // first result, then one a minute, with the time stamp and the module's values.
    void chartPointEveryMinute()
    {
        FacadeFixture::storeCalibration();
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        facade->setRecordMode(Mode::Rehearsals);
        QCOMPARE(facade->recordState(), M::Measurement);
        QSignalSpy changed(facade.get(), &QMLAudioInterface::realTimeModelChanged);

        time.advanceMs(5000);
        const QDateTime first = start.addSecs(5);
        for (int s = 0; s < 181; ++s) {
            FacadeFixture::feed(*facade,
                                FacadeFixture::second(first.addSecs(s), s < 90 ? 85.0 : 95.0, 100.0));
            QCOMPARE(facade->realTimeChart()->pointCount(), s / 60);
            time.advanceMs(1000);
        }
        QCOMPARE(changed.count(), 3);
        QMLRealTimeModel* chart = facade->realTimeChart();
        QCOMPARE(chart->rowCount(), 3);
        QCOMPARE(chart->data(chart->index(0, 0)).toLongLong(), first.addSecs(60).toMSecsSinceEpoch());
        QCOMPARE(chart->data(chart->index(2, 0)).toLongLong(), first.addSecs(180).toMSecsSinceEpoch());
        // One-minute LAeq of seconds 121 to 180, all at 95 dB; slow LAeq of 90 s at 85 and 91 at 95.
        QVERIFY(qAbs(chart->data(chart->index(2, 5)).toDouble() - 95.0) < 1e-9);
        const double slow =
            10.0 * std::log10((90.0 * std::pow(10.0, 8.5) + 91.0 * std::pow(10.0, 9.5)) / 181.0);
        QVERIFY(qAbs(chart->data(chart->index(2, 1)).toDouble() - slow) < 1e-9);
        QVERIFY(qAbs(chart->data(chart->index(2, 2)).toDouble() - 100.0) < 1e-9);
        QVERIFY(qAbs(facade->fastLAeq() - 95.0) < 1e-9);
        QCOMPARE(facade->fastLAeqThemeIndex(), 1);
    }

    // The wall clock set back an hour, then forward, while rehearsing: a point a minute on the
    // monotonic clock all the same, each with its result's time stamp.
    void chartPointsAfterTheClockIsSet()
    {
        FacadeFixture::storeCalibration();
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        facade->setRecordMode(Mode::Rehearsals);
        QCOMPARE(facade->recordState(), M::Measurement);
        QMLRealTimeModel* chart = facade->realTimeChart();
        for (int s = 0; s <= 300; ++s) {
            if (s == 90)
                time.stepWallClockMs(-3600 * 1000);
            if (s == 210)
                time.stepWallClockMs(2 * 3600 * 1000);
            FacadeFixture::feed(*facade, FacadeFixture::second(time.now(), 95.0, 100.0));
            QCOMPARE(chart->pointCount(), s / 60);
            time.advanceMs(1000);
        }
        QCOMPARE(chart->data(chart->index(1, 0)).toLongLong(), start.addSecs(120 - 3600).toMSecsSinceEpoch());
        QCOMPARE(chart->data(chart->index(3, 0)).toLongLong(), start.addSecs(240 + 3600).toMSecsSinceEpoch());
    }

    void automaticTrigger_data()
    {
        QTest::addColumn<qint64>("aboveMs");
        QTest::addColumn<bool>("recording");
        QTest::newRow("above for exactly the trigger time") << qint64(5000) << false;
        QTest::newRow("above for just over it") << qint64(5001) << true;
    }

    // Trigger level 75 dB, trigger time 5 s, measured on the monotonic clock between results.
    void automaticTrigger()
    {
        QFETCH(qint64, aboveMs);
        QFETCH(bool, recording);
        ApplicationSettings::instance()->setContinuousModeTriggerValue(75);
        ApplicationSettings::instance()->setContinuousModeTriggerTime(5);
        FacadeFixture::storeCalibration();
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        facade->setRecordMode(Mode::Automatic);
        QCOMPARE(facade->recordState(), M::Measurement);
        QVERIFY(!facade->audioRecording());

        FacadeFixture::feed(*facade, FacadeFixture::second(time.now(), 80.0, 90.0));
        time.advanceMs(aboveMs);
        FacadeFixture::feed(*facade, FacadeFixture::second(time.now(), 80.0, 90.0));
        QCOMPARE(facade->audioRecording(), recording);
        if (!recording)
            return;
        // The facade saw the result first: the record manager's new record counts from it.
        QVERIFY(DataMusicRecordMgr::instance()->recordStart().isValid());
        const QString file =
            FreshStore::desktop() + QStringLiteral("/VELMIRA/continuous/2025/3/5/20250305.txt");
        QVERIFY2(QFile::exists(file), qPrintable(file));
        QCOMPARE(fileLines(file).first(), QStringLiteral("Reglages"));
    }

    // A level at the trigger value counts as below and starts the count again; recording stops
    // once the level has stayed at or below it for longer than the trigger time.
    void automaticTriggerRestartsAndStops()
    {
        FacadeFixture::storeCalibration();
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        facade->setRecordMode(Mode::Automatic);
        auto at = [&](qint64 p_afterMs, double p_dBA) {
            time.advanceMs(p_afterMs);
            FacadeFixture::feed(*facade, FacadeFixture::second(time.now(), p_dBA, 90.0));
            return facade->audioRecording();
        };
        QVERIFY(!at(0, 80.0));
        QVERIFY(!at(3000, 75.0));
        QVERIFY(!at(3000, 80.0));
        QVERIFY(!at(5000, 80.0));
        QVERIFY(at(1, 80.0));
        QVERIFY(at(1000, 70.0));
        QVERIFY(at(5000, 70.0));
        QVERIFY(!at(1, 75.0));
        QCOMPARE(facade->recordMode(), Mode::Automatic);
        QVERIFY(facade->audioMeasuring());
    }

    // Between its records the automatic mode measures on: the levels are shown in their colours
    // (the slow one over the limit here, while the music has paused below the trigger) and charted
    // a point a minute. A minute or more without results is a gap in the chart.
    void automaticModeShowsAndChartsBetweenRecords()
    {
        ApplicationSettings* settings = ApplicationSettings::instance();
        settings->setContinuousModeTriggerValue(75);
        settings->setContinuousModeTriggerTime(5);
        settings->setAdultModeEnabled(true);
        settings->setAdultMaxdBA(65.0);
        settings->setAdultMaxdBC(118.0);
        FacadeFixture::storeCalibration();
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        facade->setRecordMode(Mode::Automatic);
        QMLRealTimeModel* chart = facade->realTimeChart();
        const auto quietSeconds = [&](int p_count) {
            for (int s = 0; s < p_count; ++s) {
                time.advanceMs(1000);
                FacadeFixture::feed(*facade, FacadeFixture::second(time.now(), 70.0, 90.0));
            }
        };
        quietSeconds(61);
        QVERIFY(!facade->audioRecording());
        QCOMPARE(facade->fastLAeq(), 70.0);
        QCOMPARE(facade->slowLAeq(), 70.0);
        QCOMPARE(facade->slowLAeqThemeIndex(), 3);
        QCOMPARE(facade->slowLCeq(), 90.0);
        QCOMPARE(facade->slowLCeqThemeIndex(), 1);
        QCOMPARE(chart->pointCount(), 1);
        quietSeconds(60);
        QCOMPARE(chart->pointCount(), 2);
        QVERIFY(chart->segmentStarts().isEmpty());

        // 59 s without results (two results 60 s apart): still the same stretch; then a minute
        // without results: a gap before the next point.
        time.advanceMs(59000);
        quietSeconds(1);
        QCOMPARE(chart->pointCount(), 3);
        QVERIFY(chart->segmentStarts().isEmpty());
        time.advanceMs(60000);
        quietSeconds(1);
        QCOMPARE(chart->pointCount(), 4);
        QCOMPARE(chart->segmentStarts(), QVariantList({3}));
        QVERIFY(!facade->audioRecording());

        // Leaving the mode clears the chart; the next measurement starts without a gap.
        facade->setRecordMode(Mode::Undefined);
        QCOMPARE(chart->pointCount(), 0);
        QVERIFY(chart->segmentStarts().isEmpty());
        facade->setRecordMode(Mode::Automatic);
        time.advanceMs(3600 * 1000);
        quietSeconds(122);
        // The first results after an hour add a point at once, then one a minute.
        QCOMPARE(chart->pointCount(), 3);
        QVERIFY(chart->segmentStarts().isEmpty());
    }

    // Results that stop while loud (the microphone or its server gone) count as below the trigger:
    // the automatic record stops the trigger time after the second that did not come, with its
    // summary, instead of running for hours on the last loud second. Loud results afterwards start
    // a new count.
    void automaticRecordStopsWhenResultsStop()
    {
        ApplicationSettings::instance()->setContinuousModeTriggerValue(75);
        ApplicationSettings::instance()->setContinuousModeTriggerTime(5);
        FacadeFixture::storeCalibration();
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        facade->setRecordMode(Mode::Automatic);
        const auto loudSecond = [&] {
            time.advanceMs(1000);
            FacadeFixture::feed(*facade, FacadeFixture::second(time.now(), 90.0, 100.0));
        };
        for (int s = 0; s < 7; ++s)
            loudSecond();
        QVERIFY(facade->audioRecording());
        const QString file =
            FreshStore::desktop() + QStringLiteral("/VELMIRA/continuous/2025/3/5/20250305.txt");

        // Nothing more comes: a second missing, then the trigger time.
        time.advanceMs(QMLAudioInterface::missingResultMs + 5000 - 1);
        QVERIFY(facade->audioRecording());
        time.advanceMs(1);
        QVERIFY(!facade->audioRecording());
        QCOMPARE(facade->recordMode(), Mode::Automatic);
        QVERIFY(facade->audioMeasuring());
        QVERIFY(fileLines(file).contains(QStringLiteral("NbLignes;0")));

        // Hours later the results come back loud: a new record after the trigger time only.
        time.advanceMs(5 * 3600 * 1000);
        QVERIFY(!facade->audioRecording());
        for (int s = 0; s < 6; ++s)
            loudSecond();
        QVERIFY(!facade->audioRecording());
        loudSecond();
        QVERIFY(facade->audioRecording());
        // Results every second keep it running.
        for (int s = 0; s < 60; ++s)
            loudSecond();
        QVERIFY(facade->audioRecording());
    }

    // A concert after an earlier one, for which no result comes (the capture stopped delivering):
    // its minutes write nothing of the earlier concert, and its summary says when it ran.
    void concertWithoutResultsAfterAnother()
    {
        FacadeFixture::storeCalibration();
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        DataMusicRecordMgr* records = DataMusicRecordMgr::instance();
        facade->setEventName(QStringLiteral("Gala"));
        facade->setRecordMode(Mode::Concert);
        time.advanceMs(1000);
        FacadeFixture::feed(*facade, FacadeFixture::second(time.now(), 96.0, 110.0));
        records->onRecordTimerTimeout();
        facade->setRecordMode(Mode::Undefined);
        const QString file = FreshStore::desktop() +
                             QStringLiteral("/VELMIRA/events/2025/3/5/Gala/Measurements_20250305_Gala.txt");
        const QRegularExpression minuteLine(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3};"));
        QCOMPARE(fileLines(file).filter(minuteLine).size(), 1);

        time.advanceMs(3600 * 1000);
        facade->setRecordMode(Mode::Concert);
        QVERIFY(facade->audioRecording());
        for (int minute = 0; minute < 28; ++minute) {
            time.advanceMs(60 * 1000);
            records->onRecordTimerTimeout();
        }
        QCOMPARE(facade->elapsedTime(), 0);
        facade->setRecordMode(Mode::Undefined);
        const QStringList lines = fileLines(file);
        QCOMPARE(lines.filter(minuteLine).size(), 1);
        const int newest = lines.indexOf(QStringLiteral("Resultats")) + 1;
        QCOMPARE(lines.at(newest), QStringLiteral("Date;05/03/2025"));
        QCOMPARE(lines.at(newest + 2), QStringLiteral("Debut;21:00:01"));
        QCOMPARE(lines.at(newest + 3), QStringLiteral("Fin;21:28:01"));
        QCOMPARE(lines.at(newest + 12), QStringLiteral("NbLignes;0"));
    }

    void eventName_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::newRow("no mode") << int(Mode::Undefined) << QStringLiteral("Fête d'été") << "Fete d'ete";
        QTest::newRow("rehearsals") << int(Mode::Rehearsals) << QStringLiteral("Œuvre") << "OEuvre";
        QTest::newRow("automatic") << int(Mode::Automatic) << QStringLiteral("Fête d'été") << "";
        QTest::newRow("spaces at the ends")
            << int(Mode::Undefined) << QStringLiteral("  Fête du soir ") << "Fete du soir";
    }

    void eventName()
    {
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(QString, stored);
        FacadeFixture::storeCalibration();
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        facade->setRecordMode(Mode(mode));
        QSignalSpy changed(facade.get(), &QMLAudioInterface::eventNameChanged);
        facade->setEventName(name);
        QCOMPARE(facade->eventName(), stored);
        QCOMPARE(DataMusicRecordMgr::instance()->eventName(), stored);
        QCOMPARE(DataMusicRecordMgr::instance()->baseDir().absolutePath(),
                 ApplicationSettings::desktopDir().absolutePath());
        QCOMPARE(changed.count(), 1);
        facade->setEventName(name);
        QCOMPARE(changed.count(), 2);
    }

    // A concert without time window: an event record beside the desktop, its header, minute lines
    // and, once the concert ends, its summary.
    void concertRecordFile()
    {
        DataMusicRecordMgr::setRecordIntervalForTesting(20);
        FacadeFixture::storeCalibration();
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        facade->setEventName(QStringLiteral("Fête d'été"));
        QCOMPARE(facade->eventDate(), QDate());
        QSignalSpy recording(facade.get(), &QMLAudioInterface::audioRecordingChanged);
        facade->setRecordMode(Mode::Concert);
        QCOMPARE(facade->recordState(), M::Measurement);
        QVERIFY(facade->audioMeasuring());
        QVERIFY(facade->audioRecording());
        QCOMPARE(recording.count(), 1);

        DataMusicRecordMgr* records = DataMusicRecordMgr::instance();
        for (int s = 0; s < 3; ++s) {
            time.advanceMs(1000);
            FacadeFixture::feed(*facade, FacadeFixture::second(time.now(), 96.0, 110.0));
        }
        QTRY_VERIFY(records->lineCount() >= 2);
        const QString folder = FreshStore::desktop() + QStringLiteral("/VELMIRA/events/2025/3/5/Fete d'ete");
        QCOMPARE(QDir(facade->screenshotDir()).absolutePath(), QDir(folder).absolutePath());
        facade->setRecordMode(Mode::Undefined);
        QVERIFY(!facade->audioRecording());
        QVERIFY(!facade->audioMeasuring());

        const QStringList lines = fileLines(folder + QStringLiteral("/Measurements_20250305_Fete d'ete.txt"));
        const QString s = records->separator();
        QCOMPARE(lines.at(0), QStringLiteral("Reglages"));
        QVERIFY(lines.contains("Etablissement" + s + "Club"));
        QVERIFY(lines.contains("Configuration" + s + "Main hall"));
        QVERIFY(lines.contains("Concert" + s + "Fete d'ete"));
        QVERIFY(lines.contains("Debut" + s + "20:00:01"));
        const QStringList minuteLines = lines.filter(QRegularExpression(QStringLiteral("^20:00:03\\.000")));
        QVERIFY(minuteLines.size() >= 2);
        // Overrun flag, then the one-minute and slow LAeq of three seconds at 96 dB.
        QVERIFY2(minuteLines.first().startsWith("20:00:03.000" + s + "0" + s + "96"),
                 qPrintable(minuteLines.first()));
    }

    void elapsedTime()
    {
        FacadeFixture::storeCalibration();
        ManualTime time(QDateTime(QDate(2025, 3, 5), QTime(1, 0)));
        auto facade = fixture.makeFacade();
        // Before a measurement: the filter bank's running time (nothing has run).
        QCOMPARE(facade->elapsedTime(), 0LL);
        facade->setRecordMode(Mode::Automatic);
        QCOMPARE(facade->elapsedTime(), 3600LL);
        time.advanceMs(1500);
        QCOMPARE(facade->elapsedTime(), 3601LL);
        facade->setRecordMode(Mode::Undefined);

        // In a measurement: the record clock, from the first results on.
        facade->setRecordMode(Mode::Rehearsals);
        QCOMPARE(facade->elapsedTime(), 0LL);
        FacadeFixture::feed(*facade, FacadeFixture::second(time.now(), 80.0, 90.0));
        time.advanceMs(2500);
        QCOMPARE(facade->elapsedTime(), 2500LL);
    }

    void screenshotDir_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("inRecordFolder");
        QTest::newRow("rehearsals") << int(Mode::Rehearsals) << "" << false;
        QTest::newRow("no mode") << int(Mode::Undefined) << "" << false;
        QTest::newRow("concert recording") << int(Mode::Concert) << "" << true;
        QTest::newRow("concert before any record") << int(Mode::Concert) << "window ahead" << false;
        QTest::newRow("record folder gone, a file in its place") << int(Mode::Concert) << "file" << false;
        QTest::newRow("automatic before any record") << int(Mode::Automatic) << "" << false;
    }

    // Always an existing folder one can write to: the record folder in the modes that record, the
    // dated pictures folder otherwise, never the working directory.
    void screenshotDir()
    {
        QFETCH(int, mode);
        QFETCH(QString, situation);
        QFETCH(bool, inRecordFolder);
        FacadeFixture::storeCalibration();
        if (situation == "window ahead") {
            ApplicationSettings::instance()->setRecordTimerEnabled(true);
            ApplicationSettings::instance()->setRecordTimerStartTime(QStringLiteral("22:00"));
            ApplicationSettings::instance()->setRecordTimerEndTime(QStringLiteral("23:00"));
        }
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        facade->setEventName(QStringLiteral("Gala"));
        facade->setRecordMode(Mode(mode));
        DataMusicRecordMgr* records = DataMusicRecordMgr::instance();
        const QString recordFolder = records->recordDir().absolutePath();
        if (situation == "file") {
            QVERIFY(QDir(recordFolder).removeRecursively());
            LevelTest::writeFile(recordFolder, "not a folder");
        }

        const QString folder = facade->screenshotDir();
        const QFileInfo info(folder);
        QVERIFY2(info.isAbsolute() && info.isDir() && info.isWritable(), qPrintable(folder));
        if (inRecordFolder) {
            QCOMPARE(folder, recordFolder);
        } else {
            const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
            QVERIFY(pictures.startsWith(FreshStore::caseRoot()));
            QCOMPARE(folder, pictures + QStringLiteral("/VELMIRA/screenshots/2025/3/5"));
        }
    }

    void calDir()
    {
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        const QString folder = facade->calDir();
        QCOMPARE(folder, CalibrationFile::calibrationDir().absolutePath());
        QCOMPARE(QDir(folder).absolutePath(), QDir(LevelTest::calibrationFolder()).absolutePath());
        QVERIFY(QFileInfo(folder).isDir());
    }

    // The record manager's failures reach the interface through the facade.
    void recordErrorsArePassedOn()
    {
        ManualTime time(start);
        auto facade = fixture.makeFacade();
        QSignalSpy errors(facade.get(), &QMLAudioInterface::error);
        emit DataMusicRecordMgr::instance()->error(QStringLiteral("Record folder not writable"));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Record folder not writable"));
    }

    // The program's own facade measures the device facade's current device: an uncalibrated
    // device is refused as such, not as a missing device. Last, since the singleton stays.
    void singletonMeasuresTheDeviceFacadesDevice()
    {
        fixture.prepare(false);
        FacadeFixture::storeCalibration();
        ManualTime time(start);
        QMLAudioInterface* facade = QMLAudioInterface::instance();
        const QMLDeviceInfo* current = listedDeviceFacade()->currentDevice();
        QVERIFY(current);
        QCOMPARE(current->name(), FacadeFixture::deviceName());
        QSignalSpy errors(facade, &QMLAudioInterface::error);
        facade->setRecordMode(Mode::Rehearsals);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(),
                 QStringLiteral("Device not calibrated : Ensure that the device is calibrated."));
    }
};

VELMIRA_TEST_MAIN(TestQMLAudioInterface)
#include "tst_qmlaudiointerface.moc"
