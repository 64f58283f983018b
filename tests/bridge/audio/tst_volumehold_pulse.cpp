// The measured microphone's volume moved while measuring, as the desktop's input slider moves it
// (pactl set-source-volume): down, up, past 100 %, several times, one move after another as a
// slider dragged sends them. A 94 dB tone plays all along; every level of a rehearsal and every
// line of a concert's record must stay within 0.1 dB of it, and the volume must end where
// measuring set it. The microphone is a source of the test's own ("volumemic", on the test daemon),
// so that the other tests' microphone keeps its volume.
#include "PulseLevelFixture.h"
#include "PulseTestDaemon.h"
#include "PulseTestDevice.h"
#include "TestEnvironment.h"
#include "audio/QMLAudioInterface.h"
#include "records/DataMusicRecordMgr.h"
#include "settings/ApplicationSettings.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>

using M = MusicLevelProcessingModule;

namespace {

using PulseLevel::minuteLines;
using PulseLevel::numbers;

const QString microphone = QStringLiteral("volumemic");
// The tone: peak amplitude 0.1 (-23.01 dBFS as a mean square), read with an offset that makes it
// 94.00 dB.
constexpr double amplitude = 0.1;
constexpr double toneDb = 94.0;
const double offset = toneDb - PulseLevel::toneLevel(0.0, amplitude);

bool isTone(double p_level)
{
    return std::abs(p_level - toneDb) <= 0.1;
}

// The source's volume as pactl shows it ("100%"), of its first channel.
QString sourceVolume()
{
    QString output;
    if (!PulseTestDaemon::pactl({"get-source-volume", microphone}, &output))
        return QString();
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("(\\d+)%")).match(output);
    return match.hasMatch() ? match.captured(0) : output;
}

// Every level result of the level module and every message, with what the checks ask of them.
class Journal : public PulseLevel::LevelJournal
{
public:
    using LevelJournal::LevelJournal;

    // The A-weighted levels that are not the tone's, for a failing test's message.
    QString wrongLevels() const
    {
        QStringList wrong;
        for (int i = 0; i < levels.size(); ++i) {
            for (int j = 0; j < levels.at(i).size(); ++j) {
                if (!isTone(levels.at(i).at(j)))
                    wrong.append(QStringLiteral("second %1: %2").arg(i).arg(levels.at(i).at(j), 0, 'f', 2));
            }
        }
        return wrong.join(QStringLiteral(", "));
    }

    int messagesStartingWith(const QString& p_start) const
    {
        return int(std::count_if(messages.cbegin(), messages.cend(),
                                 [&](const QString& p_message) { return p_message.startsWith(p_start); }));
    }
};

} // namespace

class TestVolumeHoldPulse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VELMIRA_REQUIRE_PULSE_DAEMON();
        // As in the program: record and calibration files in the French form.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    }

    void init()
    {
        DataMusicRecordMgr::destroyInstance();
        DataMusicRecordMgr::setRecordIntervalForTesting(0);
        ApplicationSettings* settings = PulseLevel::freshVenue();
        // The tone is 6 dB under the limit: no second of it is an overrun.
        settings->setAdultModeEnabled(true);
        settings->setAdultMaxdBA(100.0);
        PulseLevel::storeCalibration();

        m_source = std::make_unique<PulseTestDaemon::RemovableSource>(microphone);
        QVERIFY(m_source->add());
        QVERIFY(PulseTestDaemon::pactl({"set-source-volume", microphone, "100%"}));
        m_tone = std::make_unique<PulseTestDaemon::TonePlayer>();
        QVERIFY(m_tone->start(1000.0, amplitude, 300, m_source->sink()));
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

    // Moves of the slider, in both directions, some alone and some in a burst; whatever they do,
    // the tone reads 94 dB in every level and every record line, and the volume ends at 100 %.
    void levelsStayThoseOfTheTone_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("rehearsal") << int(QMLAudioInterface::Rehearsals);
        QTest::newRow("concert") << int(QMLAudioInterface::Concert);
    }

    void levelsStayThoseOfTheTone()
    {
        QFETCH(int, mode);
        const bool concert = mode == QMLAudioInterface::Concert;
        // A minute line every two seconds.
        DataMusicRecordMgr::setRecordIntervalForTesting(2000);
        DataMusicRecordMgr* records = DataMusicRecordMgr::instance();
        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([this] { return &*m_device; });
        Journal journal(facade);
        facade.setEventName(QStringLiteral("Evening"));
        facade.setRecordMode(QMLAudioInterface::RecordMode(mode));
        QCOMPARE(facade.recordState(), M::Measurement);
        QCOMPARE(facade.audioRecording(), concert);
        QVERIFY(journal.waitForMoreLevels(3));
        QVERIFY2(journal.wrongLevels().isEmpty(), qPrintable(journal.wrongLevels()));

        // Each group is played one move after another, then three seconds are measured.
        const QList<QStringList> moves{
            {"50%"}, {"100%"}, {"30%"}, {"150%"}, {"10%", "120%", "60%", "100%", "40%"}, {"130%"}, {"70%"}};
        for (const QStringList& group : moves) {
            for (const QString& volume : group)
                QVERIFY(PulseTestDaemon::pactl({"set-source-volume", microphone, volume}));
            QVERIFY(journal.waitForMoreLevels(3));
            QVERIFY2(journal.wrongLevels().isEmpty(),
                     qPrintable(group.join(' ') + ": " + journal.wrongLevels()));
            QTRY_COMPARE_WITH_TIMEOUT(sourceVolume(), QStringLiteral("100%"), 5000);
        }
        QVERIFY(journal.waitForMoreLevels(2));
        const QString file = records->recordFileName();
        if (concert)
            QTRY_VERIFY_WITH_TIMEOUT(minuteLines(file).size() >= 10, 20000);
        facade.setRecordMode(QMLAudioInterface::Undefined);
        QVERIFY(!facade.audioMeasuring());

        // Every level of every second: uncorrected, fast, slow, one-minute, fast LCeq.
        QVERIFY2(journal.wrongLevels().isEmpty(), qPrintable(journal.wrongLevels()));
        QVERIFY(journal.levels.size() >= 20);
        // The user is told once that the program manages the volume.
        QCOMPARE(journal.messagesStartingWith(QStringLiteral("Input volume managed by the program : ")), 1);
        QCOMPARE(journal.messages.size(), 1);
        QCOMPARE(sourceVolume(), QStringLiteral("100%"));

        if (!concert)
            return;
        // Every minute line of the record reads the tone, and no overrun was counted.
        const QList<QByteArray> lines = minuteLines(file);
        QVERIFY(lines.size() >= 10);
        for (const QByteArray& line : lines) {
            QCOMPARE(line.split(';').value(1), QByteArray("0"));
            for (double level : numbers(line, 2, 5))
                QVERIFY2(level == 0.0 || isTone(level), line.constData());
        }
    }

private:
    std::unique_ptr<PulseTestDaemon::RemovableSource> m_source;
    std::unique_ptr<PulseTestDaemon::TonePlayer> m_tone;
    std::optional<AdvancedAudioDeviceInfo> m_device;
};

VELMIRA_TEST_MAIN(TestVolumeHoldPulse)
#include "tst_volumehold_pulse.moc"
