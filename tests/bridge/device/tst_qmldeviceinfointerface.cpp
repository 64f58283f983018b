// The device and calibration facade on fake capture devices: the device list and its order, the
// settings it writes, the current device object QML binds to, and the 94 dB calibration with
// audio fed through the fake devices' streams.
#include "DeviceFixture.h"
#include "FileSystemFaults.h"
#include "ListedDevices.h"
#include "TestEnvironment.h"
#include "TestSignals.h"
#include "device/DeviceStore.h"
#include "device/QMLDeviceInfo.h"
#include "device/QMLDeviceInfoInterface.h"
#include "dsp/SignalProcessingToolbox.h"
#include "settings/ApplicationSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// 48000 Hz, 16 bits, mono: one period of the audio input is 96000 bytes.
constexpr int sampleRate = 48000;

QByteArray pcm16(const QVector<double>& p_samples)
{
    QByteArray bytes;
    bytes.reserve(p_samples.size() * 2);
    for (double sample : p_samples) {
        const auto value = static_cast<qint16>(std::lround(sample * 32767.0));
        bytes.append(char(value & 0xff));
        bytes.append(char((value >> 8) & 0xff));
    }
    return bytes;
}

QByteArray oneSecondOfSine(double p_amplitude)
{
    return pcm16(TestSignals::sine(1000.0, p_amplitude, sampleRate, sampleRate));
}

QSettings& appSettings()
{
    return *ApplicationSettings::instance()->settings();
}

QStringList names(const QList<AdvancedAudioDeviceInfo>& p_devices)
{
    QStringList result;
    for (const AdvancedAudioDeviceInfo& device : p_devices)
        result.append(device.name());
    return result;
}

// -S - 20 log10(20 uPa) - 10 log10(0.5): the offset of a generic microphone at 0 dB.
double genericOffset(double p_sensitivity)
{
    return -p_sensitivity - SignalProcessingToolbox::referencePressureDb -
           SignalProcessingToolbox::halfPowerDb;
}

} // namespace

class TestQMLDeviceInfoInterface : public QObject
{
    Q_OBJECT

    DeviceFixture fixture;

    // A listed input with, unless p_endpoint is false, a capture endpoint of its name.
    void addInput(const QString& p_name, bool p_endpoint = true, QList<int> p_sizes = {16, 24})
    {
        FakeAudioDevices::Device device{p_name};
        device.sampleRates = {44100, 48000};
        device.sampleSizes = p_sizes;
        FakeAudioDevices::add(device);
        if (p_endpoint)
            fixture.endpoints.addEndpoint({endpointId(p_name), p_name, std::nullopt, 0.0, 1.0});
    }

    static QString endpointId(const QString& p_name) { return DeviceFixture::uniqueId(p_name); }

    // The facade's calibration input on the current device, once started.
    static FakeAudioDevices::FakeAudioInput* calibrationStream()
    {
        return FakeAudioDevices::openedInput(listedDeviceFacade()->currentDevice()->name());
    }

    // Feeds the two periods dropped while the device settles, then one second of a sine, and
    // waits for its result.
    static bool measure(double p_amplitude, bool p_settle = true)
    {
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        FakeAudioDevices::FakeAudioInput* stream = calibrationStream();
        // The capture starts once the volume hand-over is done.
        if (!stream || !QTest::qWaitFor([&] { return stream->state() == QAudio::ActiveState; }, 10000))
            return false;
        QSignalSpy results(facade, &QMLDeviceInfoInterface::correctionResultsChanged);
        if (p_settle &&
            !(stream->feed(oneSecondOfSine(p_amplitude)) && stream->feed(oneSecondOfSine(p_amplitude))))
            return false;
        return stream->feed(oneSecondOfSine(p_amplitude)) && results.wait(10000) && results.count() == 1;
    }

private slots:
    void init()
    {
        fixture.reset();
        QMLDeviceInfoInterface::destroyInstance();
        // No microphone chosen yet, as on a first start (the fixture's ids are new every time).
        appSettings().setValue("General/InputDeviceId", QString());
    }
    void cleanupTestCase() { QMLDeviceInfoInterface::destroyInstance(); }

    void order_data()
    {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QStringList>("withoutEndpoint");
        QTest::addColumn<QString>("defaultInput");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("sampleSize");

        // Each known microphone is swapped with the first device in turn.
        QTest::newRow("umik and shure")
            << QStringList{"Generic A", "UMIK-1 B", "Generic C", "Shure D"} << QStringList{} << "Generic A"
            << QStringList{"Shure D", "Generic A", "Generic C", "UMIK-1 B"} << 16;
        QTest::newRow("single umik") << QStringList{"Generic A", "UMIK-1 B", "Generic C"} << QStringList{}
                                     << "Generic A" << QStringList{"UMIK-1 B", "Generic A", "Generic C"}
                                     << 24;
        QTest::newRow("mm6 last") << QStringList{"MM6 A", "Generic B", "MM-6 C"} << QStringList{} << "MM6 A"
                                  << QStringList{"MM-6 C", "Generic B", "MM6 A"} << 16;
        QTest::newRow("generic only") << QStringList{"Generic A", "Generic B"} << QStringList{} << "Generic A"
                                      << QStringList{"Generic A", "Generic B"} << 16;
#if defined(Q_OS_LINUX)
        // Devices without endpoint (ALSA's "default", "pulse", ...) are left out; the system's
        // default source comes first, then the known microphones are swapped to the front.
        QTest::newRow("without endpoint left out")
            << QStringList{"default", "pulse", "Generic A", "Generic B"} << QStringList{"default", "pulse"}
            << "Generic A" << QStringList{"Generic A", "Generic B"} << 16;
        QTest::newRow("default first")
            << QStringList{"Generic A", "Generic B", "Generic C"} << QStringList{} << "Generic C"
            << QStringList{"Generic C", "Generic A", "Generic B"} << 16;
        QTest::newRow("default, then umik")
            << QStringList{"Generic A", "Generic B", "UMIK-1 C"} << QStringList{} << "Generic B"
            << QStringList{"UMIK-1 C", "Generic A", "Generic B"} << 24;
        QTest::newRow("default without endpoint")
            << QStringList{"default", "Generic A", "Generic B"} << QStringList{"default"} << "default"
            << QStringList{"Generic A", "Generic B"} << 16;
        QTest::newRow("no endpoint at all")
            << QStringList{"default", "pulse"} << QStringList{"default", "pulse"} << "default"
            << QStringList{} << 0;
#endif
    }

    // The list, the current device and the settings it receives.
    void order()
    {
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, withoutEndpoint);
        QFETCH(QString, defaultInput);
        QFETCH(QStringList, expected);
        QFETCH(int, sampleSize);
        for (const QString& input : qAsConst(inputs))
            addInput(input, !withoutEndpoint.contains(input));
        fixture.endpoints.setDefaultEndpoint(endpointId(defaultInput));
        // Where a device is listed, none was chosen before (a chosen one is kept, see
        // chosenDeviceStaysChosen); where none is, nothing may be written.
        if (expected.isEmpty())
            appSettings().setValue("General/InputDeviceId", "before");

        QMLDeviceInfoInterface* facade = QMLDeviceInfoInterface::instance();
        QSignalSpy errors(facade, &QMLDeviceInfoInterface::error);
        QTRY_VERIFY(!facade->listingDevices());
        QCOMPARE(names(facade->devices()), expected);
        QVERIFY(facade->currentDevice());
        if (expected.isEmpty()) {
            QCOMPARE(facade->currentDevice()->name(), QString());
            QCOMPARE(appSettings().value("General/InputDeviceId").toString(), QString("before"));
            // The chosen microphone is not there: said once.
            QTRY_COMPARE(errors.count(), 1);
            QVERIFY2(errors.at(0).at(0).toString().startsWith("Microphone absent : before "),
                     qPrintable(errors.at(0).at(0).toString()));
            return;
        }
        // The microphone the start finds is no news: no message (a dialog at every start).
        QTest::qWait(50);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(facade->currentDevice()->name(), expected.first());
        QCOMPARE(appSettings().value("General/InputDeviceId").toString(), endpointId(expected.first()));
        QCOMPARE(appSettings().value("General/InputDeviceSampleRate").toInt(), 48000);
        QCOMPARE(appSettings().value("General/InputDeviceSampleSize").toInt(), sampleSize);
    }

    // Without any device QML still gets a device object, an empty one, and is told so; the object
    // it had stays alive until the caller has returned.
    void noDeviceGivesAnEmptyDevice()
    {
        addInput("Generic A");
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        QPointer<QMLDeviceInfo> previous = facade->currentDevice();
        QVERIFY(previous);
        QSignalSpy changed(facade, &QMLDeviceInfoInterface::currentDeviceChanged);

        fixture.reset();
        facade->refreshDeviceList();
        QCOMPARE(changed.count(), 1);
        QVERIFY(facade->currentDevice());
        QVERIFY(facade->currentDevice() != previous);
        QCOMPARE(facade->currentDevice()->name(), QString());
        QCOMPARE(facade->currentDevice()->id(), QString());
        QCOMPARE(facade->currentDevice()->type(), MicrophoneType::Generic);
        QVERIFY(!facade->currentDevice()->calibrated());
        QVERIFY(previous);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!previous);
        QVERIFY(!facade->startCalibration());
    }

    // A QML binding follows the device through refreshes, also when none is found.
    void qmlBindingFollowsTheCurrentDevice()
    {
        addInput("Generic A");
        QQmlEngine engine;
        QStringList warnings;
        connect(&engine, &QQmlEngine::warnings, this, [&](const QList<QQmlError>& p_warnings) {
            for (const QQmlError& warning : p_warnings)
                warnings.append(warning.toString());
        });
        engine.rootContext()->setContextProperty("QMLAudioDevicesInfo", listedDeviceFacade());
        QQmlComponent component(&engine);
        component.setData("import QtQml 2.15\n"
                          "QtObject {\n"
                          "    property string deviceName: QMLAudioDevicesInfo.currentDevice.name\n"
                          "    property bool deviceCalibrated: QMLAudioDevicesInfo.currentDevice.calibrated\n"
                          "}\n",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("deviceName").toString(), QString("Generic A"));

        fixture.reset();
        listedDeviceFacade()->refreshDeviceList();
        QCOMPARE(object->property("deviceName").toString(), QString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(object->property("deviceName").toString(), QString());

        addInput("Generic B");
        listedDeviceFacade()->refreshDeviceList();
        QCOMPARE(object->property("deviceName").toString(), QString("Generic B"));
        QCOMPARE(object->property("deviceCalibrated").toBool(), false);
        listedDeviceFacade()->currentDevice()->setProperty("sensitivity", -3.0);
        QCOMPARE(object->property("deviceCalibrated").toBool(), true);
        QCOMPARE(warnings, QStringList());
    }

    // A sensitivity stored through one device object is what every copy of the device adds to its
    // levels.
    void storedSensitivityReachesDbOffset()
    {
        addInput("Generic A");
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        QVERIFY(facade->currentDevice()->setProperty("sensitivity", -20.0));
        QCOMPARE(facade->currentDevice()->dBOffset(), genericOffset(-20.0));
        QCOMPARE(facade->devices().first().dBOffset(), genericOffset(-20.0));
        facade->refreshDeviceList();
        QCOMPARE(facade->currentDevice()->dBOffset(), genericOffset(-20.0));
    }

    // One second of a sine read through the calibration input: the proposal makes it read 94 dB.
    void calibration()
    {
        addInput("Generic A");
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        QMLDeviceInfo* device = facade->currentDevice();
        device->parseCalibration("Sens Factor =-10dB\n100\t0.5\n");
        QVERIFY(device->property("hasFrequencyResponse").toBool());
        QSignalSpy started(facade, &QMLDeviceInfoInterface::calibrationStartedChanged);
        QSignalSpy available(facade, &QMLDeviceInfoInterface::calibrationResultAvailableChanged);

        QVERIFY(facade->startCalibration());
        QCOMPARE(started.count(), 1);
        QVERIFY(facade->calibrationStarted());
        QVERIFY(!facade->calibrationResultAvailable());
        QVERIFY(measure(0.5));
        QVERIFY(facade->calibrationResultAvailable());
        QCOMPARE(available.count(), 1);

        // 0.5 peak at 16 bits: -9.031 dBFS.
        QVERIFY2(qAbs(facade->dbFS() - (20.0 * std::log10(0.5) - 3.0103)) < 0.01,
                 qPrintable(QString::number(facade->dbFS())));
        QCOMPARE(facade->leq(), facade->dbFS() + genericOffset(-10.0));
        QCOMPARE(facade->newSensitivity(), -10.0 + (facade->leq() - 94.0));
        QVERIFY(facade->lAeq() < facade->leq() + 0.1 && facade->lAeq() > facade->leq() - 0.5);
        QCOMPARE(facade->lCeq(), 0.0);
        // Three steady seconds are a calibrator's.
        QVERIFY(!facade->calibrationApplicable());
        QVERIFY(measure(0.5, false));
        QVERIFY(measure(0.5, false));
        QVERIFY(facade->calibrationApplicable());
        QCOMPARE(facade->calibrationRefusal(), QString());

        QSignalSpy errors(facade, &QMLDeviceInfoInterface::error);
        QSignalSpy sensitivityChanged(device, &QMLDeviceInfo::sensitivityChanged);
        const double proposed = facade->newSensitivity();
        facade->applyCalibration();
        QCOMPARE(errors.count(), 0);
        QCOMPARE(sensitivityChanged.count(), 1);
        QCOMPARE(DeviceStore::value(device->id(), "sensitivity").toDouble(), proposed);
        QCOMPARE(DeviceStore::value(device->id(), "isCustomSensitivity").toBool(), true);
        QVERIFY(device->calibrated());
        QVERIFY(!device->property("hasFrequencyResponse").toBool());
        QVERIFY(!DeviceStore::value(device->id(), "frequencyResponse").isValid());

        // The same sine now reads 94 dB: the input's copy of the device reads the store.
        QVERIFY(measure(0.5, false));
        QVERIFY2(qAbs(facade->leq() - 94.0) < 1e-9, qPrintable(QString::number(facade->leq(), 'g', 17)));
        QVERIFY2(qAbs(facade->newSensitivity() - proposed) < 1e-9,
                 qPrintable(QString::number(facade->newSensitivity(), 'g', 17)));

        facade->stopCalibration();
        QCOMPARE(started.count(), 2);
        QVERIFY(!facade->calibrationStarted());
        // The last result stays readable after the stop.
        QVERIFY(facade->calibrationResultAvailable());
        QVERIFY(qAbs(facade->leq() - 94.0) < 1e-9);
    }

    // A calibration taken while the device store's disk is full (a real tmpfs, filled) and not
    // saved yet: a quit asked now is warned that it is lost, and a quit that happens all the same
    // says so in the log (and so on the standard error). Once there is room it is saved at the
    // minute the message promised (here a shorter one), though nothing reads or writes the store.
    void unsavedCalibrationAtQuitAndAtTheMinute()
    {
#if defined(Q_OS_LINUX)
        constexpr int retryMs = 3000;
        DeviceStore::setRetryIntervalForTesting(retryMs);
        const auto restore = qScopeGuard([] { DeviceStore::setRetryIntervalForTesting(0); });
        addInput("Generic A");
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        QMLDeviceInfo* device = facade->currentDevice();
        const QString store = DeviceStore::fileName();
        SmallDisk disk(QFileInfo(store).absolutePath(), 64 * 1024);
        if (!disk.isActive())
            QSKIP(qPrintable(QStringLiteral("needs a small disk: ") + disk.whyNot()));
        // The new file system hides the store: a new one, on a full disk.
        QVERIFY(disk.fill());

        // A sensitivity typed on the Settings page, taken as every calibration is.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("cannot be written; the "
                                                               "calibration data stay in force")));
        QSignalSpy unsaved(facade, &QMLDeviceInfoInterface::calibrationUnsavedChanged);
        device->setSensitivity(-20.5, true);
        device->calibrationLoaded();
        QVERIFY(DeviceStore::hasUnsavedWrites());
        QVERIFY(facade->calibrationUnsaved());
        QCOMPARE(unsaved.count(), 1);
        QCOMPARE(
            facade->unsavedCalibrationWarning(),
            QStringLiteral("Calibration not saved : The calibration of the microphone could not be saved in "
                           "the file \"%1\" (full disk?). If the program quits now, it is lost, and the next "
                           "start measures with the calibration saved before. Free some space on the disk: "
                           "saving is tried again every minute. Quit anyway?")
                .arg(QDir::toNativeSeparators(store)));
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("calibration data lost at this quit.*") +
                                                QRegularExpression::escape(device->id() + "/sensitivity")));
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
        QVERIFY(!QFileInfo::exists(store));

        // Room again: saved within the minute, with nothing else done.
        QVERIFY(disk.makeRoom());
        QElapsedTimer sinceRoom;
        sinceRoom.start();
        QTRY_VERIFY_WITH_TIMEOUT(!DeviceStore::hasUnsavedWrites(), 4 * retryMs);
        QVERIFY2(sinceRoom.elapsed() <= retryMs + 2000, qPrintable(QString::number(sinceRoom.elapsed())));
        QSettings saved(store, QSettings::IniFormat);
        QCOMPARE(saved.value(device->id() + QStringLiteral("/sensitivity")).toDouble(), -20.5);
        QCOMPARE(facade->unsavedCalibrationWarning(), QString());
        QVERIFY(!facade->calibrationUnsaved());
        QCOMPARE(unsaved.count(), 2);
#else
        QSKIP("needs a tmpfs in a mount namespace");
#endif
    }

    // A 94 dB calibration applied while the device store's disk is full (a real tmpfs, filled):
    // the user is told it is not saved, and it stays in force: the same tone reads 94 dB.
    void calibrationOnAFullDisk()
    {
#if defined(Q_OS_LINUX)
        addInput("Generic A");
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        QMLDeviceInfo* device = facade->currentDevice();
        device->setSensitivity(-6.04);
        const QString store = DeviceStore::fileName();
        QFile file(store);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        QVERIFY(before.contains("sensitivity=-6.04"));
        SmallDisk disk(QFileInfo(store).absolutePath(), 64 * 1024);
        if (!disk.isActive())
            VELMIRA_SKIP_UNLESS_CI(qPrintable(QStringLiteral("needs a small disk: ") + disk.whyNot()));
        // The new file system hides the folder's files: the store is put back on it.
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), qint64(before.size()));
        file.close();
        QVERIFY(disk.fill());

        QVERIFY(facade->startCalibration());
        QVERIFY(measure(0.25));
        // Three steady seconds: a calibrator's reading, which may be applied.
        QVERIFY(measure(0.25, false));
        QVERIFY(measure(0.25, false));
        QVERIFY(facade->calibrationApplicable());
        const double proposed = facade->newSensitivity();
        QSignalSpy errors(facade, &QMLDeviceInfoInterface::error);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("cannot be written; the "
                                                               "calibration data stay in force")));
        facade->applyCalibration();
        QCOMPARE(errors.count(), 1);
        QCOMPARE(
            errors.at(0).at(0).toString(),
            QStringLiteral("The calibration is in force but could not be saved in the file \"%1\" (full "
                           "disk?): it would be lost when the program stops. Saving is tried again every "
                           "minute.")
                .arg(QDir::toNativeSeparators(store)));
        QVERIFY(device->calibrated());
        QCOMPARE(device->sensitivity(), proposed);
        QVERIFY(measure(0.25, false));
        QVERIFY2(qAbs(facade->leq() - 94.0) < 1e-9, qPrintable(QString::number(facade->leq(), 'g', 17)));
        facade->stopCalibration();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();

        // With room again the next write saves it.
        QVERIFY(disk.makeRoom());
        device->setSerialNumber(QStringLiteral("700-1234"));
        QVERIFY(!DeviceStore::hasUnsavedWrites());
        QSettings saved(store, QSettings::IniFormat);
        QCOMPARE(saved.value(device->id() + QStringLiteral("/sensitivity")).toDouble(), proposed);

        // A maker's file loaded on the Settings page while the disk is full again: told as well.
        QVERIFY(disk.fill());
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile maker(folder.filePath(QStringLiteral("7001234.txt")));
        QVERIFY(maker.open(QIODevice::WriteOnly));
        QVERIFY(maker.write("Sens Factor =-1.5dB\n100\t0.5\n1000\t0\n") > 0);
        maker.close();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("cannot be written; the "
                                                               "calibration data stay in force")));
        QVERIFY(device->loadCalibrationFileImp(maker.fileName()));
        device->calibrationLoaded(); // as the page does after a load
        QCOMPARE(errors.count(), 2);
        QCOMPARE(device->sensitivity(), -1.5);
        QVERIFY(DeviceStore::hasUnsavedWrites());
#else
        VELMIRA_SKIP_UNLESS_CI("needs a tmpfs in a mount namespace");
#endif
    }

    // A 94 dB calibration replaces the maker's calibration, response included, also when the
    // current device has never read that response (no page has asked whether it has one).
    void applyRemovesAResponseTheDeviceNeverRead()
    {
        addInput("Generic A");
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        // Another object of the same device takes the maker's file.
        AdvancedAudioDeviceInfo other = facade->devices().first();
        QVERIFY(other.parseCalibration("Sens Factor =-10dB\n100\t0.5\n"));
        QMLDeviceInfo* device = facade->currentDevice();
        QVERIFY(DeviceStore::value(device->id(), "frequencyResponse").isValid());

        QVERIFY(facade->startCalibration());
        QVERIFY(measure(0.5));
        QVERIFY(measure(0.5, false));
        QVERIFY(measure(0.5, false));
        facade->applyCalibration();
        facade->stopCalibration();
        QVERIFY(device->calibrated());
        QVERIFY(device->isCustomSensitivity());
        QVERIFY(!DeviceStore::value(device->id(), "frequencyResponse").isValid());
        QVERIFY(!device->property("hasFrequencyResponse").toBool());
        QVERIFY(facade->devices().first().frequencyResponse().isEmpty());
    }

    // A device whose stored calibration lost its sensitivity becomes current (at start, or when
    // the list is searched again): it reads as not calibrated, the log says why, and the user is
    // told, once the window can show it.
    void calibrationLostIsToldWhenTheDeviceBecomesCurrent_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("store cut in half") << "cut in half";
        QTest::newRow("sensitivity not a number") << "sensitivity=abc";
    }

    void calibrationLostIsToldWhenTheDeviceBecomesCurrent()
    {
        QFETCH(QString, damage);
        addInput("Generic A");
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        QVERIFY2(StoreDamage::damage(*facade->currentDevice(), damage), StoreDamage::content().constData());
        QSignalSpy errors(facade, &QMLDeviceInfoInterface::error);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Device Generic A : marked calibrated, but its stored "
                                                "sensitivity is missing or not a number; not calibrated$"));

        facade->refreshDeviceList();
        QVERIFY(!facade->currentDevice()->calibrated());
        QVERIFY(!facade->currentDevice()->property("calibrated").toBool());
        // Told after the refresh has returned: at start the window connects only later.
        QCOMPARE(errors.count(), 0);
        QVERIFY(errors.wait(5000));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(),
                 QString("Calibration lost : The stored sensitivity of the microphone Generic A is missing "
                         "or damaged. Calibrate it again before measuring."));

        // Calibrated again, it is told no more.
        facade->currentDevice()->setProperty("sensitivity", -12.0);
        QVERIFY(facade->currentDevice()->calibrated());
        errors.clear();
        facade->refreshDeviceList();
        QVERIFY(facade->currentDevice()->calibrated());
        QCoreApplication::sendPostedEvents(facade, QEvent::MetaCall);
        QCOMPARE(errors.count(), 0);
    }

    void stopWithoutCalibrationStillSignals()
    {
        addInput("Generic A");
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        QSignalSpy started(facade, &QMLDeviceInfoInterface::calibrationStartedChanged);
        facade->stopCalibration();
        QCOMPARE(started.count(), 1);
        QVERIFY(!facade->calibrationStarted());
    }

    void startRefusedWhenTheFormatIsNot()
    {
        addInput("No sizes", true, {});
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        QCOMPARE(facade->currentDevice()->name(), QString("No sizes"));
        QSignalSpy started(facade, &QMLDeviceInfoInterface::calibrationStartedChanged);
        QVERIFY(!facade->startCalibration());
        QCOMPARE(started.count(), 0);
        QVERIFY(!facade->calibrationStarted());
    }

    void failedStartIsSaid_data()
    {
        QTest::addColumn<QString>("afterwards");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("message");
        // The microphone found before stays the chosen one: the start asks the audio server for
        // it, off the GUI thread, and says so; the listing finds it absent: the program waits for it.
        QTest::newRow("microphone unplugged, searched again")
            << "unplugged" << true
            << "Microphone absent : Generic A is not connected. The program waits for it and selects it as "
               "soon as it is plugged in; nothing is measured until then. To use another microphone, search "
               "for the microphones on the Settings page.";
        QTest::newRow("microphone back with no usable format, searched again")
            << "no format" << false
            << "Calibration not started : The microphone could not be opened in its audio format. Ensure "
               "that it is properly connected and search for it again.";
    }

    // A start that does not happen after one that did: false, no calibration running, no change
    // announced, and the reason in a message (the page's button stays on Start and says nothing).
    void failedStartIsSaid()
    {
        QFETCH(QString, afterwards);
        QFETCH(bool, listed);
        QFETCH(QString, message);
        addInput("Generic A");
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        QSignalSpy errors(facade, &QMLDeviceInfoInterface::error);
        QVERIFY(facade->startCalibration());
        QVERIFY(measure(0.5));
        facade->stopCalibration();
        QVERIFY(!facade->calibrationStarted());
        QCOMPARE(errors.count(), 0);

        fixture.reset();
        if (afterwards == "no format")
            addInput("Generic A", true, {});
        facade->refreshDeviceList();
        QSignalSpy started(facade, &QMLDeviceInfoInterface::calibrationStartedChanged);
        QVERIFY(!facade->startCalibration());
        QVERIFY(!facade->calibrationStarted());
        QCOMPARE(started.count(), 0);
        if (listed) {
            QVERIFY2(errors.at(0).at(0).toString().startsWith("Searching for the microphone : "),
                     qPrintable(errors.at(0).at(0).toString()));
            QTRY_VERIFY(!facade->listingDevices());
        }
        QCOMPARE(errors.count(), listed ? 2 : 1);
        QCOMPARE(errors.last().at(0).toString(), message);
        QVERIFY(!facade->calibrationStarted());
    }

    // Where the endpoint layer lists the capture devices and none is there (the program started
    // before its audio server), the facade looks for one until it is there, then makes it current
    // and tells the user; it looks no more while a device is known, and again once none is.
    void deviceFoundOnceItIsThere()
    {
        fixture.endpoints.setListsCaptureDevices(true);
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        facade->setDeviceLookIntervalMs(20);
        QCOMPARE(facade->currentDevice()->name(), QString());
        QVERIFY(facade->isLookingForDevices());
        QSignalSpy changed(facade, &QMLDeviceInfoInterface::currentDeviceChanged);
        QSignalSpy errors(facade, &QMLDeviceInfoInterface::error);
        const int listingsBefore = fixture.endpoints.listings();
        QTRY_VERIFY(fixture.endpoints.listings() > listingsBefore + 2);
        QCOMPARE(changed.count(), 0);

        const QString id = endpointId("Late mic");
        fixture.endpoints.addEndpoint({id, "Late mic", std::nullopt, 0.0, 1.0}, "Late microphone");
        QTRY_COMPARE(facade->currentDevice()->name(), QString("Late mic"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(facade->currentDevice()->isEndpointDevice());
        QCOMPARE(facade->currentDevice()->id(), id);
        QCOMPARE(appSettings().value("General/InputDeviceId").toString(), id);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(),
                 QString("Microphone found : Late mic is now available and selected."));
        QVERIFY(!facade->isLookingForDevices());

        fixture.endpoints.removeEndpoint(id);
        facade->refreshDeviceList();
        QCOMPARE(facade->currentDevice()->name(), QString());
        QVERIFY(facade->isLookingForDevices());
    }

    // The microphone chosen in an earlier run is the current device at start when it is listed,
    // wherever it is in the list; when it is not, no other device takes its place: the facade says
    // it waits for it, writes nothing over it, and takes it once it is there. The user's search
    // chooses the first device again.
    void chosenDeviceStaysChosen()
    {
        fixture.endpoints.setListsCaptureDevices(true);
        fixture.endpoints.addEndpoint({endpointId("Default mic"), "Default mic", std::nullopt, 0.0, 1.0});
        fixture.endpoints.addEndpoint({endpointId("Other mic"), "Other mic", std::nullopt, 0.0, 1.0});
        fixture.endpoints.setDefaultEndpoint(endpointId("Default mic"));
        appSettings().setValue("General/InputDeviceId", endpointId("Other mic"));
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        QCOMPARE(facade->currentDevice()->name(), QString("Other mic"));
        QCOMPARE(names(facade->devices()), (QStringList{"Other mic", "Default mic"}));
        QCOMPARE(facade->absentMicrophone(), QString());
        QVERIFY(!facade->isLookingForDevices());
        QCOMPARE(appSettings().value("General/InputDeviceId").toString(), endpointId("Other mic"));

        // Unplugged while the program is closed.
        QMLDeviceInfoInterface::destroyInstance();
        const QString id = endpointId("Other mic");
        fixture.endpoints.removeEndpoint(id);
        facade = QMLDeviceInfoInterface::instance();
        facade->setDeviceLookIntervalMs(20);
        QSignalSpy errors(facade, &QMLDeviceInfoInterface::error);
        QTRY_VERIFY(!facade->listingDevices());
        QCOMPARE(facade->currentDevice()->name(), QString());
        QVERIFY(!facade->currentDevice()->hasCaptureDevice());
        QCOMPARE(facade->absentMicrophone(), QString("Other mic"));
        QCOMPARE(appSettings().value("General/InputDeviceId").toString(), id);
        QVERIFY(facade->isLookingForDevices());
        QTRY_COMPARE(errors.count(), 1);
        QVERIFY2(errors.at(0).at(0).toString().startsWith("Microphone absent : Other mic is not connected."),
                 qPrintable(errors.at(0).at(0).toString()));
        // Measuring's own look keeps waiting, as does a calibration; the absence already said is
        // not said again by the listing.
        facade->refreshWhenNoDevice();
        QVERIFY(!facade->searchingMicrophone());
        QCOMPARE(facade->currentDevice()->name(), QString());
        QVERIFY(!facade->startCalibration());
        QTRY_VERIFY(!facade->listingDevices());
        QCOMPARE(facade->currentDevice()->name(), QString());
        QCOMPARE(errors.count(), 2);
        QCOMPARE(errors.at(1).at(0).toString(), facade->absenceMessage());

        // Plugged in again.
        fixture.endpoints.addEndpoint({id, "Other mic", std::nullopt, 0.0, 1.0});
        QTRY_COMPARE(facade->currentDevice()->name(), QString("Other mic"));
        QCOMPARE(facade->absentMicrophone(), QString());
        QVERIFY(!facade->isLookingForDevices());
        QCOMPARE(errors.count(), 3);
        QCOMPARE(errors.at(2).at(0).toString(),
                 QString("Microphone found : Other mic is now available and selected."));

        // The user's search chooses the first device, and the change can be refused.
        facade->setChangeRefusal([] { return QStringLiteral("Not now"); });
        facade->refreshDeviceList();
        QCOMPARE(facade->currentDevice()->name(), QString("Other mic"));
        QCOMPARE(errors.count(), 4);
        QCOMPARE(errors.at(3).at(0).toString(), QString("Not now"));
        facade->setChangeRefusal({});
        facade->refreshDeviceList();
        QCOMPARE(facade->currentDevice()->name(), QString("Default mic"));
        QCOMPARE(appSettings().value("General/InputDeviceId").toString(), endpointId("Default mic"));
    }

    // Where Qt Multimedia lists the devices, its list follows the system by itself: no look.
    void noLookWhereQtListsTheDevices()
    {
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        QCOMPARE(facade->currentDevice()->name(), QString());
        QVERIFY(!facade->isLookingForDevices());
    }

    // A calibration started while no device is known lists the devices, as the search does, off
    // the GUI thread: refused while the listing is under way, with that reason; the user is told
    // when the device is found, and the next start calibrates it, read through its endpoint's
    // stream.
    void calibrationStartFindsTheDevice()
    {
        fixture.endpoints.setListsCaptureDevices(true);
        // 0 dB at the top of the range: the volume handed over to the samples is 1.
        fixture.endpoints.setRange({-60.0, 0.0, 0.5});
        const auto restoreRange = qScopeGuard([this] { fixture.endpoints.setRange({-10.0, 30.0, 0.5}); });
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        // Nothing found by the look meanwhile: the start itself finds the device.
        facade->setDeviceLookIntervalMs(24 * 3600 * 1000);
        QCOMPARE(facade->currentDevice()->name(), QString());
        const QString id = endpointId("Late mic");
        fixture.endpoints.addEndpoint({id, "Late mic", std::nullopt, 0.0, 1.0});
        QSignalSpy errors(facade, &QMLDeviceInfoInterface::error);

        QVERIFY(!facade->startCalibration());
        QVERIFY(!facade->calibrationStarted());
        QCOMPARE(errors.count(), 1);
        QVERIFY2(errors.at(0).at(0).toString().startsWith("Searching for the microphone : "),
                 qPrintable(errors.at(0).at(0).toString()));
        QTRY_COMPARE(facade->currentDevice()->name(), QString("Late mic"));
        QTRY_COMPARE(errors.count(), 2);
        QCOMPARE(errors.at(1).at(0).toString(),
                 QString("Microphone found : Late mic is now available and selected."));
        QVERIFY(facade->startCalibration());
        QCOMPARE(errors.count(), 2);
        QTRY_COMPARE(fixture.endpoints.openedCaptures(id).size(), 1);
        const QList<FakeCaptureStream*> streams = fixture.endpoints.openedCaptures(id);
        QSignalSpy results(facade, &QMLDeviceInfoInterface::correctionResultsChanged);
        for (int second = 0; second < 3; ++second) {
            streams.first()->feed(oneSecondOfSine(0.5));
            QTRY_COMPARE(streams.first()->bytesAvailable(), 0);
        }
        // The results may come while the last second is being read, or later on a busy machine.
        // A 0.5 sine: -9.03 dBFS.
        QTRY_VERIFY2_WITH_TIMEOUT(!results.isEmpty() && std::abs(facade->dbFS() + 9.031) < 0.01,
                                  qPrintable(QString::number(facade->dbFS())), 10000);
        facade->stopCalibration();
    }

    // A refresh while calibrating stops the calibration: its input reads the device it started on.
    void refreshStopsTheCalibration()
    {
        addInput("Generic A");
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        QVERIFY(facade->startCalibration());
        QVERIFY(measure(0.5));
        QSignalSpy started(facade, &QMLDeviceInfoInterface::calibrationStartedChanged);
        QSignalSpy available(facade, &QMLDeviceInfoInterface::calibrationResultAvailableChanged);
        facade->refreshDeviceList();
        QVERIFY(!facade->calibrationStarted());
        QCOMPARE(started.count(), 1);
        QCOMPARE(available.count(), 1);
        QVERIFY(!facade->calibrationResultAvailable());
    }

    void applyRefused_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        const QString noResult = "No calibration measurement : Start the calibration with the calibrator on "
                                 "the microphone before calibrating.";
        QTest::newRow("no result yet") << "none" << noResult;
        QTest::newRow("start refused") << "refused" << noResult;
        QTest::newRow("started again, no result yet") << "restarted" << noResult;
        QTest::newRow("device list refreshed") << "refreshed" << noResult;
        QTest::newRow("silence")
            << "silence"
            << "No signal measured : Ensure that the calibrator is on the microphone and "
               "switched on.";
    }

    // Nothing stored changes: sensitivity, calibration flag and date, frequency response.
    void applyRefused()
    {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        addInput("Generic A", true, situation == "refused" ? QList<int>{} : QList<int>{16, 24});
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        QMLDeviceInfo* device = facade->currentDevice();
        device->parseCalibration("Sens Factor =-4.25dB\n100\t0.5\n");
        const QDateTime date = device->calibrationDateTime();
        QVERIFY(date.isValid());

        if (situation == "refused") {
            QVERIFY(!facade->startCalibration());
        } else if (situation == "restarted") {
            QVERIFY(facade->startCalibration());
            QVERIFY(measure(0.5));
            facade->stopCalibration();
            QVERIFY(facade->startCalibration());
        } else if (situation == "refreshed") {
            QVERIFY(facade->startCalibration());
            QVERIFY(measure(0.5));
            facade->stopCalibration();
            facade->refreshDeviceList();
            device = facade->currentDevice();
        } else if (situation == "silence") {
            QVERIFY(facade->startCalibration());
            QVERIFY(measure(0.0));
            QCOMPARE(facade->newSensitivity(), -std::numeric_limits<double>::infinity());
        }

        QSignalSpy errors(facade, &QMLDeviceInfoInterface::error);
        QSignalSpy sensitivityChanged(device, &QMLDeviceInfo::sensitivityChanged);
        facade->applyCalibration();
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), message);
        QCOMPARE(sensitivityChanged.count(), 0);
        QCOMPARE(DeviceStore::value(device->id(), "sensitivity").toDouble(), -4.25);
        QCOMPARE(DeviceStore::value(device->id(), "isCustomSensitivity").toBool(), false);
        QCOMPARE(device->calibrationDateTime(), date);
        QCOMPARE(DeviceStore::value(device->id(), "frequencyResponse").toStringList(),
                 QStringList{"100|0.5"});
        QVERIFY(device->property("hasFrequencyResponse").toBool());
        facade->stopCalibration();
    }
    // Readings that are no calibrator's are not applied, and the page is told why: too few
    // seconds yet, a calibrator stopped (the second in which it stops), a quiet input, a clipped
    // tone, a stopped calibration. Nothing stored changes.
    void applyRefusedWithoutACalibratorsReading_data()
    {
        QTest::addColumn<QVector<double>>("amplitudes");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("one second") << QVector<double>{0.5} << false
                                    << "Waiting for a steady level : 3 seconds are needed.";
        // The tone is fed in whole seconds: a quieter second stands for the one it stops in.
        QTest::newRow("calibrator stops")
            << QVector<double>{0.5, 0.5, 0.5, 0.5 * 0.63} << false
            << "Level not steady : The last 3 seconds differ by 4.0 dB (at most 0.5 dB). Hold the "
               "calibrator on the microphone, switched on.";
        // -75 dBFS.
        QTest::newRow("quiet input") << QVector<double>(3, 2.5e-4) << false
                                     << "Not a calibrator's level : It would make the sensitivity -72.";
        QTest::newRow("clipped") << QVector<double>{0.5, 1.0, 0.5} << false
                                 << "Microphone saturated : The calibrator's tone reaches the input's full "
                                    "scale. Lower the input gain.";
        QTest::newRow("stopped") << QVector<double>(3, 0.5) << true
                                 << "Calibration stopped : Start the calibration with the calibrator on the "
                                    "microphone before calibrating.";
    }

    void applyRefusedWithoutACalibratorsReading()
    {
        QFETCH(QVector<double>, amplitudes);
        QFETCH(bool, stop);
        QFETCH(QString, refusal);
        addInput("Generic A");
        QMLDeviceInfoInterface* facade = listedDeviceFacade();
        QMLDeviceInfo* device = facade->currentDevice();
        QVERIFY(device->setSensitivity(-4.25, false));
        QVERIFY(facade->startCalibration());
        QSignalSpy reading(facade, &QMLDeviceInfoInterface::calibrationReadingChanged);
        for (int i = 0; i < amplitudes.size(); ++i)
            QVERIFY(measure(amplitudes.at(i), i == 0));
        QVERIFY(reading.count() >= amplitudes.size());
        if (stop)
            facade->stopCalibration();
        QVERIFY(!facade->calibrationApplicable());
        if (!stop)
            QVERIFY2(facade->calibrationRefusal().startsWith(refusal),
                     qPrintable(facade->calibrationRefusal()));

        QSignalSpy errors(facade, &QMLDeviceInfoInterface::error);
        facade->applyCalibration();
        QCOMPARE(errors.count(), 1);
        QVERIFY2(errors.at(0).at(0).toString().startsWith(refusal),
                 qPrintable(errors.at(0).at(0).toString()));
        QCOMPARE(DeviceStore::value(device->id(), "sensitivity").toDouble(), -4.25);
        QCOMPARE(DeviceStore::value(device->id(), "isCustomSensitivity").toBool(), false);
        facade->stopCalibration();
    }
};

VELMIRA_TEST_MAIN_WITH_SMALL_DISKS(TestQMLDeviceInfoInterface)
#include "tst_qmldeviceinfointerface.moc"
