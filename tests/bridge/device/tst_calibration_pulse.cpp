// The device facade on the test PulseAudio daemon (scripts/test.sh starts it): the device list
// Linux gives, and the 94 dB calibration of its virtual microphone with a tone played into it.
#include "PulseTestDaemon.h"
#include "TestEnvironment.h"
#include "device/DeviceStore.h"
#include "device/QMLDeviceInfo.h"
#include "device/QMLDeviceInfoInterface.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace {

QStringList names(const QList<AdvancedAudioDeviceInfo>& p_devices)
{
    QStringList result;
    for (const AdvancedAudioDeviceInfo& device : p_devices)
        result.append(device.name());
    return result;
}

// Waits for p_count further results of the running calibration; the last one is then readable.
bool waitForResults(QMLDeviceInfoInterface* p_facade, int p_count)
{
    QSignalSpy results(p_facade, &QMLDeviceInfoInterface::correctionResultsChanged);
    return QTest::qWaitFor([&] { return results.count() >= p_count; }, 30000);
}

} // namespace

class TestCalibrationPulse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VELMIRA_REQUIRE_PULSE_DAEMON();
        QVERIFY(PulseTestDaemon::resetVolumes());
    }
    void cleanupTestCase() { QMLDeviceInfoInterface::destroyInstance(); }

    // Only PulseAudio sources are listed (no ALSA device, no monitor), the default one first.
    void linuxDeviceList()
    {
        QMLDeviceInfoInterface* facade = QMLDeviceInfoInterface::instance();
        const QList<AdvancedAudioDeviceInfo> devices = facade->devices();
        QVERIFY(!devices.isEmpty());
        for (const AdvancedAudioDeviceInfo& device : devices) {
            QVERIFY2(!device.id().isEmpty(), qPrintable(device.name()));
            QVERIFY2(!device.name().endsWith(".monitor"), qPrintable(device.name()));
        }
        QCOMPARE(devices.first().name(), QString("testmic"));
        QCOMPARE(facade->currentDevice()->name(), QString("testmic"));
        QCOMPARE(facade->currentDevice()->id(), QString("testmic"));

        // A second source made the default comes first.
        QString module;
        QVERIFY(
            PulseTestDaemon::pactl({"load-module", "module-null-source", "source_name=othermic"}, &module));
        QVERIFY(PulseTestDaemon::pactl({"set-default-source", "othermic"}));
        QTRY_VERIFY_WITH_TIMEOUT((facade->refreshDeviceList(), names(facade->devices()).contains("othermic")),
                                 10000);
        const QStringList withOther = names(facade->devices());
        const QString current = facade->currentDevice()->name();
        QVERIFY(PulseTestDaemon::pactl({"set-default-source", "testmic"}));
        QVERIFY(PulseTestDaemon::pactl({"unload-module", module.trimmed()}));
        QCOMPARE(withOther.first(), QString("othermic"));
        QVERIFY(withOther.contains("testmic"));
        QCOMPARE(current, QString("othermic"));

        QTRY_VERIFY_WITH_TIMEOUT(
            (facade->refreshDeviceList(), !names(facade->devices()).contains("othermic")), 10000);
        QCOMPARE(facade->currentDevice()->name(), QString("testmic"));
    }

    // A 1 kHz tone at -9.03 dBFS measured with the sensitivity 0 dB: the proposal is the one that
    // makes it 94 dB, it goes into the device store of the test's own data folder, and the same
    // tone then reads 94 dB.
    void calibrationEndToEnd()
    {
        PulseTestDaemon::TonePlayer tone;
        QVERIFY(tone.start(1000.0, 0.5));
        QMLDeviceInfoInterface* facade = QMLDeviceInfoInterface::instance();
        facade->refreshDeviceList();
        QMLDeviceInfo* device = facade->currentDevice();
        QCOMPARE(device->name(), QString("testmic"));
        device->setSensitivity(0.0, false);
        const double offset = device->dBOffset();

        QVERIFY(facade->startCalibration());
        QVERIFY(waitForResults(facade, 2));
        const double sineDbfs = 20.0 * std::log10(0.5) + 10.0 * std::log10(0.5);
        QVERIFY2(qAbs(facade->dbFS() - sineDbfs) < 0.1, qPrintable(QString::number(facade->dbFS())));
        QVERIFY(qAbs(facade->leq() - (facade->dbFS() + offset)) < 1e-9);
        QCOMPARE(facade->newSensitivity(), 0.0 + (facade->leq() - 94.0));
        QVERIFY2(qAbs(facade->newSensitivity() - (sineDbfs + offset - 94.0)) < 0.1,
                 qPrintable(QString::number(facade->newSensitivity())));

        const double proposed = facade->newSensitivity();
        facade->applyCalibration();
        facade->stopCalibration();
        QVERIFY(DeviceStore::fileName().startsWith(TestEnvironment::root()));
        QCOMPARE(DeviceStore::value("testmic", "sensitivity").toDouble(), proposed);
        QCOMPARE(DeviceStore::value("testmic", "isCustomSensitivity").toBool(), true);
        QVERIFY(DeviceStore::value("testmic", "calibrated").toBool());

        QVERIFY(facade->startCalibration());
        QVERIFY(waitForResults(facade, 2));
        facade->stopCalibration();
        QVERIFY2(qAbs(facade->leq() - 94.0) < 0.1, qPrintable(QString::number(facade->leq())));
    }
};

VELMIRA_TEST_MAIN(TestCalibrationPulse)
#include "tst_calibration_pulse.moc"
