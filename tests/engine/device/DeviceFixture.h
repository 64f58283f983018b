#pragma once

#include "FakeAudioDevices.h"
#include "FakeCaptureEndpoints.h"
#include "device/AdvancedAudioDeviceInfo.h"
#include "device/DeviceStore.h"
#include "time/Clock.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

// Devices for the tests of AdvancedAudioDeviceInfo: a capture device listed by Qt Multimedia
// (fake realm) with, when an endpoint id is given, a matching capture endpoint; or an endpoint
// device, one that the endpoint layer lists itself (as PulseAudio's sources are on Linux).
struct DeviceFixture
{
    FakeCaptureEndpoints endpoints;

    DeviceFixture() { FakeAudioDevices::useOnlyFakeDevices(); }

    // No endpoint and no capture device, the devices Qt Multimedia's; call before each test.
    void reset()
    {
        endpoints.removeAllEndpoints();
        endpoints.setListsCaptureDevices(false);
        endpoints.setCaptures(false);
        FakeAudioDevices::clear();
    }

    // An endpoint device: the endpoint p_id, listed with its description and own format, and the
    // device made from it as the engine lists it.
    AdvancedAudioDeviceInfo
    makeEndpointDevice(const QString& p_name, const QString& p_id, const QString& p_description = QString(),
                       const CaptureFormat& p_format = FakeCaptureEndpoints::defaultFormat(),
                       double p_levelDb = 0.0, double p_scalar = 1.0)
    {
        endpoints.addEndpoint({p_id, p_name, std::nullopt, p_levelDb, p_scalar}, p_description, p_format);
        return AdvancedAudioDeviceInfo(CaptureEndpoints::Endpoint{p_id, p_name, p_description, p_format});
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

// The device store damaged as the world damages it, in the file itself: cut short (a copy broken
// off, a disk full while it was written) or edited by hand.
struct StoreDamage
{
    static QByteArray content()
    {
        QFile file(DeviceStore::fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Cuts the file halfway through the values that follow its first line (a group's name, which
    // test names make long).
    static bool cutInHalf()
    {
        QFile file(DeviceStore::fileName());
        const QByteArray text = content();
        const int values = text.indexOf('\n') + 1;
        return values > 0 && file.resize(values + (text.size() - values) / 2);
    }

    // Every stored sensitivity made to read p_text.
    static bool writeSensitivities(const QByteArray& p_text)
    {
        QString text = QString::fromLatin1(content());
        text.replace(
            QRegularExpression(QStringLiteral("^sensitivity=.*$"), QRegularExpression::MultilineOption),
            QStringLiteral("sensitivity=") + QString::fromLatin1(p_text));
        return editByHand(text.toLatin1());
    }

    // The store's file made to hold p_text, as an editor saves it: later than the program's last
    // write. Within the file system's clock tick (a few milliseconds) a text of the same size
    // ("1e308" for "-12.5") would look unchanged to the settings reader, which keeps what it read.
    static bool editByHand(const QByteArray& p_text)
    {
        QFile file(DeviceStore::fileName());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(p_text) != p_text.size() ||
            !file.flush())
            return false;
        // After the flush: a write after it would date the file now again.
        return file.setFileTime(QDateTime::currentDateTime().addSecs(2), QFileDevice::FileModificationTime);
    }

    // p_how: "cut in half" or "sensitivity=<text>". The store is first made to hold nothing but
    // p_device's calibration (sensitivity -12.5 dB, from a 94 dB calibration), so that the first
    // half of its values holds the flag and not the sensitivity. False when the damage is not that.
    static bool damage(AdvancedAudioDeviceInfo& p_device, const QString& p_how)
    {
        QFile::remove(DeviceStore::fileName());
        p_device.setSensitivity(-12.5, true);
        if (p_how == QLatin1String("cut in half")) {
            if (!cutInHalf())
                return false;
        } else if (!writeSensitivities(p_how.mid(int(qstrlen("sensitivity="))).toLatin1())) {
            return false;
        }
        const QByteArray damaged = content();
        return damaged.contains("calibrated=true") &&
               (p_how == QLatin1String("cut in half") ? !damaged.contains("\nsensitivity=")
                                                      : damaged.contains("\n" + p_how.toLatin1() + "\n"));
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
