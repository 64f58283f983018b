// The audio server does not answer (a PulseAudio daemon of the test's own, stopped with SIGSTOP:
// its socket takes connections that nothing answers) or is dead (killed). Répétition or the
// search for microphones asked meanwhile does not hold the GUI thread: a timer on it keeps firing.
// Once the server answers again, what was asked happens. A dead server is asked about
// once a second; the log says the first failure and then a count, not a line a second.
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
#include "settings/ApplicationSettings.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <mutex>

using M = MusicLevelProcessingModule;

namespace {

using PulseLevel::messages;
using PulseLevel::toneLevel;
using PulseLevel::waitForMore;

constexpr double offset = 100.0;
constexpr double amplitude = 0.1;
// The longest the GUI thread may go without running its timer: far below the server's 5 s
// time-out, far above a busy machine's scheduling.
constexpr qint64 longestGapMs = 1000;

// A timer on the GUI thread, every 20 ms; the longest time between two of its ticks.
class GuiPulse : public QObject
{
public:
    GuiPulse()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this,
                [this] { m_longestGapMs = std::max(m_longestGapMs, m_sinceTick.restart()); });
        m_sinceTick.start();
        m_timer.start();
    }
    qint64 longestGapMs() const { return std::max(m_longestGapMs, m_sinceTick.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longestGapMs = 0;
};

// The log lines of the process while it lives.
class LogCapture
{
public:
    LogCapture() { s_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(s_previous); }

    static int count(const QString& p_text)
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        return int(std::count_if(s_lines.cbegin(), s_lines.cend(),
                                 [&](const QString& p_line) { return p_line.contains(p_text); }));
    }
    static QString matching(const QString& p_text)
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        return s_lines.filter(p_text).join('\n');
    }

private:
    static void handle(QtMsgType p_type, const QMessageLogContext& p_context, const QString& p_message)
    {
        {
            const std::lock_guard<std::mutex> lock(s_mutex);
            s_lines.append(p_message);
        }
        s_previous(p_type, p_context, p_message);
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
};

} // namespace

class TestFrozenServerPulse : public QObject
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

    void init()
    {
        PulseLevel::freshVenue();
        DataMusicRecordMgr::destroyInstance();
        PulseLevel::storeCalibration();
        m_device = PulseTestDevice::testmic();
        QVERIFY(m_device);
        PulseTestDevice::storeOffset(*m_device, offset);
    }

    void cleanup()
    {
        // Whatever failed, the daemon runs again for the next test.
        m_daemon.thaw();
        m_device.reset();
    }

    // Répétition asked while the server is frozen: the call returns at once and the GUI thread
    // runs on; measuring begins once the server answers, with the tone's level.
    void rehearsalWhileFrozen()
    {
        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([this] { return &*m_device; });
        QSignalSpy levels(facade.levelModule(), &M::musicLevelResultsReady);
        QSignalSpy errors(&facade, &QMLAudioInterface::error);

        QVERIFY(m_daemon.freeze());
        GuiPulse pulse;
        QElapsedTimer call;
        call.start();
        facade.setRecordMode(QMLAudioInterface::Rehearsals);
        const qint64 callMs = call.elapsed();
        QCOMPARE(facade.recordState(), M::Measurement);
        QTest::qWait(6000);
        QVERIFY2(callMs < longestGapMs, qPrintable(QString::number(callMs)));
        QVERIFY2(pulse.longestGapMs() < longestGapMs, qPrintable(QString::number(pulse.longestGapMs())));
        QCOMPARE(levels.count(), 0);

        QVERIFY(m_daemon.thaw());
        PulseTestDaemon::TonePlayer tone;
        QVERIFY(tone.start(1000.0, amplitude));
        QVERIFY2(waitForMore(levels, 3, 60000), qPrintable(messages(errors)));
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(facade.fastLAeq() - toneLevel(offset, amplitude)) < 0.5, 10000);
        facade.setRecordMode(QMLAudioInterface::Undefined);
        QVERIFY(!facade.audioMeasuring());
    }

    // The user's search for microphones while the server is frozen: the GUI thread runs on and
    // the facade says it is listing; once the server answers, the microphone is the current one.
    void searchWhileFrozen()
    {
        QMLDeviceInfoInterface* devices = listedDeviceFacade();
        QCOMPARE(devices->currentDevice()->name(), QStringLiteral("testmic"));
        QSignalSpy changed(devices, &QMLDeviceInfoInterface::currentDeviceChanged);

        QVERIFY(m_daemon.freeze());
        GuiPulse pulse;
        QElapsedTimer call;
        call.start();
        devices->searchDevices();
        const qint64 callMs = call.elapsed();
        QVERIFY(devices->listingDevices());
        QTest::qWait(6000);
        QVERIFY2(callMs < longestGapMs, qPrintable(QString::number(callMs)));
        QVERIFY2(pulse.longestGapMs() < longestGapMs, qPrintable(QString::number(pulse.longestGapMs())));
        // Still listing, or given up on the server (5 s) and said so.
        QVERIFY(devices->listingDevices() || devices->serverUnanswered());

        // A server that answered nothing listed no microphone; the facade then looks for one
        // every two seconds and takes it again once the server answers.
        QVERIFY(m_daemon.thaw());
        QTRY_VERIFY_WITH_TIMEOUT(!devices->listingDevices(), 60000);
        QVERIFY(changed.count() >= 1);
        QTRY_COMPARE_WITH_TIMEOUT(devices->currentDevice()->name(), QStringLiteral("testmic"), 30000);
    }

    // The program started while the server is frozen (a daemon that hangs after a suspend, or
    // comes up late): the device facade is built at once, says that it waits for the server,
    // and Répétition or a calibration asked meanwhile is refused at once with that reason. Once
    // the server answers, the microphone is taken, the user told, and measuring starts.
    void startWhileFrozen()
    {
        QMLDeviceInfoInterface::destroyInstance();
        QVERIFY(m_daemon.freeze());
        GuiPulse pulse;
        QElapsedTimer call;
        call.start();
        QMLDeviceInfoInterface* devices = QMLDeviceInfoInterface::instance();
        const qint64 buildMs = call.elapsed();
        QSignalSpy deviceErrors(devices, &QMLDeviceInfoInterface::error);
        QVERIFY(devices->searchingMicrophone());
        QCOMPARE(devices->currentDevice()->name(), QString());

        QMLAudioInterface facade;
        PulseLevel::wireToDeviceFacade(facade);
        QSignalSpy levels(facade.levelModule(), &M::musicLevelResultsReady);
        QSignalSpy errors(&facade, &QMLAudioInterface::error);
        call.restart();
        facade.setRecordMode(QMLAudioInterface::Rehearsals);
        const qint64 rehearsalMs = call.elapsed();
        QVERIFY(!facade.audioMeasuring());
        QCOMPARE(facade.recordMode(), QMLAudioInterface::Undefined);
        QVERIFY2(messages(errors).startsWith(QStringLiteral("Searching for the microphone : ")),
                 qPrintable(messages(errors)));
        call.restart();
        QVERIFY(!devices->startCalibration());
        const qint64 calibrationMs = call.elapsed();
        QVERIFY2(messages(deviceErrors).startsWith(QStringLiteral("Searching for the microphone : ")),
                 qPrintable(messages(deviceErrors)));
        QTest::qWait(6000);
        QVERIFY2(buildMs < longestGapMs, qPrintable(QString::number(buildMs)));
        QVERIFY2(rehearsalMs < longestGapMs, qPrintable(QString::number(rehearsalMs)));
        QVERIFY2(calibrationMs < longestGapMs, qPrintable(QString::number(calibrationMs)));
        QVERIFY2(pulse.longestGapMs() < longestGapMs, qPrintable(QString::number(pulse.longestGapMs())));
        QVERIFY(devices->searchingMicrophone() || devices->isLookingForDevices());

        // The server answers: the microphone comes by itself (the listing or the look that
        // follows a listing the server did not answer), and the user is told.
        deviceErrors.clear();
        QVERIFY(m_daemon.thaw());
        QTRY_COMPARE_WITH_TIMEOUT(devices->currentDevice()->name(), QStringLiteral("testmic"), 60000);
        QVERIFY(!devices->searchingMicrophone());
        QTRY_VERIFY_WITH_TIMEOUT(
            messages(deviceErrors)
                .contains(QStringLiteral("Microphone found : testmic is now available and selected.")),
            10000);
        PulseTestDaemon::TonePlayer tone;
        QVERIFY(tone.start(1000.0, amplitude));
        errors.clear();
        facade.setRecordMode(QMLAudioInterface::Rehearsals);
        QVERIFY2(facade.audioMeasuring(), qPrintable(messages(errors)));
        QVERIFY2(waitForMore(levels, 3, 60000), qPrintable(messages(errors)));
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(facade.fastLAeq() - toneLevel(offset, amplitude)) < 0.5, 10000);
        facade.setRecordMode(QMLAudioInterface::Undefined);
    }

    void chosenMicrophoneWhileFrozen_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("afterwards");
        const QString found = QStringLiteral("Microphone found : testmic is now available and selected.");
        QTest::newRow("plugged in") << QStringLiteral("testmic") << found;
        QTest::newRow("unplugged") << QStringLiteral("usbmic")
                                   << QStringLiteral("Microphone absent : usbmic is not connected. ");
    }

    // The program started, with a microphone chosen before, while the server is frozen: once the
    // listing gives up on the server, the facade says that the server does not answer, not that
    // the microphone is unplugged, and refuses measuring with that reason. Once the server
    // answers, the chosen microphone is taken, or said absent when the server does not list it.
    void chosenMicrophoneWhileFrozen()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, afterwards);
        ApplicationSettings::instance()->setInputDeviceId(chosen);
        QMLDeviceInfoInterface::destroyInstance();
        QVERIFY(m_daemon.freeze());
        QMLDeviceInfoInterface* devices = QMLDeviceInfoInterface::instance();
        QSignalSpy deviceErrors(devices, &QMLDeviceInfoInterface::error);
        QVERIFY(devices->listingDevices());
        QTRY_VERIFY_WITH_TIMEOUT(!devices->listingDevices(), 60000);

        const QString unanswered =
            QStringLiteral("Audio server not answering : The audio server does not answer");
        QVERIFY(devices->serverUnanswered());
        QCOMPARE(devices->currentDevice()->name(), QString());
        QVERIFY2(messages(deviceErrors).startsWith(unanswered), qPrintable(messages(deviceErrors)));
        QVERIFY2(!messages(deviceErrors).contains(QStringLiteral("absent")),
                 qPrintable(messages(deviceErrors)));
        QVERIFY(devices->noDeviceMessage().startsWith(unanswered));
        QMLAudioInterface facade;
        PulseLevel::wireToDeviceFacade(facade);
        QSignalSpy errors(&facade, &QMLAudioInterface::error);
        facade.setRecordMode(QMLAudioInterface::Rehearsals);
        QVERIFY(!facade.audioMeasuring());
        QVERIFY2(messages(errors).startsWith(unanswered), qPrintable(messages(errors)));
        // Nothing was written over the choice.
        QCOMPARE(ApplicationSettings::instance()->inputDeviceId(), chosen);

        deviceErrors.clear();
        QVERIFY(m_daemon.thaw());
        QTRY_VERIFY_WITH_TIMEOUT(messages(deviceErrors).contains(afterwards), 60000);
        QVERIFY(!devices->serverUnanswered());
        QCOMPARE(devices->currentDevice()->name(), chosen == QStringLiteral("testmic") ? chosen : QString());
        QCOMPARE(devices->absentMicrophone(), chosen == QStringLiteral("testmic") ? QString() : chosen);
        QCOMPARE(ApplicationSettings::instance()->inputDeviceId(), chosen);
    }

    // A dead server, asked about once a second for the microphone's return: one line for the first
    // failure, then one with the count when the server answers again.
    void deadServerLoggedOnceThenCounted()
    {
        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([this] { return &*m_device; });
        QSignalSpy levels(facade.levelModule(), &M::musicLevelResultsReady);
        QSignalSpy errors(&facade, &QMLAudioInterface::error);
        PulseTestDaemon::TonePlayer tone;
        QVERIFY(tone.start(1000.0, amplitude));
        facade.setRecordMode(QMLAudioInterface::Rehearsals);
        QVERIFY(waitForMore(levels, 3, 60000));

        LogCapture log;
        const QString failed = QStringLiteral("PulseAudio connection failed");
        m_daemon.kill();
        QTRY_VERIFY_WITH_TIMEOUT(messages(errors).contains(QStringLiteral("Microphone lost : ")), 10000);
        // Eight seconds of looking for the microphone, about eight questions.
        QTest::qWait(8000);
        QVERIFY2(LogCapture::count(failed) == 1, qPrintable(LogCapture::matching(failed)));

        QVERIFY2(m_daemon.start(), m_daemon.log().constData());
        QVERIFY(tone.start(1000.0, amplitude));
        QTRY_VERIFY_WITH_TIMEOUT(messages(errors).contains(QStringLiteral("Microphone back : ")), 30000);
        const QString again = QStringLiteral("PulseAudio answers again, after ");
        QCOMPARE(LogCapture::count(again), 1);
        const QString line = LogCapture::matching(again);
        const int count = line.mid(line.indexOf(again) + again.size()).section(' ', 0, 0).toInt();
        QVERIFY2(count >= 5, qPrintable(line));
        QCOMPARE(LogCapture::count(failed), 1);
        facade.setRecordMode(QMLAudioInterface::Undefined);
    }

    void cleanupTestCase() { QMLDeviceInfoInterface::destroyInstance(); }

private:
    PrivatePulseDaemon m_daemon;
    std::optional<AdvancedAudioDeviceInfo> m_device;
};

VELMIRA_TEST_MAIN(TestFrozenServerPulse)
#include "tst_frozenserver_pulse.moc"
