// The measured microphone's volume moved while measuring, as the desktop's input slider moves it
// (pactl set-source-volume): down, up, past 100 %, several times, one move after another as a
// slider dragged sends them; and the microphone muted, as a laptop's mic-mute key or the desktop's
// mute button does (pactl set-source-mute), also before measuring starts. A 94 dB tone plays all
// along; every level of a rehearsal and every line of a concert's record must stay within 0.1 dB of
// it, and the volume and the mute must end where measuring set them. The microphone is a source of
// the test's own ("volumemic", on the test daemon), so that the other tests' microphone keeps its
// volume.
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
#include <functional>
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
        m_messages.clear();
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
        // Each group is played one move after another, then three seconds are measured.
        const QList<QStringList> moves{
            {"50%"}, {"100%"}, {"30%"}, {"150%"}, {"10%", "120%", "60%", "100%", "40%"}, {"130%"}, {"70%"}};
        measureThrough(mode, "set-source-volume", moves, sourceVolume, QStringLiteral("100%"));
        if (QTest::currentTestFailed())
            return;
        // The user is told once that the program manages the volume.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().startsWith(QStringLiteral("Input volume managed by the program : ")),
                 qPrintable(m_messages.first()));
        QCOMPARE(sourceVolume(), QStringLiteral("100%"));
    }

    // The mute switched on, once for good, on and off again at once (a key pressed twice), and
    // on, off and on; or on already when measuring starts. The program switches it off at once
    // each time and leaves out what was captured around it: the tone reads 94 dB in every level
    // and every record line (a mute left on made them "-", and the seconds around it read
    // low), and the microphone ends unmuted.
    void muteIsHeldOff_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("mutedAtStart");
        QTest::newRow("rehearsal") << int(QMLAudioInterface::Rehearsals) << false;
        QTest::newRow("concert") << int(QMLAudioInterface::Concert) << false;
        QTest::newRow("rehearsal, muted before it starts") << int(QMLAudioInterface::Rehearsals) << true;
    }

    void muteIsHeldOff()
    {
        QFETCH(int, mode);
        QFETCH(bool, mutedAtStart);
        struct Unmute
        {
            ~Unmute() { PulseTestDaemon::pactl({"set-source-mute", microphone, "0"}); }
        } unmute;
        if (mutedAtStart)
            QVERIFY(PulseTestDaemon::pactl({"set-source-mute", microphone, "1"}));
        const QList<QStringList> mutes{{"1"}, {"1", "0"}, {"1", "0", "1"}, {"toggle"}};
        measureThrough(
            mode, "set-source-mute", mutes, [] { return PulseTestDaemon::sourceMute(microphone); },
            QStringLiteral("no"));
        if (QTest::currentTestFailed())
            return;
        // The user is told once that the program keeps the microphone on.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().startsWith(QStringLiteral("Input mute managed by the program : ")),
                 qPrintable(m_messages.first()));
        QCOMPARE(PulseTestDaemon::sourceMute(microphone), QStringLiteral("no"));
        QCOMPARE(sourceVolume(), QStringLiteral("100%"));
    }

private:
    // Measures in p_mode (rehearsals or a concert) the tone, whose first three seconds must read
    // it, while the groups of p_changes are given to pactl's p_command one after another; after
    // each group three seconds must read the tone, and p_state must come back to p_held. Then
    // every level of every second and every minute line of a concert's record must read the tone,
    // with no overrun. The facade's messages are left in m_messages.
    void measureThrough(int p_mode, const QString& p_command, const QList<QStringList>& p_changes,
                        const std::function<QString()>& p_state, const QString& p_held)
    {
        const bool concert = p_mode == QMLAudioInterface::Concert;
        // A minute line every two seconds.
        DataMusicRecordMgr::setRecordIntervalForTesting(2000);
        DataMusicRecordMgr* records = DataMusicRecordMgr::instance();
        QMLAudioInterface facade;
        facade.setCurrentDeviceSource([this] { return &*m_device; });
        Journal journal(facade);
        facade.setEventName(QStringLiteral("Evening"));
        facade.setRecordMode(QMLAudioInterface::RecordMode(p_mode));
        QCOMPARE(facade.recordState(), M::Measurement);
        QCOMPARE(facade.audioRecording(), concert);
        QVERIFY(journal.waitForMoreLevels(3));
        QVERIFY2(journal.wrongLevels().isEmpty(), qPrintable(journal.wrongLevels()));

        for (const QStringList& group : p_changes) {
            for (const QString& change : group)
                QVERIFY(PulseTestDaemon::pactl({p_command, microphone, change}));
            QVERIFY(journal.waitForMoreLevels(3));
            QVERIFY2(journal.wrongLevels().isEmpty(),
                     qPrintable(group.join(' ') + ": " + journal.wrongLevels()));
            QTRY_COMPARE_WITH_TIMEOUT(p_state(), p_held, 5000);
        }
        QVERIFY(journal.waitForMoreLevels(2));
        const QString file = records->recordFileName();
        if (concert)
            QTRY_VERIFY_WITH_TIMEOUT(minuteLines(file).size() >= 10, 20000);
        facade.setRecordMode(QMLAudioInterface::Undefined);
        QVERIFY(!facade.audioMeasuring());
        m_messages = journal.messages;

        // Every level of every second: uncorrected, fast, slow, one-minute, fast LCeq.
        QVERIFY2(journal.wrongLevels().isEmpty(), qPrintable(journal.wrongLevels()));
        QVERIFY(journal.levels.size() >= 3 * p_changes.size() + 5);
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

    QStringList m_messages;
    std::unique_ptr<PulseTestDaemon::RemovableSource> m_source;
    std::unique_ptr<PulseTestDaemon::TonePlayer> m_tone;
    std::optional<AdvancedAudioDeviceInfo> m_device;
};

VELMIRA_TEST_MAIN(TestVolumeHoldPulse)
#include "tst_volumehold_pulse.moc"
