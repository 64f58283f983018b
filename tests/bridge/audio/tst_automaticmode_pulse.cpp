// The automatic mode through an evening, on the test daemon: music above the limit with short pauses
// between the songs, so that the trigger stops a record at each pause and starts another with the
// next song. The microphone is a removable source of the test's own ("automic"), playing a 1 kHz
// tone (A- and C-weighting leave it as it is) at 84.5 dB for the songs and 64.5 dB for the pauses;
// the trigger is 75 dB(A) for 2 s, the adult limit 80 dB(A). The slow integration time is 30 s, so
// that overruns are tested after 91 measured seconds instead of 961: the slow level itself still
// runs over its 15-minute window, and is over the limit (about 83.6 dB) from the first song on.
#include "PulseLevelFixture.h"
#include "PulseTestDaemon.h"
#include "PulseTestDevice.h"
#include "TestEnvironment.h"
#include "audio/QMLAudioInterface.h"
#include "records/DataMusicRecordMgr.h"
#include "settings/ApplicationSettings.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace {

using PulseLevel::minuteLines;

const QString microphone = QStringLiteral("automic");
constexpr double songAmplitude = 0.1;   // 84.5 dB with the offset
constexpr double pauseAmplitude = 0.01; // 64.5 dB
const double offset = 84.5 - PulseLevel::toneLevel(0.0, songAmplitude);
constexpr double limitA = 80.0;
constexpr int slowSeconds = 30;
// Overruns are tested once more than this many seconds were measured before the results.
constexpr int testedAfter = slowSeconds + 60;

double toneLevel(double p_amplitude)
{
    return PulseLevel::toneLevel(offset, p_amplitude);
}

// One record of the automatic mode as its file tells it, with the age of the measurement (its
// measured seconds) at its first and last results.
struct Record
{
    int measuredAtStart = 0;
    int measuredAtStop = 0;
    int lAeqOverruns = -1;
    QList<QByteArray> lines; // its minute lines
};

// The records of the continuous file, read at each stop: the newest summary comes first below
// "Resultats", and the record's minute lines are the last ones of the file.
class RecordLog : public QObject
{
public:
    explicit RecordLog(QMLAudioInterface& p_facade) : m_facade(p_facade)
    {
        connect(p_facade.levelModule(), &MusicLevelProcessingModule::musicLevelResultsReady, this,
                [this](const MusicLevelResults& p_results) { m_measured = p_results.measuredSeconds; });
        connect(&p_facade, &QMLAudioInterface::audioRecordingChanged, this, [this] { onRecordingChanged(); });
    }

    QList<Record> records;

private:
    void onRecordingChanged()
    {
        if (m_facade.audioRecording()) {
            records.append(Record());
            records.last().measuredAtStart = m_measured + 1; // the record's first results
            return;
        }
        if (records.isEmpty())
            return;
        Record& record = records.last();
        record.measuredAtStop = m_measured;
        const QString file = DataMusicRecordMgr::instance()->recordFileName();
        const QList<QByteArray> fileLines = LevelTest::readFile(file).split('\n');
        int lineCount = -1;
        for (int i = fileLines.indexOf("Resultats\r"); i >= 0 && i < fileLines.size(); ++i) {
            const QList<QByteArray> fields = fileLines.at(i).trimmed().split(';');
            if (record.lAeqOverruns < 0 && fields.value(0) == "Depassement" && fields.value(1) == "Nombre")
                record.lAeqOverruns = fields.value(2).toInt();
            if (fields.value(0) == "NbLignes") {
                lineCount = fields.value(1).toInt();
                break;
            }
        }
        const QList<QByteArray> all = minuteLines(file);
        record.lines = all.mid(all.size() - qMax(0, lineCount));
    }

    QMLAudioInterface& m_facade;
    int m_measured = 0;
};

// Waits for p_seconds more results (one a second), with room for a loaded machine.
bool measure(PulseLevel::LevelJournal& p_journal, int p_seconds)
{
    const int target = p_journal.levels.size() + p_seconds;
    return QTest::qWaitFor([&] { return p_journal.levels.size() >= target; }, (p_seconds + 30) * 1000);
}

QString describe(const QList<Record>& p_records)
{
    QStringList texts;
    for (const Record& record : p_records) {
        QStringList flags;
        for (const QByteArray& line : record.lines)
            flags.append(QString::fromLatin1(line.split(';').value(1)));
        texts.append(QStringLiteral("measured %1-%2 s: Nombre %3, lines [%4]")
                         .arg(record.measuredAtStart)
                         .arg(record.measuredAtStop)
                         .arg(record.lAeqOverruns)
                         .arg(flags.join(',')));
    }
    return texts.join(QStringLiteral("; "));
}

} // namespace

class TestAutomaticModePulse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VELMIRA_REQUIRE_PULSE_DAEMON();
        // As in the program: record files in the French form.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    }

    void init()
    {
        DataMusicRecordMgr::destroyInstance();
        // A minute line every five seconds.
        DataMusicRecordMgr::setRecordIntervalForTesting(5000);
        ApplicationSettings* settings = PulseLevel::freshVenue();
        settings->setAdultModeEnabled(true);
        settings->setAdultMaxdBA(limitA);
        settings->setAdultMaxdBC(120.0);
        settings->setContinuousModeTriggerValue(75);
        settings->setContinuousModeTriggerTime(2);
        settings->setSlowIntegrationTime(slowSeconds);
        PulseLevel::storeCalibration();

        m_source = std::make_unique<PulseTestDaemon::RemovableSource>(microphone);
        QVERIFY(m_source->add());
        m_tone = std::make_unique<PulseTestDaemon::TonePlayer>();
        QVERIFY(play(pauseAmplitude));
        QTRY_VERIFY_WITH_TIMEOUT((m_device = PulseTestDevice::named(microphone)).has_value(), 10000);
        PulseTestDevice::storeOffset(*m_device, offset);
    }

    void cleanup()
    {
        m_tone.reset();
        m_source.reset();
        m_device.reset();
        DataMusicRecordMgr::setRecordIntervalForTesting(0);
    }

    // Songs of 25 s with pauses of 6 s: each pause ends a record and each song starts one, so that
    // no record lasts the slow window and a minute. The records that start once the measurement has
    // filled the window count the overrun from their first line; between the records the page shows
    // the levels measured, the slow one in the colour of its overrun.
    void recordsRestartedByPausesCountTheirOverruns()
    {
        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([this] { return &*m_device; });
        PulseLevel::LevelJournal journal(facade);
        RecordLog log(facade);
        facade.setRecordMode(QMLAudioInterface::Automatic);
        QVERIFY(facade.audioMeasuring());

        int pausesShown = 0;
        for (int song = 0; song < 5; ++song) {
            QVERIFY(play(songAmplitude));
            QVERIFY(measure(journal, 25));
            QVERIFY2(facade.audioRecording(), qPrintable(describe(log.records)));
            QVERIFY(play(pauseAmplitude));
            QVERIFY(QTest::qWaitFor([&] { return !facade.audioRecording(); }, 10000));
            QVERIFY(measure(journal, 1));
            // Between two records: the levels measured, not a 0 no sound gives.
            QVERIFY2(std::abs(facade.fastLAeq() - toneLevel(pauseAmplitude)) < 1.0,
                     qPrintable(QString::number(facade.fastLAeq())));
            QVERIFY2(facade.slowLAeq() > limitA + DataMusicRecordMgr::overrunMargin,
                     qPrintable(QString::number(facade.slowLAeq())));
            QCOMPARE(facade.slowLAeqThemeIndex(), 3);
            QCOMPARE(facade.fastLAeqThemeIndex(), 1);
            ++pausesShown;
            QVERIFY(measure(journal, 3));
        }
        facade.setRecordMode(QMLAudioInterface::Undefined);
        QCOMPARE(pausesShown, 5);

        const QString records = describe(log.records);
        QCOMPARE(log.records.size(), 5);
        int fullWindowRecords = 0;
        for (const Record& record : log.records) {
            QVERIFY2(!record.lines.isEmpty(), qPrintable(records));
            if (record.measuredAtStart - 1 > testedAfter) {
                // Over the limit from its first results to its last: one overrun, every line flagged.
                ++fullWindowRecords;
                QVERIFY2(record.lAeqOverruns == 1, qPrintable(records));
                for (const QByteArray& line : record.lines)
                    QVERIFY2(line.split(';').value(1) == "1", qPrintable(records));
            } else if (record.measuredAtStop - 1 <= testedAfter) {
                QVERIFY2(record.lAeqOverruns == 0, qPrintable(records));
                for (const QByteArray& line : record.lines)
                    QVERIFY2(line.split(';').value(1) == "0", qPrintable(records));
            }
        }
        // The evening went on long enough to check the records that meet a full window.
        QVERIFY2(fullWindowRecords >= 2, qPrintable(records));
    }

    // One long record started on a fresh measurement: its first lines come before the window is
    // full and flag nothing; from the first results tested on it counts one overrun.
    void oneLongRecordWaitsForTheWindow()
    {
        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([this] { return &*m_device; });
        PulseLevel::LevelJournal journal(facade);
        RecordLog log(facade);
        QVERIFY(play(songAmplitude));
        facade.setRecordMode(QMLAudioInterface::Automatic);
        QVERIFY(measure(journal, testedAfter + 20));
        QVERIFY(facade.audioRecording());
        QVERIFY(play(pauseAmplitude));
        QVERIFY(QTest::qWaitFor([&] { return !facade.audioRecording(); }, 10000));
        facade.setRecordMode(QMLAudioInterface::Undefined);

        const QString records = describe(log.records);
        QCOMPARE(log.records.size(), 1);
        const Record& record = log.records.first();
        QVERIFY2(record.lAeqOverruns == 1, qPrintable(records));
        QVERIFY2(record.lines.size() >= 15, qPrintable(records));
        // A line every five seconds: the first ones come before the window has filled, the last ones
        // after, and once a line is flagged the following ones are too.
        QVERIFY2(record.lines.first().split(';').value(1) == "0", qPrintable(records));
        QVERIFY2(record.lines.at(record.lines.size() - 2).split(';').value(1) == "1", qPrintable(records));
        bool flagged = false;
        for (const QByteArray& line : record.lines.mid(0, record.lines.size() - 1)) {
            const bool over = line.split(';').value(1) == "1";
            QVERIFY2(over || !flagged, qPrintable(records));
            flagged = over;
        }
    }

private:
    bool play(double p_amplitude) { return m_tone->start(1000.0, p_amplitude, 600, m_source->sink()); }

    std::unique_ptr<PulseTestDaemon::RemovableSource> m_source;
    std::unique_ptr<PulseTestDaemon::TonePlayer> m_tone;
    std::optional<AdvancedAudioDeviceInfo> m_device;
};

VELMIRA_TEST_MAIN(TestAutomaticModePulse)
#include "tst_automaticmode_pulse.moc"
