// The measured microphone's volume moved while measuring, as the desktop's input slider moves it
// (pactl set-source-volume): down, up, past 100 %, several times, one move after another as a
// slider dragged sends them. A 94 dB tone plays all along; every level of a rehearsal and every
// line of a concert's record must stay within 0.1 dB of it, and the volume must end where
// measuring set it. The microphone is a source of the test's own ("volumemic", on the test daemon),
// so that the other tests' microphone keeps its volume.
#include "FreshStore.h"
#include "LevelTestSupport.h"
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

const QString microphone = QStringLiteral("volumemic");
// The tone: peak amplitude 0.1 (-23.01 dBFS as a mean square), read with an offset that makes it
// 94.00 dB.
constexpr double amplitude = 0.1;
constexpr double toneDb = 94.0;
const double offset = toneDb - 20.0 * std::log10(amplitude) - 10.0 * std::log10(0.5);

bool isTone(double p_level)
{
    return std::abs(p_level - toneDb) <= 0.1;
}

// The numbers of a line of a record file (';' between columns, decimal comma).
QList<double> numbers(const QByteArray& p_line, int p_first, int p_count)
{
    const QList<QByteArray> fields = p_line.split(';');
    QList<double> values;
    for (int i = p_first; i < p_first + p_count && i < fields.size(); ++i)
        values.append(QByteArray(fields.at(i)).replace(',', '.').toDouble());
    return values;
}

// The minute lines of a record file: they begin with the time of the line.
QList<QByteArray> minuteLines(const QString& p_file)
{
    static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d;"));
    QList<QByteArray> lines;
    for (const QByteArray& line : LevelTest::readFile(p_file).split('\n')) {
        if (time.match(QString::fromLatin1(line)).hasMatch())
            lines.append(line.trimmed());
    }
    return lines;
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

// Every level result of the level module (A-weighted levels and the fast LCeq), and the messages.
class Journal : public QObject
{
public:
    explicit Journal(QMLAudioInterface& p_facade)
    {
        connect(p_facade.levelModule(), &M::musicLevelResultsReady, this,
                [this](const MusicLevelResults& p_r) {
                    levels.append({p_r.origLAeq, p_r.fastLAeq, p_r.minuteLAeq, p_r.slowLAeq, p_r.fastLCeq});
                });
        connect(&p_facade, &QMLAudioInterface::error, this,
                [this](const QString& p_text) { messages.append(p_text); });
    }

    bool waitForMoreLevels(int p_count)
    {
        const int target = levels.size() + p_count;
        return QTest::qWaitFor([&] { return levels.size() >= target; }, 30000);
    }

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

    QList<QVector<double>> levels;
    QStringList messages;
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
        ApplicationSettings* settings = FreshStore::start();
        LevelTest::clearCalibrationFolder();
        settings->setEstablishment(QStringLiteral("Club"));
        settings->addRoom(QStringLiteral("Main hall"));
        settings->setRoomIndex(0);
        settings->setInputDeviceSampleRate(48000);
        settings->setInputDeviceSampleSize(16);
        // The tone is 6 dB under the limit: no second of it is an overrun.
        settings->setAdultModeEnabled(true);
        settings->setAdultMaxdBA(100.0);
        // A complete calibration of the room with corrections of 0 dB.
        const QVector<double> zeros(10, 0.0);
        LevelTest::writeFile(
            LevelTest::calibrationFolder() +
                QStringLiteral("/musiccalibration_2024_02_01_18_30_00_Main hall.txt"),
            LevelTest::completeCalibration("Club", "Main hall", "DEV-1", {80.0, 81.0}, zeros, zeros, zeros),
            QDateTime::currentDateTime().addDays(-1));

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

        // Every level of every second: uncorrected, fast, one-minute, slow, fast LCeq.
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
