#pragma once

#include "FakeAudioDevices.h"
#include "FakeCaptureEndpoints.h"
#include "device/AdvancedAudioDeviceInfo.h"
#include "time/Clock.h"

#include <QtTest>

// Devices for the tests of AdvancedAudioDeviceInfo: a capture device listed by Qt Multimedia
// (fake realm) with, when an endpoint id is given, a matching capture endpoint.
struct DeviceFixture
{
    FakeCaptureEndpoints endpoints;

    DeviceFixture() { FakeAudioDevices::useOnlyFakeDevices(); }

    // No endpoint and no capture device; call before each test.
    void reset()
    {
        endpoints.removeAllEndpoints();
        FakeAudioDevices::clear();
    }

    AdvancedAudioDeviceInfo make(const QString& p_name, const QString& p_endpointId = QString(),
                                 double p_levelDb = 0.0, double p_scalar = 1.0)
    {
        return make(FakeAudioDevices::Device{p_name}, p_endpointId, p_levelDb, p_scalar);
    }

    AdvancedAudioDeviceInfo make(const FakeAudioDevices::Device& p_device, const QString& p_endpointId,
                                 double p_levelDb = 0.0, double p_scalar = 1.0)
    {
        const QAudioDeviceInfo input = FakeAudioDevices::add(p_device);
        if (input.isNull())
            qFatal("the fake audio device %s is not listed", qPrintable(p_device.name));
        if (!p_endpointId.isEmpty())
            endpoints.addEndpoint({p_endpointId, p_device.name, std::nullopt, p_levelDb, p_scalar});
        return AdvancedAudioDeviceInfo(input);
    }

    // An endpoint id of its own for each test function and data row, so that store groups of
    // different tests never meet.
    static QString uniqueId(const QString& p_suffix = QString())
    {
        return QStringLiteral("{0.0.1.00000000}.{%1-%2%3}")
            .arg(QLatin1String(QTest::currentTestFunction()), QLatin1String(QTest::currentDataTag()),
                 p_suffix);
    }
};

// A wall clock the test drives.
struct TestClock
{
    static QDateTime& time()
    {
        static QDateTime current = QDateTime(QDate(2024, 3, 1), QTime(20, 0));
        return current;
    }
    static QDateTime now() { return time(); }

    TestClock() { Clock::setNowFunction(&TestClock::now); }
    ~TestClock() { Clock::setNowFunction(nullptr); }
    void advanceMs(qint64 p_ms) { time() = time().addMSecs(p_ms); }
};
