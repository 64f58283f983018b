// The whole program in the automatic mode, as a venue runs it through an evening: a quiet room
// below the trigger, then loud music over the limit, then the microphone unplugged for more than
// a minute and plugged in again. Between two records the Measurement page shows the levels
// measured, with the sign that nothing is recorded until the trigger; a record starts with the
// music; and the Real-time page leaves the minute that was not measured as a gap. The microphone
// is a source of the test's own ("eveningmic"), so that it can be unplugged.
#include "AutomationClient.h"
#include "LevelTestSupport.h"
#include "ProgramRun.h"
#include "PulseTestDaemon.h"
#include "ReadyVenue.h"
#include "TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QtTest>

#include <cmath>

class TestAutomaticEvening : public QObject
{
    Q_OBJECT

private:
    // A full-scale sine reads 100 dB: the room at 66 dB(A), the music at 94.
    static constexpr double roomAmplitude = 0.02;
    static constexpr double musicAmplitude = 0.5;

    ProgramRun::Home m_home;
    std::unique_ptr<QProcess> m_program;
    std::unique_ptr<PulseTestDaemon::RemovableSource> m_microphone;
    AutomationClient m_driver;
    PulseTestDaemon::TonePlayer m_tone;

    QString path(const QString& p_relative) const { return m_home.path(p_relative); }

    // The venue with its room's calibration, the test's microphone chosen and calibrated, the
    // automatic recording chosen, its trigger at 75 dB(A) for 2 s, the adult limit 80 dB(A).
    void prepareVenue()
    {
        ReadyVenue::write(m_home, QStringLiteral("eveningmic"), -6.0);
        QSettings settings(m_home.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("General/InputDeviceId"), QStringLiteral("eveningmic"));
        settings.setValue(QStringLiteral("General/AdultModeEnabled"), true);
        settings.setValue(QStringLiteral("General/Adult/MaxdBA"), 80);
        settings.setValue(QStringLiteral("ConcertMode/Enabled"), false);
        settings.setValue(QStringLiteral("ContinuousMode/TriggerValue"), 75);
        settings.setValue(QStringLiteral("ContinuousMode/TriggerTime"), 2);
    }

    bool play(double p_amplitude) { return m_tone.start(1000, p_amplitude, 900, m_microphone->sink()); }

    double audio(const QString& p_property) { return m_driver.context("QMLAudio", p_property).toDouble(); }

    QByteArray log() const
    {
        const QStringList logs = m_home.logFiles();
        return logs.isEmpty() ? QByteArray() : LevelTest::readFile(m_home.logs() + "/" + logs.first());
    }

    // Closes the information dialog that a message opened, if one is open.
    void closeMessage()
    {
        if (m_driver.read("infoDialog", "opened").toBool())
            m_driver.dialogButton("infoDialog", AutomationClient::Ok);
    }

private slots:
    void initTestCase()
    {
        VELMIRA_REQUIRE_PULSE_DAEMON();
        QVERIFY(m_home.root.isValid());
        QVERIFY(m_home.makeFolders({"share/VELMIRA", "share/Orvane"}));
        QDir(SCREENSHOT_DIR).removeRecursively();
        QVERIFY(QDir().mkpath(SCREENSHOT_DIR));
        m_microphone = std::make_unique<PulseTestDaemon::RemovableSource>(QStringLiteral("eveningmic"));
        QVERIFY(m_microphone->add());
        prepareVenue();
    }

    void cleanupTestCase()
    {
        qInfo("The program's log:\n%s", log().constData());
        m_tone.stop();
        if (m_program && m_program->state() != QProcess::NotRunning) {
            m_program->kill();
            m_program->waitForFinished();
        }
        m_microphone.reset();
    }

    void eveningInTheAutomaticMode()
    {
        QVERIFY(play(roomAmplitude));
        m_program = ProgramRun::start(m_home.automatedEnvironment());
        QVERIFY(m_program->waitForStarted(10000));
        QVERIFY2(m_driver.connectTo(m_home.automationSocket(), 60000), "the program did not listen");
        QVERIFY(AutomationClient::waitFor([&] { return m_driver.item("mainSwipeView")["visible"].toBool(); },
                                          60000));
        QVERIFY(AutomationClient::waitFor(
            [&] { return m_driver.context("QMLAudio", "recordState").toInt() == 7; }, 30000));

        // The quiet room: measured and shown, nothing recorded, and the page says why.
        m_driver.click("autoButton");
        QCOMPARE(m_driver.context("QMLAudio", "recordMode").toInt(), 2);
        QVERIFY(AutomationClient::waitFor([&] { return audio("fastLAeq") > 50; }, 20000));
        QTest::qWait(3000);
        QVERIFY2(std::abs(audio("fastLAeq") - 66.0) < 1.0, qPrintable(QString::number(audio("fastLAeq"))));
        QVERIFY(audio("slowLAeq") > 50);
        QCOMPARE(m_driver.context("QMLAudio", "slowLAeqThemeIndex").toInt(), 1);
        QVERIFY(!m_driver.context("QMLAudio", "audioRecording").toBool());
        QVERIFY(m_driver.item("automaticNotice")["visible"].toBool());
        QCOMPARE(
            m_driver.read("automaticNotice", "text").toString(),
            QStringLiteral("Mode automatique : rien n'est enregistré tant que le LAeq rapide ne reste pas "
                           "au-dessus de 75 dB(A) pendant 2 s."));
        closeMessage();
        m_driver.grab(QStringLiteral(SCREENSHOT_DIR "/automatic-1-between-records.png"));

        // The music: a record starts, the sign goes.
        QVERIFY(play(musicAmplitude));
        QVERIFY(AutomationClient::waitFor(
            [&] { return m_driver.context("QMLAudio", "audioRecording").toBool(); }, 15000));
        QVERIFY(AutomationClient::waitFor(
            [&] { return !m_driver.item("automaticNotice")["visible"].toBool(); }, 5000));
        // The first chart point, a minute after the first levels.
        QVERIFY(AutomationClient::waitFor(
            [&] { return m_driver.context("QMLAudio", "realTimeModel.xMax").toInt() > 0; }, 75000));
        QCOMPARE(m_driver.context("QMLAudio", "slowLAeqThemeIndex").toInt(), 3);
        closeMessage();
        m_driver.grab(QStringLiteral(SCREENSHOT_DIR "/automatic-2-recording.png"));

        // Unplugged for more than a minute: the record ends; plugged in again, the chart goes on
        // after a gap.
        QVERIFY(m_microphone->remove());
        QVERIFY(AutomationClient::waitFor(
            [&] { return !m_driver.context("QMLAudio", "lostMicrophone").toString().isEmpty(); }, 20000));
        QVERIFY(AutomationClient::waitFor(
            [&] { return !m_driver.context("QMLAudio", "audioRecording").toBool(); }, 20000));
        closeMessage();
        QTest::qWait(65000);
        QVERIFY(m_microphone->add());
        QVERIFY(play(musicAmplitude));
        QVERIFY(AutomationClient::waitFor(
            [&] { return m_driver.context("QMLAudio", "lostMicrophone").toString().isEmpty(); }, 20000));
        QVERIFY2(
            AutomationClient::waitFor(
                [&] {
                    return m_driver.context("QMLAudio", "realTimeModel.segmentStarts").toArray() ==
                           QJsonArray{1};
                },
                20000),
            qPrintable(QJsonDocument(m_driver.context("QMLAudio", "realTimeModel.segmentStarts").toArray())
                           .toJson(QJsonDocument::Compact)));
        QVERIFY(AutomationClient::waitFor(
            [&] { return m_driver.context("QMLAudio", "audioRecording").toBool(); }, 15000));
        closeMessage();
        m_driver.click("pageButton4");
        QTest::qWait(1500);
        m_driver.grab(QStringLiteral(SCREENSHOT_DIR "/automatic-3-real-time-gap.png"));

        m_driver.click("pageButton3");
        m_driver.click("autoButton");
        QVERIFY(AutomationClient::waitFor(
            [&] { return m_driver.context("QMLAudio", "recordMode").toInt() == -1; }, 10000));
    }
};

VELMIRA_TEST_MAIN(TestAutomaticEvening)
#include "tst_automaticevening.moc"
