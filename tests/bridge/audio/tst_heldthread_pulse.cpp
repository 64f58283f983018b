// The measurement facade on the test daemon while its thread is held (busy, or waiting on a
// display that does not answer): the microphone's stream goes on capturing on a thread of its own,
// and the seconds captured meanwhile are measured once the thread runs again, all at once. The
// record must read as if nothing had happened: a line for every minute (three seconds here), each
// stamped with the time its sound was captured, and an automatic record that goes on.
#include "PulseLevelFixture.h"
#include "PulseTestDaemon.h"
#include "PulseTestDevice.h"
#include "TestEnvironment.h"
#include "audio/QMLAudioInterface.h"
#include "records/DataMusicRecordMgr.h"
#include "settings/ApplicationSettings.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <cmath>

using M = MusicLevelProcessingModule;

namespace {

constexpr double offset = 100.0;
constexpr double amplitude = 0.1; // 77 dB with the offset
constexpr int lineIntervalMs = 3000;
// Longer than two line intervals, and than the automatic mode's wait for missing levels (two
// seconds past its one-second trigger time).
constexpr int holdMs = 8000;

} // namespace

class TestHeldThreadPulse : public QObject
{
    Q_OBJECT

private:
    std::optional<AdvancedAudioDeviceInfo> m_device;
    PulseTestDaemon::TonePlayer m_tone;

    QString recordFile() const { return DataMusicRecordMgr::instance()->recordFileName(); }

    // The time stamps of the record's minute lines.
    QList<QTime> lineTimes() const
    {
        QList<QTime> times;
        for (const QByteArray& line : PulseLevel::minuteLines(recordFile()))
            times.append(
                QTime::fromString(QString::fromLatin1(line.left(12)), QStringLiteral("hh:mm:ss.zzz")));
        return times;
    }

    // Holds the thread as a display that does not answer holds it, then lets the seconds captured
    // meanwhile come, until the lines of the held time are in; the line times.
    QList<QTime> holdThenReadLines()
    {
        const int before = lineTimes().size();
        QThread::msleep(holdMs);
        // At least the lines due while held, and the one after them.
        (void)QTest::qWaitFor([&] { return lineTimes().size() >= before + holdMs / lineIntervalMs + 1; },
                              20000);
        return lineTimes();
    }

    // Every line a line interval after the one before (the last second measured before each due
    // time: results come every second or a little more), each with its own second.
    static QString spacingFault(const QList<QTime>& p_times)
    {
        for (int i = 1; i < p_times.size(); ++i) {
            const int apart = p_times.at(i - 1).msecsTo(p_times.at(i));
            if (apart < lineIntervalMs - 1300 || apart > lineIntervalMs + 1300)
                return QStringLiteral("lines %1 and %2 stamped %3 and %4")
                    .arg(i)
                    .arg(i + 1)
                    .arg(p_times.at(i - 1).toString(QStringLiteral("hh:mm:ss.zzz")),
                         p_times.at(i).toString(QStringLiteral("hh:mm:ss.zzz")));
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        VELMIRA_REQUIRE_PULSE_DAEMON();
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        QVERIFY(PulseTestDaemon::resetVolumes());
        QVERIFY(m_tone.start(1000.0, amplitude, 600));
    }

    void init()
    {
        DataMusicRecordMgr::destroyInstance();
        DataMusicRecordMgr::setRecordIntervalForTesting(lineIntervalMs);
        ApplicationSettings* settings = PulseLevel::freshVenue();
        settings->setContinuousModeTriggerValue(60);
        settings->setContinuousModeTriggerTime(1);
        PulseLevel::storeCalibration();
        m_device = PulseTestDevice::testmic();
        QVERIFY(m_device);
        PulseTestDevice::storeOffset(*m_device, offset);
    }

    void cleanup()
    {
        DataMusicRecordMgr::setRecordIntervalForTesting(0);
        DataMusicRecordMgr::destroyInstance();
    }

    void concertLinesOfTheHeldTime()
    {
        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([this] { return &*m_device; });
        facade.setEventName(QStringLiteral("Held"));
        facade.setRecordMode(QMLAudioInterface::Concert);
        QVERIFY(facade.audioRecording());
        QTRY_VERIFY_WITH_TIMEOUT(!lineTimes().isEmpty(), 20000);

        const QList<QTime> times = holdThenReadLines();
        QVERIFY2(spacingFault(times).isEmpty(), qPrintable(spacingFault(times)));
        QVERIFY(times.size() >= 1 + holdMs / lineIntervalMs + 1);
        QCOMPARE(DataMusicRecordMgr::instance()->awaitedLineCount(), 0);
        // Each holds the tone's level.
        for (const QByteArray& line : PulseLevel::minuteLines(recordFile()))
            QVERIFY2(std::abs(PulseLevel::numbers(line, 2, 1).value(0) -
                              PulseLevel::toneLevel(offset, amplitude)) < 0.3,
                     line.constData());
        facade.setRecordMode(QMLAudioInterface::Undefined);
    }

    void automaticRecordGoesOn()
    {
        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([this] { return &*m_device; });
        QSignalSpy recording(&facade, &QMLAudioInterface::audioRecordingChanged);
        facade.setRecordMode(QMLAudioInterface::Automatic);
        QVERIFY(facade.audioMeasuring());
        QTRY_VERIFY_WITH_TIMEOUT(facade.audioRecording(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!lineTimes().isEmpty(), 20000);
        QCOMPARE(recording.count(), 1);

        const QList<QTime> times = holdThenReadLines();
        // The levels were late, never missing: the record did not stop.
        QVERIFY(facade.audioRecording());
        QCOMPARE(recording.count(), 1);
        QVERIFY2(spacingFault(times).isEmpty(), qPrintable(spacingFault(times)));
        facade.setRecordMode(QMLAudioInterface::Undefined);
    }
};

VELMIRA_TEST_MAIN(TestHeldThreadPulse)
#include "tst_heldthread_pulse.moc"
