// The audio server dies while measuring and is started again, as after a crash or a desktop
// session's restart: a PulseAudio daemon of the test's own (the shared test daemon is never
// touched), killed and started again in the same folder. The whole process, Qt Multimedia
// included, knows only that daemon.
#include "ListedDevices.h"
#include "PrivatePulseDaemon.h"
#include "PulseLevelFixture.h"
#include "PulseTestDaemon.h"
#include "PulseTestDevice.h"
#include "TestEnvironment.h"
#include "audio/QMLAudioInterface.h"
#include "device/QMLDeviceInfo.h"
#include "device/QMLDeviceInfoInterface.h"
#include "records/DataMusicRecordMgr.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <cmath>

using M = MusicLevelProcessingModule;

namespace {

using PulseLevel::messages;
using PulseLevel::toneLevel;
using PulseLevel::waitForMore;

constexpr double offset = 100.0;
constexpr double amplitude = 0.1;

bool waitForMessage(const QSignalSpy& p_errors, const QString& p_start, int p_timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            for (const QList<QVariant>& error : p_errors) {
                const QString text = error.first().toString();
                if (text.startsWith(p_start) && text.contains(QLatin1String("testmic")))
                    return true;
            }
            return false;
        },
        p_timeoutMs);
}

} // namespace

class TestServerRestartPulse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VELMIRA_REQUIRE_PULSEAUDIO_PROGRAM();
        // Before anything of the process talks to a server.
        m_daemon.useInThisProcess();
        QVERIFY2(m_daemon.start(), m_daemon.log().constData());
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    }

    void cleanupTestCase() { QMLDeviceInfoInterface::destroyInstance(); }

    // Rehearsals go on by themselves once the server and the microphone are back, and the user is
    // told both times; the calibration's input opens on the new server as well.
    void measuringComesBackWithTheServer()
    {
        PulseLevel::freshVenue();
        DataMusicRecordMgr::destroyInstance();
        PulseLevel::storeCalibration();

        auto tone = std::make_unique<PulseTestDaemon::TonePlayer>();
        QVERIFY(tone->start(1000.0, amplitude));
        std::optional<AdvancedAudioDeviceInfo> device = PulseTestDevice::testmic();
        QVERIFY(device);
        PulseTestDevice::storeOffset(*device, offset);

        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([&device] { return &*device; });
        QSignalSpy errors(&facade, &QMLAudioInterface::error);
        QSignalSpy levels(facade.levelModule(), &M::musicLevelResultsReady);
        facade.setRecordMode(QMLAudioInterface::Rehearsals);
        QCOMPARE(facade.recordState(), M::Measurement);
        QVERIFY(waitForMore(levels, 3, 30000));
        QVERIFY2(std::abs(facade.fastLAeq() - toneLevel(offset, amplitude)) < 0.5,
                 qPrintable(QString::number(facade.fastLAeq())));

        // The server crashes.
        m_daemon.kill();
        QVERIFY2(waitForMessage(errors, QStringLiteral("Microphone lost : "), 10000),
                 qPrintable(messages(errors)));
        QCOMPARE(facade.recordMode(), QMLAudioInterface::Rehearsals);
        QCOMPARE(facade.recordState(), M::Measurement);

        // It stays down a while (longer than Qt Multimedia's single attempt to connect again) and
        // is started again; the music plays on.
        QTest::qWait(4000);
        QVERIFY2(m_daemon.start(), m_daemon.log().constData());
        tone = std::make_unique<PulseTestDaemon::TonePlayer>();
        QVERIFY(tone->start(1000.0, amplitude));
        QVERIFY2(waitForMessage(errors, QStringLiteral("Microphone back : "), 30000),
                 qPrintable(messages(errors)));
        QVERIFY(waitForMore(levels, 3, 30000));
        QVERIFY2(std::abs(facade.fastLAeq() - toneLevel(offset, amplitude)) < 0.5,
                 qPrintable(QString::number(facade.fastLAeq())));
        QCOMPARE(facade.recordMode(), QMLAudioInterface::Rehearsals);
        QCOMPARE(errors.count(), 2);

        // The 94 dB calibration opens its own input on the new server too.
        QMLDeviceInfoInterface* devices = listedDeviceFacade();
        devices->refreshDeviceList();
        QCOMPARE(devices->currentDevice()->name(), QString("testmic"));
        QSignalSpy calibrationResults(devices, &QMLDeviceInfoInterface::correctionResultsChanged);
        QVERIFY(devices->startCalibration());
        QVERIFY(waitForMore(calibrationResults, 2, 30000));
        QVERIFY(std::isfinite(devices->leq()));
        devices->stopCalibration();

        facade.setRecordMode(QMLAudioInterface::Undefined);
        QVERIFY(!facade.audioMeasuring());
    }

private:
    PrivatePulseDaemon m_daemon;
};

VELMIRA_TEST_MAIN(TestServerRestartPulse)
#include "tst_serverrestart_pulse.moc"
