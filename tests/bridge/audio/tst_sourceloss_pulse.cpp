// The measurement facade when its microphone goes and comes back, on the test daemon. The
// microphone measured is a second, removable source, "othermic", with a tone of its own; the
// daemon's default source, testmic, plays a tone 14 dB louder, so that a single second measured
// from the wrong microphone shows in every level. Removing othermic unloads its module, as
// unplugging a USB microphone removes its source; adding it again loads the same module with the
// same source name.
#include "PulseLevelFixture.h"
#include "PulseTestDaemon.h"
#include "PulseTestDevice.h"
#include "TestEnvironment.h"
#include "audio/AudioInputWatch.h"
#include "audio/DeviceAudioInput.h"
#include "audio/QMLAudioInterface.h"
#include "endpoint/CaptureEndpoints.h"
#include "models/QMLCorrectionModel.h"
#include "processing/FilterBankProcessingModule.h"
#include "records/DataMusicRecordMgr.h"
#include "settings/ApplicationSettings.h"

#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>

using M = MusicLevelProcessingModule;

namespace {

using PulseLevel::minuteLines;
using PulseLevel::numbers;
using PulseLevel::storeCalibration;

const QString chosen = QStringLiteral("othermic");
constexpr double offset = 100.0;
// The chosen microphone's tone (77 dB with the offset) and the default microphone's (91 dB).
constexpr double chosenAmplitude = 0.1;
constexpr double otherAmplitude = 0.5;

double toneLevel(double p_amplitude)
{
    return PulseLevel::toneLevel(offset, p_amplitude);
}

// Within half a decibel of the chosen microphone's tone: a level of the other one is 14 dB off,
// and one second of it among sixty raises a minute's level by 4 dB.
bool isChosenLevel(double p_level)
{
    return std::abs(p_level - toneLevel(chosenAmplitude)) < 0.5;
}

// Every level result of the level module and every message, with what the checks ask of them.
class Journal : public PulseLevel::LevelJournal
{
public:
    using LevelJournal::LevelJournal;

    // Waits for a message that begins with p_start and names the chosen microphone; its index, or -1.
    int waitForMessage(const QString& p_start, int p_timeoutMs = 20000)
    {
        int found = -1;
        (void)QTest::qWaitFor(
            [&] {
                for (int i = 0; i < messages.size() && found < 0; ++i) {
                    if (messages.at(i).startsWith(p_start) && messages.at(i).contains(chosen))
                        found = i;
                }
                return found >= 0;
            },
            p_timeoutMs);
        return found;
    }

    // The levels that are not the chosen microphone's, for a failing test's message.
    QString foreignLevels() const
    {
        QStringList foreign;
        for (const QVector<double>& second : levels) {
            for (double level : second) {
                if (!isChosenLevel(level))
                    foreign.append(QString::number(level, 'f', 2));
            }
        }
        return foreign.join(QStringLiteral(", "));
    }
};

// Holds a worker's thread busy, as a loaded machine may hold it, until release() or the end of
// the scope: what is sent to the worker meanwhile waits in its queue.
class ThreadHold
{
public:
    explicit ThreadHold(QObject* p_worker)
    {
        QMetaObject::invokeMethod(
            p_worker,
            [entered = m_entered, released = m_released] {
                entered->release();
                released->acquire();
            },
            Qt::QueuedConnection);
    }
    ~ThreadHold() { release(); }
    ThreadHold(const ThreadHold&) = delete;
    ThreadHold& operator=(const ThreadHold&) = delete;

    bool waitUntilHeld() { return m_entered->tryAcquire(1, 10000); }
    void release()
    {
        if (!m_releasedOnce)
            m_released->release();
        m_releasedOnce = true;
    }

private:
    // Shared with the worker, which may still be inside acquire() when the hold is gone.
    std::shared_ptr<QSemaphore> m_entered = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> m_released = std::make_shared<QSemaphore>();
    bool m_releasedOnce = false;
};

} // namespace

class TestSourceLossPulse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VELMIRA_REQUIRE_PULSE_DAEMON();
        // As in the program: record and calibration files in the French form.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        QVERIFY(PulseTestDaemon::resetVolumes());
    }

    void init()
    {
        DataMusicRecordMgr::destroyInstance();
        DataMusicRecordMgr::setRecordIntervalForTesting(0);
        PulseLevel::freshVenue();

        m_source = std::make_unique<PulseTestDaemon::RemovableSource>(chosen);
        QVERIFY(m_source->add());
        m_chosenTone = std::make_unique<PulseTestDaemon::TonePlayer>();
        m_otherTone = std::make_unique<PulseTestDaemon::TonePlayer>();
        QVERIFY(m_chosenTone->start(1000.0, chosenAmplitude, 300, m_source->sink()));
        QVERIFY(m_otherTone->start(1000.0, otherAmplitude, 300));
        QTRY_VERIFY_WITH_TIMEOUT((m_device = PulseTestDevice::named(chosen)).has_value(), 10000);
        PulseTestDevice::storeOffset(*m_device, offset);
    }

    void cleanup()
    {
        m_chosenTone.reset();
        m_otherTone.reset();
        m_source.reset();
        m_device.reset();
        DataMusicRecordMgr::setRecordIntervalForTesting(0);
    }

    // Rehearsals: the levels stop the moment the microphone goes (the user is told), nothing of
    // the other microphone is measured, and measuring goes on by itself when it is back.
    void rehearsalsPauseAndResume()
    {
        storeCalibration();
        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([this] { return &*m_device; });
        Journal journal(facade);
        facade.setRecordMode(QMLAudioInterface::Rehearsals);
        QCOMPARE(facade.recordState(), M::Measurement);
        QVERIFY(journal.waitForMoreLevels(3));
        QVERIFY(isChosenLevel(facade.fastLAeq()));

        QElapsedTimer sinceRemoval;
        QVERIFY(m_source->remove());
        sinceRemoval.start();
        const int lost = journal.waitForMessage(QStringLiteral("Microphone lost : "));
        QVERIFY2(lost >= 0, qPrintable(journal.messages.join('\n')));
        qInfo("The loss was told %lld ms after the source was removed", sinceRemoval.elapsed());
        const int levelsAtLoss = journal.levels.size();
        // The evening goes on; nothing shown looks measured.
        QCOMPARE(facade.recordMode(), QMLAudioInterface::Rehearsals);
        QCOMPARE(facade.recordState(), M::Measurement);
        QVERIFY(facade.audioMeasuring());
        QCOMPARE(facade.fastLAeq(), 0.0);
        QCOMPARE(facade.fastLAeqThemeIndex(), 0);

        // Plugged in again a few seconds later.
        QTest::qWait(3000);
        QVERIFY(m_source->add());
        const int back = journal.waitForMessage(QStringLiteral("Microphone back : "));
        QVERIFY2(back > lost, qPrintable(journal.messages.join('\n')));
        // The span that was not measured, should the user have missed the first message.
        QVERIFY2(journal.messages.at(back).contains(
                     QRegularExpression(QStringLiteral("from \\d\\d:\\d\\d:\\d\\d to \\d\\d:\\d\\d:\\d\\d"))),
                 qPrintable(journal.messages.at(back)));
        // At most the second that was on its way when the microphone went.
        QVERIFY2(journal.levels.size() - levelsAtLoss <= 1,
                 qPrintable(QString::number(journal.levels.size() - levelsAtLoss)));
        QVERIFY(journal.waitForMoreLevels(3));
        QCOMPARE(facade.recordMode(), QMLAudioInterface::Rehearsals);
        QVERIFY(isChosenLevel(facade.fastLAeq()));
        QVERIFY2(journal.foreignLevels().isEmpty(), qPrintable(journal.foreignLevels()));
        QCOMPARE(journal.messages.size(), 2);
        facade.setRecordMode(QMLAudioInterface::Undefined);
        QVERIFY(!facade.audioMeasuring());
    }

    // The microphone unplugged while its last second is still in the filter bank's thread, as on
    // a loaded machine: the second reaches the facade after the loss was told. Nothing of it may
    // be shown while the microphone is gone. Left to chance (a removal timed just after the
    // second's last fragment came) a second came late about one time in seven; held in the
    // filter bank's thread, it comes late at every loss.
    void lateSecondAfterLossShowsNothing()
    {
        storeCalibration();
        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([this] { return &*m_device; });
        Journal journal(facade);
        int levelsAtLoss = -1;
        connect(facade.inputWatch(), &AudioInputWatch::microphoneLost, this,
                [&] { levelsAtLoss = journal.levels.size(); });
        int handedOver = 0;
        connect(facade.audioInput(), &AbstractAudioInput::dataReady, this, [&] { ++handedOver; });
        facade.setRecordMode(QMLAudioInterface::Rehearsals);
        QCOMPARE(facade.recordState(), M::Measurement);

        // Twice: the second loss follows a return.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QVERIFY(journal.waitForMoreLevels(2));
            QVERIFY(isChosenLevel(facade.slowLAeq()));
            QVERIFY(facade.lostMicrophone().isEmpty());
            ThreadHold hold(facade.filterBank());
            QVERIFY(hold.waitUntilHeld());
            // A whole second handed over to the held thread, then the microphone goes.
            const int blocks = handedOver;
            QVERIFY(QTest::qWaitFor([&] { return handedOver > blocks; }, 5000));
            levelsAtLoss = -1;
            const int messagesBefore = journal.messages.size();
            QVERIFY(m_source->remove());
            QVERIFY(QTest::qWaitFor([&] { return levelsAtLoss >= 0; }, 20000));
            hold.release();
            QVERIFY2(QTest::qWaitFor([&] { return journal.levels.size() > levelsAtLoss; }, 20000),
                     qPrintable(QStringLiteral("attempt %1: no second came after the loss").arg(attempt)));
            for (double level : {facade.fastLAeq(), facade.slowLAeq(), facade.fastLCeq(), facade.slowLCeq(),
                                 facade.origLAeq(), facade.origLCeq()})
                QVERIFY2(level == 0.0, qPrintable(QStringLiteral("attempt %1: %2 shown while the microphone "
                                                                 "is lost")
                                                      .arg(attempt)
                                                      .arg(level)));
            QCOMPARE(facade.slowLAeqThemeIndex(), 0);
            QCOMPARE(facade.slowLCeqThemeIndex(), 0);
            // The loss stays said until the microphone is back.
            QCOMPARE(facade.lostMicrophone(), chosen);

            QVERIFY(m_source->add());
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return journal.messages.size() > messagesBefore + 1 &&
                           journal.messages.last().startsWith(QStringLiteral("Microphone back : "));
                },
                20000));
            QVERIFY(facade.lostMicrophone().isEmpty());
        }
        facade.setRecordMode(QMLAudioInterface::Undefined);
    }

    // After a loss longer than the chart's minute, the first chart point after the return comes
    // with the measured slow level already shown: the charts place their axes around it.
    void chartPointAfterReturnFollowsTheLevel()
    {
        storeCalibration();
        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([this] { return &*m_device; });
        Journal journal(facade);
        facade.setRecordMode(QMLAudioInterface::Rehearsals);
        QVERIFY(journal.waitForMoreLevels(2));
        QVERIFY(m_source->remove());
        QVERIFY(journal.waitForMessage(QStringLiteral("Microphone lost : ")) >= 0);
        QTest::qWait(61000);
        QList<double> slowAtPoint;
        connect(&facade, &QMLAudioInterface::realTimeModelChanged, this,
                [&] { slowAtPoint.append(facade.slowLAeq()); });
        QVERIFY(m_source->add());
        QVERIFY(journal.waitForMessage(QStringLiteral("Microphone back : ")) >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(!slowAtPoint.isEmpty(), 10000);
        QVERIFY2(isChosenLevel(slowAtPoint.first()), qPrintable(QString::number(slowAtPoint.first())));
        facade.setRecordMode(QMLAudioInterface::Undefined);
    }

    // A concert: its record keeps its file while the microphone is gone and goes on in it when
    // the microphone is back; no line holds a level of the other microphone.
    void concertRecordGoesOn()
    {
        storeCalibration();
        // A minute line every two seconds.
        DataMusicRecordMgr::setRecordIntervalForTesting(2000);
        DataMusicRecordMgr* records = DataMusicRecordMgr::instance();
        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([this] { return &*m_device; });
        Journal journal(facade);
        facade.setEventName(QStringLiteral("Evening"));
        facade.setRecordMode(QMLAudioInterface::Concert);
        QVERIFY(facade.audioRecording());
        const QString file = records->recordFileName();
        QVERIFY(!file.isEmpty());
        QVERIFY(journal.waitForMoreLevels(3));
        QTRY_VERIFY_WITH_TIMEOUT(chosenLines(file) >= 1, 10000);

        QVERIFY(m_source->remove());
        QVERIFY(journal.waitForMessage(QStringLiteral("Microphone lost : ")) >= 0);
        const int linesAtLoss = minuteLines(file).size();
        // The record goes on in its file while the microphone is gone.
        QTRY_VERIFY_WITH_TIMEOUT(minuteLines(file).size() >= linesAtLoss + 2, 10000);
        QVERIFY(facade.audioRecording());
        QCOMPARE(facade.recordMode(), QMLAudioInterface::Concert);
        QCOMPARE(records->recordFileName(), file);

        QVERIFY(m_source->add());
        QVERIFY(journal.waitForMessage(QStringLiteral("Microphone back : ")) >= 0);
        const int linesAtReturn = minuteLines(file).size();
        QVERIFY(journal.waitForMoreLevels(3));
        QTRY_VERIFY_WITH_TIMEOUT(minuteLines(file).size() >= linesAtReturn + 2, 10000);
        facade.setRecordMode(QMLAudioInterface::Undefined);
        QVERIFY(!facade.audioRecording());

        // One file, with its summary, lines before and after; every level of every line is the
        // chosen microphone's (or none yet, before the first second of the record).
        const QByteArray content = LevelTest::readFile(file);
        QVERIFY(content.contains("NbLignes"));
        const QList<QByteArray> lines = minuteLines(file);
        QVERIFY(lines.size() >= linesAtReturn + 2);
        for (const QByteArray& line : lines) {
            for (double level : numbers(line, 2, 5))
                QVERIFY2(level == 0.0 || isChosenLevel(level), line.constData());
        }
        QVERIFY2(journal.foreignLevels().isEmpty(), qPrintable(journal.foreignLevels()));
    }

    // Child mode, 99.6 dB(A) playing, a concert in overrun; the microphone removed, the concert
    // stopped while it is still gone: the overrun time is the measured time only, the lines
    // written while nothing was measured flag no overrun, and the summary ends with the last
    // measured second.
    void lossIsNoOverrunTime()
    {
        storeCalibration();
        // The chosen microphone's tone reads 99.6 dB(A) against the child limit of 94.
        PulseTestDevice::storeOffset(*m_device, 99.6 - toneLevel(chosenAmplitude) + offset);
        ApplicationSettings* settings = ApplicationSettings::instance();
        settings->setAdultModeEnabled(false);
        settings->setChildMaxdBA(94);
        // Overruns are tested from the 61st second on, a minute line every two seconds.
        settings->setSlowIntegrationTime(0);
        DataMusicRecordMgr::setRecordIntervalForTesting(2000);
        DataMusicRecordMgr* records = DataMusicRecordMgr::instance();
        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([this] { return &*m_device; });
        Journal journal(facade);
        facade.setEventName(QStringLiteral("Child"));
        facade.setRecordMode(QMLAudioInterface::Concert);
        QVERIFY(facade.audioRecording());
        const QString file = records->recordFileName();

        QTRY_VERIFY_WITH_TIMEOUT(records->lAeqOverrunCount() == 1, 90000);
        const int resultsAtOverrun = journal.levels.size();
        QVERIFY(journal.waitForMoreLevels(6));
        QTRY_VERIFY_WITH_TIMEOUT(minuteLines(file).last().split(';').value(1) == "1", 10000);

        QVERIFY(m_source->remove());
        QVERIFY(journal.waitForMessage(QStringLiteral("Microphone lost : ")) >= 0);
        // Once no result has come for longer than a gap, four minute lines while it is lost; the
        // page's duration stands still.
        QTest::qWait(int(DataMusicRecordMgr::resultGapMs) + 500);
        const QTime atLoss = records->lAeqOverrunTime();
        const int measuredSeconds = journal.levels.size() - resultsAtOverrun;
        const int linesInGap = minuteLines(file).size();
        QTRY_VERIFY_WITH_TIMEOUT(minuteLines(file).size() >= linesInGap + 4, 20000);
        QCOMPARE(records->lAeqOverrunTime(), atLoss);
        facade.setRecordMode(QMLAudioInterface::Undefined);
        QVERIFY(!facade.audioRecording());

        // From the first overrun second to the last measured one.
        const QList<QByteArray> summary = summaryOf(file);
        const QByteArray duration = summary.value(7);
        QVERIFY2(duration.startsWith(";Duree;"), duration.constData());
        const int seconds =
            QTime::fromString(QString::fromLatin1(duration.mid(7)), QStringLiteral("hh:mm:ss"))
                .msecsSinceStartOfDay() /
            1000;
        QVERIFY2(seconds >= measuredSeconds - 2 && seconds <= measuredSeconds + 1,
                 qPrintable(QStringLiteral("%1 counted, %2 measured").arg(seconds).arg(measuredSeconds)));
        QCOMPARE(summary.value(6), QByteArray("Depassement;Nombre;1"));

        // The lines written while nothing was measured repeat the last measured second and flag no
        // overrun; the summary ends with that second.
        const QList<QByteArray> lines = minuteLines(file);
        QVERIFY(lines.size() >= linesInGap + 4);
        const QByteArray lastMeasured = lines.last().left(12);
        for (const QByteArray& line : lines.mid(linesInGap)) {
            QVERIFY2(line.startsWith(lastMeasured), line.constData());
            QVERIFY2(line.split(';').value(1) == "0", line.constData());
        }
        QCOMPARE(summary.value(3), "Fin;" + lastMeasured.left(8));
    }

    // A room or console step whose microphone goes is cancelled back to where the user starts it
    // again; started again once the microphone is back, it measures that microphone only.
    void correctionStepIsCancelled_data()
    {
        QTest::addColumn<bool>("consoleStep");
        QTest::addColumn<int>("stateAfterLoss");
        QTest::newRow("room step") << false << int(M::Idle);
        QTest::newRow("console step") << true << int(M::RoomCalibrationValidated);
    }
    void correctionStepIsCancelled()
    {
        QFETCH(bool, consoleStep);
        QFETCH(int, stateAfterLoss);
        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([this] { return &*m_device; });
        Journal journal(facade);
        QSignalSpy seconds(&facade, &QMLAudioInterface::origLAeqChanged);
        QCOMPARE(facade.recordState(), M::Idle);

        facade.setRecordState(M::RoomCalibration);
        QTRY_VERIFY_WITH_TIMEOUT(facade.correctionChart()->pointCount() >= 2, 20000);
        if (consoleStep) {
            facade.setRecordState(M::RoomCalibrationDone);
            facade.setRecordState(M::RoomCalibrationValidated);
            facade.setRecordState(M::ConsoleCalibration);
            QCOMPARE(facade.recordState(), M::ConsoleCalibration);
            const int before = seconds.count();
            QVERIFY(QTest::qWaitFor([&] { return seconds.count() >= before + 2; }, 20000));
        }

        QVERIFY(m_source->remove());
        const int lost = journal.waitForMessage(QStringLiteral("Microphone lost : "));
        QVERIFY2(lost >= 0, qPrintable(journal.messages.join('\n')));
        QVERIFY(journal.messages.at(lost).contains(consoleStep ? "console" : "room"));
        QCOMPARE(int(facade.recordState()), stateAfterLoss);
        QVERIFY(!facade.audioMeasuring());
        QCOMPARE(facade.inputWatch()->state(), AudioInputWatch::State::Idle);
        // A cancelled room step leaves no file of its own.
        if (!consoleStep)
            QVERIFY(LevelTest::calibrationFolderSnapshot().isEmpty());

        // Back: the user starts the step again, and it measures the chosen microphone.
        QVERIFY(m_source->add());
        QTRY_VERIFY_WITH_TIMEOUT(isListed(chosen), 10000);
        facade.setRecordState(consoleStep ? M::ConsoleCalibration : M::RoomCalibration);
        QVERIFY(facade.audioMeasuring());
        const int before = seconds.count();
        QVERIFY(QTest::qWaitFor([&] { return seconds.count() >= before + 3; }, 20000));
        facade.setRecordState(consoleStep ? M::ConsoleCalibrationDone : M::RoomCalibrationDone);
        QCOMPARE(facade.recordState(), consoleStep ? M::ConsoleCalibrationDone : M::RoomCalibrationDone);

        // Every second of the calibration file is the chosen microphone's.
        const QByteArray content = LevelTest::readFile(facade.levelModule()->calibrationFileName());
        int dataLines = 0;
        for (const QByteArray& line : content.split('\n')) {
            if (!QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d;"))
                     .match(QString::fromLatin1(line))
                     .hasMatch())
                continue;
            ++dataLines;
            for (double level : numbers(line, 1, 6))
                QVERIFY2(isChosenLevel(level), line.constData());
        }
        QVERIFY(dataLines >= 3);
        facade.setRecordState(M::Undefined);
    }

private:
    static bool isListed(const QString& p_source)
    {
        for (const CaptureEndpoints::Endpoint& endpoint : CaptureEndpoints::instance()->activeEndpoints()) {
            if (endpoint.id == p_source)
                return true;
        }
        return false;
    }

    // The newest summary of a record file: the 14 lines below "Resultats".
    static QList<QByteArray> summaryOf(const QString& p_file)
    {
        QList<QByteArray> lines;
        for (const QByteArray& line : LevelTest::readFile(p_file).split('\n'))
            lines.append(line.trimmed());
        return lines.mid(lines.indexOf("Resultats") + 1, 14);
    }

    // Minute lines holding the chosen microphone's level.
    static int chosenLines(const QString& p_file)
    {
        int count = 0;
        for (const QByteArray& line : minuteLines(p_file)) {
            if (isChosenLevel(numbers(line, 2, 1).value(0)))
                ++count;
        }
        return count;
    }

    std::unique_ptr<PulseTestDaemon::RemovableSource> m_source;
    std::unique_ptr<PulseTestDaemon::TonePlayer> m_chosenTone;
    std::unique_ptr<PulseTestDaemon::TonePlayer> m_otherTone;
    std::optional<AdvancedAudioDeviceInfo> m_device;
};

VELMIRA_TEST_MAIN(TestSourceLossPulse)
#include "tst_sourceloss_pulse.moc"
