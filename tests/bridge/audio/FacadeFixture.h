#pragma once

// What the facade's tests share: a calibrated capture device (listed by Qt Multimedia from the
// fake realm, with a capture endpoint), the venue and a room in a fresh settings store, a stored
// calibration for that room, a fresh record manager, and per-second results fed to the facade as
// the filter bank delivers them.

#include "DeviceFixture.h"
#include "FreshStore.h"
#include "LevelTestSupport.h"
#include "audio/QMLAudioInterface.h"
#include "processing/FilterBankProcessingModule.h"
#include "records/DataMusicRecordMgr.h"
#include "settings/ApplicationSettings.h"

#include <memory>

struct FacadeFixture
{
    static QString venue() { return QStringLiteral("Club"); }
    static QString room() { return QStringLiteral("Main hall"); }
    static QString deviceName() { return QStringLiteral("Facade mic"); }

    DeviceFixture devices;
    AdvancedAudioDeviceInfo device;

    // The program runs in French: its calibration and record files separate columns with ';'.
    FacadeFixture() { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }

    // A fresh settings store (with fresh home, desktop and pictures folders), record manager and
    // calibration folder; the device calibrated (or not); the venue and room selected.
    void prepare(bool p_calibratedDevice = true)
    {
        DataMusicRecordMgr::destroyInstance();
        DataMusicRecordMgr::setRecordIntervalForTesting(0);
        ApplicationSettings* settings = FreshStore::start();
        LevelTest::clearCalibrationFolder();
        devices.reset();
        // The store keeps what a device was told: an uncalibrated one needs an endpoint of its own.
        device =
            devices.make(deviceName(), DeviceFixture::uniqueId(p_calibratedDevice ? "" : "-uncalibrated"));
        if (p_calibratedDevice)
            device.setSensitivity(-10.0, true);
        settings->setEstablishment(venue());
        settings->addRoom(room());
        settings->setRoomIndex(0);
        settings->setInputDeviceSampleRate(48000);
        settings->setInputDeviceSampleSize(16);
    }

    // A complete calibration of the room with corrections of 0 dB and p_roomMeasures room seconds,
    // made a day ago.
    static void storeCalibration(int p_roomMeasures = 4, const QString& p_room = room())
    {
        const QVector<double> zeros(10, 0.0);
        QVector<double> roomDBAs;
        for (int i = 0; i < p_roomMeasures; ++i)
            roomDBAs.append(80.0 + i);
        LevelTest::writeFile(LevelTest::calibrationFolder() +
                                 QStringLiteral("/musiccalibration_2024_02_01_18_30_00_") + p_room +
                                 QStringLiteral(".txt"),
                             LevelTest::completeCalibration(venue().toUtf8(), p_room.toUtf8(), "DEV-1",
                                                            roomDBAs, zeros, zeros, zeros),
                             QDateTime::currentDateTime().addDays(-1));
    }

    // A facade whose current device is this fixture's.
    std::unique_ptr<QMLAudioInterface> makeFacade()
    {
        auto facade = std::make_unique<QMLAudioInterface>();
        facade->setCurrentDeviceSource([this] { return &device; });
        return facade;
    }

    // One second of sound with flat spectra: the A-weighted bands sum to p_dBA, the unweighted and
    // C-weighted ones to p_dBC.
    static ProcessingResults second(const QDateTime& p_timestamp, double p_dBA, double p_dBC)
    {
        const QVector<double> a(10, p_dBA - 10.0);
        const QVector<double> c(10, p_dBC - 10.0);
        ProcessingResults results = LevelTest::second(p_timestamp, p_dBC, p_dBA, p_dBC, c, a, c);
        return results;
    }

    // Hands results to the facade and the level module as the filter bank does.
    static void feed(QMLAudioInterface& p_facade, const ProcessingResults& p_results)
    {
        emit p_facade.filterBank()->processingResultsReady(p_results);
    }
};
