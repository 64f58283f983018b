// The device facade on the test PulseAudio daemon (scripts/test.sh starts it): the device list
// Linux gives, and the 94 dB calibration of its virtual microphone with a tone played into it.
#include "ListedDevices.h"
#include "PulseTestDaemon.h"
#include "TestEnvironment.h"
#include "audio/AudioInputWatch.h"
#include "device/DeviceStore.h"
#include "device/QMLDeviceInfo.h"
#include "device/QMLDeviceInfoInterface.h"
#include "dsp/SignalProcessingToolbox.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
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

// Waits for a message of the facade that begins with p_start and names p_microphone.
bool waitForMessage(const QSignalSpy& p_errors, const QString& p_start, const QString& p_microphone)
{
    return QTest::qWaitFor(
        [&] {
            for (const QList<QVariant>& error : p_errors) {
                const QString text = error.first().toString();
                if (text.startsWith(p_start) && text.contains(p_microphone))
                    return true;
            }
            return false;
        },
        20000);
}

QString allMessages(const QSignalSpy& p_errors)
{
    QStringList texts;
    for (const QList<QVariant>& error : p_errors)
        texts.append(error.first().toString());
    return texts.join('\n');
}

// Waits until the running calibration's reading may be applied (three steady seconds).
bool waitForApplicable(QMLDeviceInfoInterface* p_facade)
{
    return QTest::qWaitFor([&] { return p_facade->calibrationApplicable(); }, 30000);
}

// The unweighted level of a 1 kHz sine of peak p_amplitude read with the device offset p_offset.
double toneLevel(double p_amplitude, double p_offset)
{
    return 20.0 * std::log10(p_amplitude) + 10.0 * std::log10(0.5) + p_offset;
}

// The device facade with testmic as its current device, calibrated at p_sensitivity (nullptr
// when testmic is not the current device).
QMLDeviceInfo* testmicAt(QMLDeviceInfoInterface* p_facade, double p_sensitivity)
{
    p_facade->refreshDeviceList();
    QMLDeviceInfo* device = p_facade->currentDevice();
    if (device->name() != QLatin1String("testmic") || !device->setSensitivity(p_sensitivity, true))
        return nullptr;
    return device;
}

// sox's pink noise at this volume reads about -75 dBFS: a quiet room heard by a microphone
// calibrated to read the calibrator near -9 dBFS.
constexpr double quietRoomAmplitude = 0.0008;
// At this volume about -60 dBFS: a room that a microphone of that sensitivity could read 94 dB
// in.
constexpr double roomNoiseAmplitude = 0.0045;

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
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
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
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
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

        QVERIFY(waitForApplicable(facade));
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

    // A calibrator's tone that clips the input (a sine at twice full scale: two thirds of its
    // samples at full scale) reads low: the facade says so while it lasts, and the calibration
    // cannot be applied, also once the tone no longer clips; a new calibration without clipping
    // can.
    void clippedCalibrationIsRefused()
    {
        PulseTestDaemon::TonePlayer tone;
        QVERIFY(tone.start(1000.0, 2.0));
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        facade->refreshDeviceList();
        QMLDeviceInfo* device = facade->currentDevice();
        QCOMPARE(device->name(), QString("testmic"));
        device->setSensitivity(-40.0, true);
        QSignalSpy errors(facade, &QMLDeviceInfoInterface::error);
        QSignalSpy clipping(facade, &QMLDeviceInfoInterface::calibrationClippingChanged);

        QVERIFY(facade->startCalibration());
        QVERIFY(waitForResults(facade, 2));
        QVERIFY(facade->calibrationClipping());
        QVERIFY(facade->calibrationClipped());
        QVERIFY(clipping.count() > 0);
        facade->applyCalibration();
        // While it clips, the reading says so; once it no longer does, the calibration is refused
        // for the clipped seconds it holds.
        QCOMPARE(allMessages(errors),
                 QStringLiteral("Microphone saturated : The calibrator's tone reaches the "
                                "input's full scale. Lower the input gain."));
        const QString refusal =
            "Calibration refused : The microphone clipped during the calibration, so "
            "its level reads low. Lower the input gain, then start the calibration again.";
        QCOMPARE(DeviceStore::value("testmic", "sensitivity").toDouble(), -40.0);

        // The gain lowered: no more clipping, but this calibration still holds clipped seconds.
        QVERIFY(tone.start(1000.0, 0.5));
        QTRY_VERIFY_WITH_TIMEOUT(!facade->calibrationClipping(), 20000);
        QVERIFY(facade->calibrationClipped());
        QVERIFY(waitForResults(facade, 2));
        // Once the clipped seconds have left the reading (results still in the worker's hands may
        // carry one more), the refusal says the calibration clipped; it stays refused.
        QTRY_COMPARE_WITH_TIMEOUT(facade->calibrationRefusal(), refusal, 20000);
        QVERIFY(!facade->calibrationApplicable());
        facade->applyCalibration();
        QCOMPARE(errors.count(), 2);
        QCOMPARE(errors.last().first().toString(), refusal);
        QCOMPARE(DeviceStore::value("testmic", "sensitivity").toDouble(), -40.0);
        facade->stopCalibration();

        QVERIFY(facade->startCalibration());
        QVERIFY(waitForResults(facade, 2));
        QVERIFY(!facade->calibrationClipping());
        QVERIFY(!facade->calibrationClipped());
        // Three steady seconds: a calibrator's reading.
        QVERIFY(QTest::qWaitFor([facade] { return facade->calibrationApplicable(); }, 20000));
        const double proposed = facade->newSensitivity();
        facade->applyCalibration();
        facade->stopCalibration();
        QCOMPARE(errors.count(), 2);
        QCOMPARE(DeviceStore::value("testmic", "sensitivity").toDouble(), proposed);
    }

    // The calibrator's microphone is unplugged during the calibration: the calibration stops at
    // once, nothing of the default microphone (with a tone 14 dB louder) is measured, and the last
    // result cannot be applied; once the microphone is back, a new calibration can.
    void lostMicrophoneStopsTheCalibration()
    {
        const QString microphone = QStringLiteral("othermic");
        PulseTestDaemon::RemovableSource source(microphone);
        QVERIFY(source.add());
        PulseTestDaemon::TonePlayer chosenTone;
        PulseTestDaemon::TonePlayer otherTone;
        QVERIFY(chosenTone.start(1000.0, 0.1, 120, source.sink()));
        QVERIFY(otherTone.start(1000.0, 0.5));
        struct DefaultBack
        {
            ~DefaultBack() { PulseTestDaemon::pactl({"set-default-source", "testmic"}); }
        } defaultBack;
        QVERIFY(PulseTestDaemon::pactl({"set-default-source", microphone}));
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        QTRY_VERIFY_WITH_TIMEOUT((facade->refreshDeviceList(), facade->currentDevice()->name() == microphone),
                                 10000);
        QMLDeviceInfo* device = facade->currentDevice();
        device->setSensitivity(0.0, false);
        const double offset = device->dBOffset();
        QSignalSpy errors(facade, &QMLDeviceInfoInterface::error);
        QSignalSpy results(facade, &QMLDeviceInfoInterface::correctionResultsChanged);
        QVector<double> measured;
        QObject context;
        connect(facade, &QMLDeviceInfoInterface::correctionResultsChanged, &context,
                [&] { measured.append(facade->leq()); });

        QVERIFY(facade->startCalibration());
        QVERIFY(waitForResults(facade, 2));
        QVERIFY(facade->calibrationResultAvailable());

        QVERIFY(source.remove());
        QVERIFY2(waitForMessage(errors, "Microphone lost : ", microphone), qPrintable(allMessages(errors)));
        QVERIFY(!facade->calibrationStarted());
        QVERIFY(!facade->calibrationResultAvailable());
        QCOMPARE(facade->inputWatch()->state(), AudioInputWatch::State::Idle);
        const int messages = errors.count();
        facade->applyCalibration();
        QCOMPARE(errors.count(), messages + 1);
        QVERIFY2(errors.last().first().toString().startsWith("No calibration measurement : "),
                 qPrintable(allMessages(errors)));
        QCOMPARE(DeviceStore::value(microphone, "sensitivity").toDouble(), 0.0);
        QVERIFY(!DeviceStore::value(microphone, "isCustomSensitivity").toBool());

        // Plugged in again: a new calibration measures it, and that one is applied.
        QVERIFY(source.add());
        QVERIFY(facade->startCalibration());
        QVERIFY(waitForResults(facade, 2));
        QVERIFY(waitForApplicable(facade));
        facade->applyCalibration();
        facade->stopCalibration();
        const double expected = toneLevel(0.1, offset);
        for (double leq : measured)
            QVERIFY2(qAbs(leq - expected) < 0.5, qPrintable(QString::number(leq)));
        QVERIFY(qAbs(DeviceStore::value(microphone, "sensitivity").toDouble() - (expected - 94.0)) < 0.5);
    }

    // The 94 dB calibration of a microphone that stops delivering (its source suspended: nothing
    // arrives) tells the user, once, as measuring does; its results come back with the sound.
    void missingSoundIsReported()
    {
        PulseTestDaemon::TonePlayer tone;
        QVERIFY(tone.start(1000.0, 0.5));
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        facade->refreshDeviceList();
        QCOMPARE(facade->currentDevice()->name(), QString("testmic"));
        // The test daemon's first sound after a start may take two seconds more than the three
        // seconds of a start: a shorter limit would take that for silence.
        facade->inputWatch()->setNoSoundLimitMs(8000);
        QSignalSpy errors(facade, &QMLDeviceInfoInterface::error);
        QVERIFY(facade->startCalibration());
        QVERIFY(waitForResults(facade, 1));
        QVERIFY(errors.isEmpty());

        struct Resume
        {
            ~Resume() { PulseTestDaemon::pactl({"suspend-source", "testmic", "0"}); }
        } resume;
        QVERIFY(PulseTestDaemon::pactl({"suspend-source", "testmic", "1"}));
        QVERIFY2(waitForMessage(errors, "No sound received : ", "testmic"), qPrintable(allMessages(errors)));
        QCOMPARE(errors.count(), 1);
        QVERIFY(facade->calibrationStarted());

        QVERIFY(PulseTestDaemon::pactl({"suspend-source", "testmic", "0"}));
        QVERIFY(waitForResults(facade, 2));
        QCOMPARE(errors.count(), 1);
        facade->stopCalibration();
        facade->inputWatch()->setNoSoundLimitMs(10000);
    }

    // The microphone muted during the calibration (a mic-mute key: on for good, on and off at
    // once, on again), or already muted when it starts: the program switches it on again at once
    // and leaves out the seconds around the mute, so every second reads the calibrator's tone, the
    // reading never turns to silence or unsteady, and the sensitivity stored is the tone's. (A mute
    // left on gave digital silence; the seconds around a short one read low.)
    void muteIsHeldOffDuringCalibration_data()
    {
        QTest::addColumn<bool>("mutedAtStart");
        QTest::newRow("muted during the calibration") << false;
        QTest::newRow("muted before it starts") << true;
    }

    void muteIsHeldOffDuringCalibration()
    {
        QFETCH(bool, mutedAtStart);
        PulseTestDaemon::TonePlayer tone;
        QVERIFY(tone.start(1000.0, 0.5));
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        QVERIFY(testmicAt(facade, -20.0));
        struct Unmute
        {
            ~Unmute() { PulseTestDaemon::pactl({"set-source-mute", "testmic", "0"}); }
        } unmute;
        QSignalSpy errors(facade, &QMLDeviceInfoInterface::error);
        QVector<double> measured;
        QStringList refusals;
        QObject context;
        connect(facade, &QMLDeviceInfoInterface::correctionResultsChanged, &context,
                [&] { measured.append(facade->dbFS()); });
        connect(facade, &QMLDeviceInfoInterface::calibrationReadingChanged, &context,
                [&] { refusals.append(facade->calibrationRefusal()); });

        const double sineDbfs = 20.0 * std::log10(0.5) + 10.0 * std::log10(0.5);
        const auto wrongLevels = [&] {
            QStringList wrong;
            for (double level : qAsConst(measured)) {
                if (!(qAbs(level - sineDbfs) < 0.05))
                    wrong.append(QString::number(level, 'f', 2));
            }
            return wrong.join(QStringLiteral(", "));
        };

        if (mutedAtStart)
            QVERIFY(PulseTestDaemon::pactl({"set-source-mute", "testmic", "1"}));
        QVERIFY(facade->startCalibration());
        QVERIFY(waitForResults(facade, 2));
        for (const char* mute : {"1", "toggle", "1", "0"}) {
            QVERIFY(PulseTestDaemon::pactl({"set-source-mute", "testmic", mute}));
            QVERIFY(waitForResults(facade, 2));
            QVERIFY2(wrongLevels().isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(mute, wrongLevels())));
            QTRY_COMPARE_WITH_TIMEOUT(PulseTestDaemon::sourceMute("testmic"), QStringLiteral("no"), 5000);
        }
        QVERIFY(waitForApplicable(facade));
        const double proposed = facade->newSensitivity();
        facade->applyCalibration();
        facade->stopCalibration();

        QVERIFY2(wrongLevels().isEmpty(), qPrintable(wrongLevels()));
        QVERIFY(measured.size() >= 10);
        for (const QString& refusal : refusals) {
            QVERIFY2(!refusal.startsWith("No signal measured : ") &&
                         !refusal.startsWith("Level not steady : "),
                     qPrintable(refusal));
        }
        // The tone's sensitivity (-6.04 dB), not the -20 dB stored before.
        QCOMPARE(DeviceStore::value("testmic", "sensitivity").toDouble(), proposed);
        QVERIFY2(qAbs(proposed - (sineDbfs - SignalProcessingToolbox::referencePressureDb -
                                  SignalProcessingToolbox::halfPowerDb - 94.0)) < 0.05,
                 qPrintable(QString::number(proposed)));
        QCOMPARE(errors.count(), 1);
        QVERIFY2(errors.first().first().toString().startsWith("Input mute managed by the program : "),
                 qPrintable(allMessages(errors)));
        QCOMPARE(PulseTestDaemon::sourceMute("testmic"), QStringLiteral("no"));
    }

    // What a calibration that is no calibrator's gives on the daemon: the calibrator switched off
    // during the calibration (its tone stopped: the second it stops in, then digital silence), a
    // quiet room instead of a calibrator (pink noise at about -75 dBFS), a room whose noise gives a
    // microphone's sensitivity (pink noise at -60 dBFS: steady, it was stored 51 dB too low),
    // music as loud as the calibrator (a chord within the 1 kHz octave over noise: steady, 75 % of
    // it in the band), a tone that clips, and a source suspended (nothing delivered). Each time
    // Apply is refused with the reason the page shows, and the calibration stored before stays.
    void noCalibratorsReading_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("refusals");
        // The second it stops in reads lower (the levels of a calibrator's last second): it is
        // never applied, and the silence after it neither.
        QTest::newRow("calibrator switched off") << "off" << QStringList{"No signal measured : "};
        QTest::newRow("quiet room") << "room" << QStringList{"Not a calibrator's level : "};
        QTest::newRow("room noise at -60 dBFS") << "noise" << QStringList{"Not a calibrator's tone : "};
        QTest::newRow("music at the calibrator's level")
            << "music" << QStringList{"Not a calibrator's tone : "};
        QTest::newRow("clipped tone") << "clipped" << QStringList{"Microphone saturated : "};
        QTest::newRow("source suspended") << "suspended" << QStringList{"No level received : "};
    }

    void noCalibratorsReading()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, refusals);
        PulseTestDaemon::TonePlayer sound;
        if (situation == "room")
            QVERIFY(sound.startPinkNoise(quietRoomAmplitude));
        else if (situation == "noise")
            QVERIFY(sound.startPinkNoise(roomNoiseAmplitude));
        else if (situation == "music")
            QVERIFY(sound.startMix({{"sine 659", 0.2},
                                    {"sine 880", 0.2},
                                    {"sine 1109", 0.2},
                                    {"sine 1319", 0.2},
                                    {"pinknoise", 0.05}}));
        else
            QVERIFY(sound.start(1000.0, situation == "clipped" ? 1.0 : 0.5));
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        QMLDeviceInfo* device = testmicAt(facade, -6.0);
        QVERIFY(device);
        struct Resume
        {
            ~Resume() { PulseTestDaemon::pactl({"suspend-source", "testmic", "0"}); }
        } resume;

        // Every verdict, as the page sees them. "No level received" is only true once no result
        // has come for the reading's time-out (a longer one after the start): the time since the
        // last result is kept for each such verdict. A loaded machine may hold every result back
        // for that long; a start whose first seconds are dropped must not look like it.
        QStringList seen;
        QObject context;
        QElapsedTimer sinceResult;
        bool resultCame = false;
        QList<qint64> silentSpans;
        connect(facade, &QMLDeviceInfoInterface::correctionResultsChanged, &context, [&] {
            resultCame = true;
            sinceResult.restart();
        });
        connect(facade, &QMLDeviceInfoInterface::calibrationReadingChanged, &context, [&] {
            if (facade->calibrationApplicable())
                seen.append(QStringLiteral("applicable at %1 dBFS").arg(facade->dbFS()));
            else if (!facade->calibrationRefusal().isEmpty())
                seen.append(facade->calibrationRefusal());
            // A coarse timer, as QTimer's are, may fire 5 % early.
            const int timeout = resultCame ? QMLDeviceInfoInterface::readingTimeoutMs
                                           : QMLDeviceInfoInterface::firstReadingTimeoutMs;
            if (facade->calibrationRefusal().startsWith(QStringLiteral("No level received : ")))
                silentSpans.append(sinceResult.elapsed() - (timeout - timeout / 20));
        });
        sinceResult.start();
        QSignalSpy errors(facade, &QMLDeviceInfoInterface::error);
        QVERIFY(facade->startCalibration());
        double stored = -6.0;
        if (situation == "off" || situation == "suspended") {
            // The calibrator's reading is stored first: what is applied after it stops may only
            // be that reading again (a second of it still on its way), never a lower one.
            QVERIFY(waitForApplicable(facade));
            facade->applyCalibration();
            stored = facade->newSensitivity();
            QCOMPARE(DeviceStore::value("testmic", "sensitivity").toDouble(), stored);
            if (situation == "off")
                sound.stop();
            else
                QVERIFY(PulseTestDaemon::pactl({"suspend-source", "testmic", "1"}));
            seen.clear();
        }
        // Apply pressed at every second from here on.
        QObject presser;
        connect(facade, &QMLDeviceInfoInterface::correctionResultsChanged, &presser,
                [&] { facade->applyCalibration(); });
        const auto refusedAll = [&] {
            for (const QString& refusal : refusals) {
                if (!std::any_of(seen.cbegin(), seen.cend(),
                                 [&](const QString& p_seen) { return p_seen.startsWith(refusal); }))
                    return false;
            }
            return true;
        };
        QVERIFY2(QTest::qWaitFor(refusedAll, 30000), qPrintable(seen.join('\n')));
        const QDateTime calibrated = device->calibrationDateTime();
        const int messages = errors.count();
        facade->applyCalibration();
        QCOMPARE(errors.count(), messages + 1);
        // The refusal the page shows at that moment: a loaded machine may have handed over the
        // next second with the one awaited, and a quiet room's next second may be unsteady.
        QVERIFY(!facade->calibrationRefusal().isEmpty());
        QCOMPARE(errors.last().first().toString(), facade->calibrationRefusal());
        QTest::qWait(3000);
        QVERIFY(!facade->calibrationApplicable());
        facade->stopCalibration();
        QCOMPARE(device->calibrationDateTime(), calibrated);
        QVERIFY2(qAbs(DeviceStore::value("testmic", "sensitivity").toDouble() - stored) < 0.05,
                 qPrintable(DeviceStore::value("testmic", "sensitivity").toString()));
        // Said only after the time-out without a result.
        for (qint64 beyondTimeout : silentSpans)
            QVERIFY2(beyondTimeout >= 0, qPrintable(QStringLiteral("said %1 ms before the time-out\n%2")
                                                        .arg(-beyondTimeout)
                                                        .arg(seen.join('\n'))));
        if (situation != "off" && situation != "suspended") {
            for (const QString& each : seen)
                QVERIFY2(!each.startsWith("applicable"), qPrintable(seen.join('\n')));
        }
        if (situation == "room")
            QVERIFY2(qAbs(facade->dbFS() + 75.0) < 3.0, qPrintable(QString::number(facade->dbFS())));
        if (situation == "noise")
            QVERIFY2(qAbs(facade->dbFS() + 60.0) < 1.5, qPrintable(QString::number(facade->dbFS())));
        if (situation == "music")
            QVERIFY2(qAbs(facade->dbFS() + 11.0) < 1.0, qPrintable(QString::number(facade->dbFS())));
    }
};

VELMIRA_TEST_MAIN(TestCalibrationPulse)
#include "tst_calibration_pulse.moc"
