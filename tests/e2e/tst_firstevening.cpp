#include "AutomationClient.h"
#include "ProgramRun.h"
#include "PulseTestDaemon.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

// The program as a venue's sound engineer meets it on a first evening: the built velmira, started
// as ./scripts/run.sh starts it, in a home folder of its own, driven through its window (clicks at
// the centres of its controls, keys) by the automation hook only tests switch on. A 1 kHz tone
// played into the test daemon's microphone stands for the calibrator and for the music measured; a
// chord of one tone in each octave band stands for the music of the correction steps, which must
// fill every band.
// The functions run in order, each going on from where the previous left the program; a picture
// of each step is kept in SCREENSHOT_DIR.
class TestFirstEvening : public QObject
{
    Q_OBJECT

private:
    // The calibrator's tone and the music's, at known amplitudes (1 = full scale), and the amplitude
    // of each tone of the correction steps' chord (ten of them stay below full scale).
    static constexpr double calibratorAmplitude = 0.5;
    static constexpr double musicAmplitude = 0.95;
    static constexpr double chordAmplitude = 0.09;
    // A tone of the chord in its own octave band (A and C weighting are 0 dB at 1 kHz, and the
    // neighbouring tones leak more than 100 dB below it into that band).
    static double chordBandLevel() { return 94.0 + 20.0 * std::log10(chordAmplitude / calibratorAmplitude); }
    // The same chord in the room and at the console: the correction is neutral, so the level shown
    // is the calibrator's 94 dB moved by the amplitude ratio.
    static double expectedLevel() { return 94.0 + 20.0 * std::log10(musicAmplitude / calibratorAmplitude); }

    const QString venue = QStringLiteral("Le Petit Théâtre");
    const QString room = QStringLiteral("Grande salle");
    const QString event = QStringLiteral("Soirée Jazz");
    const QString eventAsStored = QStringLiteral("Soiree Jazz");

    // Record states and modes as the program numbers them.
    enum State
    {
        RoomCalibration = 1,
        RoomCalibrationDone = 3,
        RoomCalibrationValidated = 4,
        ConsoleCalibration = 5,
        ConsoleCalibrationDone = 6,
        ReadyForMeasurement = 7,
        Measurement = 8
    };
    enum Mode
    {
        NoMode = -1,
        Concert = 0,
        Rehearsals = 1
    };

    ProgramRun::Home m_home;
    std::unique_ptr<QProcess> m_program;
    std::unique_ptr<AutomationClient> m_driver;
    PulseTestDaemon::TonePlayer m_tone;
    QElapsedTimer m_runTime;

    QString path(const QString& p_relative) const { return m_home.path(p_relative); }
    QString desktop() const { return path("home/Desktop/VELMIRA"); }
    QString socketPath() const { return path("automation/velmira"); }

    // The environment ./scripts/run.sh gives the program (the caller's own) with the home and
    // runtime folders of this evening, driven through the automation hook instead of reporting
    // through the start-up probe.
    std::unique_ptr<QProcess> start() const
    {
        QProcessEnvironment environment = m_home.environment();
        environment.remove("VELMIRA_STARTUP_PROBE");
        environment.insert("VELMIRA_AUTOMATION", socketPath());
        return ProgramRun::start(environment);
    }

    // Starts the program and connects to it once its window is there.
    bool startAndConnect()
    {
        // A program left running by a failed step must not answer for the next one.
        if (m_program && m_program->state() != QProcess::NotRunning) {
            m_program->kill();
            m_program->waitForFinished();
        }
        m_program = start();
        if (!m_program->waitForStarted(10000))
            return false;
        m_driver = std::make_unique<AutomationClient>();
        if (!m_driver->connectTo(socketPath(), 60000))
            return false;
        return AutomationClient::waitFor(
            [this] { return m_driver->item("mainSwipeView")["visible"].toBool(); }, 60000);
    }

    void screenshot(const QString& p_name, bool p_screen = false)
    {
        // The pointer away from the controls, so that no hover colours the picture.
        m_driver->grab(QStringLiteral(SCREENSHOT_DIR "/") + p_name + ".png", p_screen);
    }

    int recordState() { return m_driver->context("QMLAudio", "recordState").toInt(-100); }
    int recordMode() { return m_driver->context("QMLAudio", "recordMode").toInt(-100); }

    bool waitForState(int p_state, int p_timeoutMs)
    {
        return AutomationClient::waitFor([&] { return recordState() == p_state; }, p_timeoutMs);
    }

    // Shows a page through its lateral button and waits until the swipe view has settled on it.
    void showPage(int p_index)
    {
        m_driver->click("pageButton" + QString::number(p_index));
        QVERIFY(AutomationClient::waitFor(
            [&] {
                const double width = m_driver->read("mainSwipeView", "contentItem.width").toDouble();
                const double x = m_driver->read("mainSwipeView", "contentItem.contentX").toDouble();
                return m_driver->read("", "currentIndex").toInt() == p_index &&
                       std::abs(x - p_index * width) < 1 &&
                       !m_driver->read("mainSwipeView", "contentItem.moving").toBool();
            },
            10000));
    }

    QString infoMessage()
    {
        if (!AutomationClient::waitFor([&] { return m_driver->read("infoDialog", "opened").toBool(); },
                                       30000))
            return {};
        const QString text = m_driver->read("infoDialog/dialogText", "text").toString();
        m_driver->dialogButton("infoDialog", AutomationClient::Ok);
        return text;
    }

    // Clicks into a text field and types; the field's text afterwards.
    QString typeInto(const QString& p_field, const QString& p_text)
    {
        m_driver->click(p_field);
        m_driver->type(p_text);
        return m_driver->read(p_field, "text").toString();
    }

    static QStringList filesBelow(const QString& p_folder, const QStringList& p_patterns)
    {
        QStringList files;
        QDirIterator it(p_folder, p_patterns, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        return files;
    }

    static QString readText(const QString& p_path)
    {
        QFile file(p_path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Ends the program through the drawer's Quit entry and the quit dialog; its exit code.
    int quitThroughDialog()
    {
        m_driver->click("menuButton");
        if (!AutomationClient::waitFor(
                [&] { return m_driver->read("menuPanel", "position").toDouble() == 1.0; }, 5000))
            return -3000;
        m_driver->click("quitEntry");
        if (!AutomationClient::waitFor([&] { return m_driver->read("quitDialog", "opened").toBool(); }, 5000))
            return -3001;
        screenshot("12-quit-dialog");
        m_driver->dialogButton("quitDialog", AutomationClient::Yes, false);
        if (!m_program->waitForFinished(60000)) {
            m_program->kill();
            m_program->waitForFinished();
            return -1000;
        }
        return m_program->exitStatus() == QProcess::NormalExit ? m_program->exitCode() : -2000;
    }

private slots:
    void initTestCase()
    {
        VELMIRA_REQUIRE_PULSE_DAEMON();
        QVERIFY(PulseTestDaemon::resetVolumes());
        QVERIFY(m_home.root.isValid());
        // The program's data folders: the home, the desktop, the machine-wide data folder, and a
        // private folder for the automation socket (the home makes the runtime folder).
        for (const char* folder :
             {"home/.local/share", "home/.config", "home/.cache", "home/Desktop", "share"})
            QVERIFY(QDir().mkpath(path(folder)));
        QVERIFY(QDir().mkpath(path("automation")));
        QVERIFY(QFile::setPermissions(path("automation"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QDir(SCREENSHOT_DIR).removeRecursively();
        QVERIFY(QDir().mkpath(SCREENSHOT_DIR));
        m_runTime.start();
    }

    void cleanupTestCase()
    {
        m_tone.stop();
        if (m_program && m_program->state() != QProcess::NotRunning) {
            m_program->kill();
            m_program->waitForFinished();
        }
        qInfo("Run time of the evening: %lld s", m_runTime.elapsed() / 1000);
    }

    void firstStartCalibratesTheMicrophone()
    {
        QVERIFY2(startAndConnect(), "the program did not show its window");
        // No room yet: the Profile page; no microphone calibrated.
        QCOMPARE(m_driver->read("", "currentIndex").toInt(), 0);
        QCOMPARE(m_driver->context("QMLAudioDevicesInfo", "currentDevice.name").toString(),
                 QStringLiteral("testmic"));
        QCOMPARE(m_driver->context("QMLAudioDevicesInfo", "currentDevice.calibrated").toBool(), false);
        screenshot("01-first-start");

        showPage(1);
        QCOMPARE(m_driver->read("deviceNameLabel", "text").toString(), QStringLiteral("testmic"));
        QVERIFY(m_tone.start(1000, calibratorAmplitude, 900));
        m_driver->click("manualTab");
        QVERIFY(AutomationClient::waitFor(
            [&] { return m_driver->read("calibrationTabBar", "currentIndex").toInt() == 1; }, 5000));
        m_driver->click("calibrationButtonId");
        QVERIFY(m_driver->context("QMLAudioDevicesInfo", "calibrationStarted").toBool());
        QVERIFY(AutomationClient::waitFor(
            [&] { return m_driver->context("QMLAudioDevicesInfo", "calibrationResultAvailable").toBool(); },
            30000));
        // A few seconds of the steady tone: -9.03 dBFS.
        QVERIFY(AutomationClient::waitFor(
            [&] {
                return std::abs(m_driver->context("QMLAudioDevicesInfo", "dbFS").toDouble() + 9.031) < 0.05;
            },
            30000));
        // Calibrate is enabled once the tone has been steady for three seconds.
        QVERIFY(AutomationClient::waitFor(
            [&] { return m_driver->item("applyCalibrationButton")["enabled"].toBool(); }, 15000));
        screenshot("02-settings-94dB-measured");

        m_driver->click("applyCalibrationButton");
        QVERIFY(m_driver->context("QMLAudioDevicesInfo", "currentDevice.calibrated").toBool());
        const double sensitivity =
            m_driver->context("QMLAudioDevicesInfo", "currentDevice.sensitivity").toDouble();
        // The sensitivity is in the machine-wide device store.
        const QString deviceId = m_driver->context("QMLAudioDevicesInfo", "currentDevice.id").toString();
        const QStringList stores = filesBelow(path("share"), {"lib.ini"});
        QCOMPARE(stores.size(), 1);
        QSettings store(stores.first(), QSettings::IniFormat);
        QVERIFY2(std::abs(store.value(deviceId + "/sensitivity").toDouble() - sensitivity) < 1e-9,
                 qPrintable(readText(stores.first())));
        // The same tone now reads 94 dB.
        QVERIFY(AutomationClient::waitFor(
            [&] { return std::abs(m_driver->context("QMLAudioDevicesInfo", "leq").toDouble() - 94) < 0.1; },
            15000));
        screenshot("03-settings-calibrated");
        m_driver->click("calibrationButtonId");
        QVERIFY(!m_driver->context("QMLAudioDevicesInfo", "calibrationStarted").toBool());
    }

    void profileNamesTheVenueAndItsRoom()
    {
        QVERIFY(m_program && m_program->state() == QProcess::Running);
        showPage(0);
        QCOMPARE(typeInto("establishmentTextField", venue), venue);
        QCOMPARE(typeInto("streetNameTextField", "12 rue des Lilas"), QStringLiteral("12 rue des Lilas"));
        QCOMPARE(typeInto("postalCodeTextField", "69001"), QStringLiteral("69001"));
        QCOMPARE(typeInto("cityTextField", "Lyon"), QStringLiteral("Lyon"));
        QCOMPARE(typeInto("countryTextField", "France"), QStringLiteral("France"));
        screenshot("04a-profile-typed");
        m_driver->click("profileSaveButton");
        QVERIFY(AutomationClient::waitFor(
            [&] { return m_driver->read("validationDialog", "opened").toBool(); }, 5000));
        m_driver->dialogButton("validationDialog", AutomationClient::Yes);
        QCOMPARE(m_driver->context("AppSettings", "establishment").toString(), venue);
        QCOMPARE(m_driver->context("AppSettings", "city").toString(), QStringLiteral("Lyon"));
        QCOMPARE(m_driver->read("headerToolBar/establishmentLabel", "text").toString(), venue);
        QVERIFY(!m_driver->item("profileSaveButton")["enabled"].toBool());

        m_driver->click("addRoomButton");
        QVERIFY(AutomationClient::waitFor([&] { return m_driver->read("roomNameDialog", "opened").toBool(); },
                                          5000));
        m_driver->type(room);
        m_driver->key("Return");
        QVERIFY(AutomationClient::waitFor(
            [&] { return !m_driver->read("roomNameDialog", "visible").toBool(); }, 5000));
        QVERIFY(
            AutomationClient::waitFor([&] { return m_driver->item("roomRow0")["visible"].toBool(); }, 5000));
        m_driver->click("roomRow0");
        QCOMPARE(m_driver->context("AppSettings", "currentRoom").toString(), room);
        QCOMPARE(m_driver->read("headerToolBar/roomLabel", "text").toString(), room);
        screenshot("04-profile");
    }

    void correctionWritesTheRoomCalibration()
    {
        QVERIFY(m_program && m_program->state() == QProcess::Running);
        showPage(2);
        QVERIFY(m_driver->item("roomCalibrationButton")["enabled"].toBool());
        // Music in every octave band for both steps; a lone tone leaves bands without signal, which
        // the validation refuses.
        QVERIFY(m_tone.startChord(PulseTestDaemon::TonePlayer::octaves(chordAmplitude), 900));
        // Room step: as long as the engineer wants, here 15 s of the chord.
        m_driver->click("roomCalibrationButton");
        QCOMPARE(recordState(), int(RoomCalibration));
        QVERIFY(AutomationClient::waitFor(
            [&] { return m_driver->context("QMLAudio", "elapsedTime").toInt() >= 15000; }, 40000));
        screenshot("05-correction-room-step");
        m_driver->click("roomCalibrationButton");
        QVERIFY(waitForState(RoomCalibrationDone, 10000));
        const QString pictureMessage = infoMessage();
        QVERIFY2(pictureMessage.contains("musiccalibration_"), qPrintable(pictureMessage));
        m_driver->click("roomApplyButton");
        m_driver->dialogButton("correctionPage/confirmationDialog", AutomationClient::Yes);
        QVERIFY(waitForState(RoomCalibrationValidated, 5000));

        // Console step: the page's own 30-second countdown ends it.
        m_driver->click("startMeasureButton");
        QCOMPARE(recordState(), int(ConsoleCalibration));
        QVERIFY(AutomationClient::waitFor(
            [&] { return m_driver->read("countDownLabel", "text").toString() == "15"; }, 40000));
        screenshot("06-correction-console-step");
        QVERIFY(waitForState(ConsoleCalibrationDone, 40000));
        QVERIFY(m_driver->item("consoleApplyButton")["enabled"].toBool());
        m_driver->click("consoleApplyButton");
        m_driver->dialogButton("correctionPage/confirmationDialog", AutomationClient::Yes);
        QVERIFY(waitForState(ReadyForMeasurement, 5000));

        // The same chord in the room and at the console: its 1 kHz tone in the 1 kHz band, no
        // correction.
        const auto cell = [&](int p_row, int p_column) {
            return m_driver->read(QString("correctionTableView/cell_%1_%2").arg(p_row).arg(p_column), "text")
                .toString()
                .replace(',', '.')
                .toDouble();
        };
        QVERIFY2(std::abs(cell(1, 5) - chordBandLevel()) < 0.2, qPrintable(QString::number(cell(1, 5))));
        QVERIFY2(std::abs(cell(4, 5) - chordBandLevel()) < 0.2, qPrintable(QString::number(cell(4, 5))));
        QVERIFY(std::abs(cell(3, 5)) < 0.05);
        QVERIFY(std::abs(cell(6, 5)) < 0.05);
        screenshot("07-correction-validated");

        const QString calDir = m_driver->context("QMLAudio", "calDir").toString();
        QVERIFY2(calDir.startsWith(path("share")), qPrintable(calDir));
        const QStringList texts = filesBelow(calDir, {"musiccalibration_*.txt"});
        const QStringList pictures = filesBelow(calDir, {"musiccalibration_*.png"});
        QCOMPARE(texts.size(), 1);
        QCOMPARE(pictures.size(), 1);
        QVERIFY(QImage(pictures.first()).width() > 0);
        QFile::copy(pictures.first(), QStringLiteral(SCREENSHOT_DIR "/07b-room-step-picture.png"));
        QFile calibration(texts.first());
        QVERIFY(calibration.open(QIODevice::ReadOnly));
        const QString content = QString::fromLocal8Bit(calibration.readAll());
        QVERIFY2(content.contains("Etb:" + venue + "\r\nLoc:" + room + "\r\n"),
                 qPrintable(content.left(300)));
        for (const char* section :
             {"ROOM CALIBRATION DATA", "CONSOLE CALIBRATION DATA", "CALIBRATION RESULTS"})
            QVERIFY2(content.contains(QString(section) + "\r\n"), section);
    }

    void rehearsalsShowTheLevelInItsColour()
    {
        QVERIFY(m_program && m_program->state() == QProcess::Running);
        m_tone.stop();
        QVERIFY(m_tone.start(1000, musicAmplitude, 900));
        showPage(3);
        QTest::qWait(2000);
        m_driver->click("rehearsealButton");
        QCOMPARE(recordMode(), int(Rehearsals));
        QCOMPARE(recordState(), int(Measurement));
        QVERIFY(AutomationClient::waitFor(
            [&] { return m_driver->context("QMLAudio", "slowLAeq").toDouble() > 0; }, 30000));
        QTest::qWait(5000);

        const double expected = expectedLevel();
        const double shown = m_driver->context("QMLAudio", "slowLAeq").toDouble();
        QVERIFY2(std::abs(shown - expected) < 0.2,
                 qPrintable(QString("LAeq %1, expected %2").arg(shown).arg(expected)));
        QCOMPARE(m_driver->read("measurementPage/slowNumberA", "valueLabel.text").toString(),
                 QString::number(std::lround(expected)));
        QCOMPARE(m_driver->read("measurementPage/fastNumberA", "valueLabel.text").toString(),
                 QString::number(std::lround(expected)));
        // Within 3 dB under the 102 dB(A) limit: the middle colour; far under the dB(C) one: the low one.
        QVERIFY(m_driver->context("AppSettings", "adultModeEnabled").toBool());
        QCOMPARE(m_driver->context("AppSettings", "adultMaxdBA").toDouble(), 102.0);
        QCOMPARE(m_driver->context("QMLAudio", "slowLAeqThemeIndex").toInt(), 2);
        QCOMPARE(m_driver->read("measurementPage/slowNumberA", "valueLabel.color").toString(),
                 m_driver->context("AppSettings", "middleLevelColor").toString());
        QCOMPARE(m_driver->context("QMLAudio", "slowLCeqThemeIndex").toInt(), 1);
        QCOMPARE(m_driver->read("measurementPage/slowNumberC", "valueLabel.color").toString(),
                 m_driver->context("AppSettings", "lowLevelColor").toString());
        screenshot("08-rehearsals");

        m_driver->click("rehearsealButton");
        QCOMPARE(recordMode(), int(NoMode));
        QVERIFY(!m_driver->context("QMLAudio", "audioMeasuring").toBool());
    }

    void concertIsRecordedWithItsScreenshots()
    {
        QVERIFY(m_program && m_program->state() == QProcess::Running);
        // Concert recording is chosen on the Settings page.
        showPage(1);
        m_driver->click("concertModeButton");
        QVERIFY(m_driver->context("AppSettings", "recordModeEnabled").toBool());
        showPage(3);
        QVERIFY(m_driver->item("concertButton")["visible"].toBool());
        m_driver->click("concertButton");
        QVERIFY(AutomationClient::waitFor(
            [&] { return m_driver->read("eventNameDialog", "opened").toBool(); }, 5000));
        m_driver->click("eventNameField");
        m_driver->type(event);
        QCOMPARE(m_driver->read("eventNameField", "text").toString(), event);
        m_driver->key("Return");
        QVERIFY(AutomationClient::waitFor([&] { return recordMode() == Concert; }, 5000));
        QVERIFY(m_driver->context("QMLAudio", "audioRecording").toBool());
        QCOMPARE(m_driver->context("QMLAudio", "eventName").toString(), eventAsStored);
        QTest::qWait(3000);
        screenshot("09-concert");

        // The first minute line comes a minute after the start.
        const QStringList records = filesBelow(desktop() + "/events", {"Measurements_*.txt"});
        QCOMPARE(records.size(), 1);
        const QString record = records.first();
        QVERIFY2(record.endsWith("/" + eventAsStored + "/Measurements_" +
                                 QDate::currentDate().toString("yyyyMMdd") + "_" + eventAsStored + ".txt"),
                 qPrintable(record));
        const QRegularExpression minuteLine(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3};[01];"),
                                            QRegularExpression::MultilineOption);
        QVERIFY(AutomationClient::waitFor([&] { return readText(record).contains(minuteLine); }, 75000));
        // The line holds levels measured now, not the last ones of a measurement that stopped.
        const QTime stamp = QTime::fromString(readText(record).mid(readText(record).indexOf(minuteLine), 12),
                                              QStringLiteral("hh:mm:ss.zzz"));
        QVERIFY(stamp.isValid());
        const int apart = std::abs(stamp.secsTo(QTime::currentTime())); // midnight may lie between
        QVERIFY2(std::min(apart, 86400 - apart) <= 5,
                 qPrintable("minute line stamped " + stamp.toString() + " read at " +
                            QTime::currentTime().toString()));

        // Stop: the stop dialog, then the tour of the six pages before the recording ends.
        m_driver->click("concertButton");
        m_driver->dialogButton("headerToolBar/confirmationDialog", AutomationClient::Yes);
        QVERIFY(AutomationClient::waitFor([&] { return m_driver->read("", "currentIndex").toInt() == 1; },
                                          10000));
        screenshot("10-screenshot-tour");
        QCOMPARE(infoMessage(), QStringLiteral("Captures d'écran effectuées"));
        QCOMPARE(recordMode(), int(NoMode));
        QCOMPARE(m_driver->read("", "currentIndex").toInt(), 3);

        const QString text = readText(record);
        qInfo("%s",
              qUtf8Printable(text.left(text.indexOf("Correction\r\n")) + text.mid(text.indexOf("Mesures;"))));
        for (const QString& line :
             QStringList{"Reglages", "Etablissement;" + venue, "Configuration;" + room,
                         "Concert;" + eventAsStored, QString("TempsIntegration(min);15"),
                         QString("Resultats"), QString("Debut;"), QString("Fin;"), QString("NbLignes;1")})
            QVERIFY2(text.contains(QRegularExpression("(^|\r\n)" + QRegularExpression::escape(line))),
                     qPrintable(line + " in\n" + text));
        // The summary comes directly under "Resultats", above the correction.
        QVERIFY(text.indexOf("Resultats\r\nDate;") >= 0);
        QVERIFY(text.indexOf("NbLignes;") < text.indexOf("Correction\r\n"));
        // The minute line holds the tone's corrected levels (French decimal commas).
        const QStringList fields = text.mid(text.indexOf(minuteLine)).section("\r\n", 0, 0).split(';');
        QCOMPARE(fields.size(), 18);
        QVERIFY2(std::abs(QString(fields[2]).replace(',', '.').toDouble() - expectedLevel()) < 0.2,
                 qPrintable(fields[2]));

        // The tour takes each page once, in page order: the pictures sorted by the time stamp of
        // their names, then by when they were written (two can fall in the same second).
        QFileInfoList shots;
        for (const QString& shot : filesBelow(QFileInfo(record).path(), {"*.png"}))
            shots << QFileInfo(shot);
        const QRegularExpression shotName(QStringLiteral("^([A-Za-z]+)_(\\d{14})\\.png$"));
        std::sort(shots.begin(), shots.end(), [&](const QFileInfo& p_a, const QFileInfo& p_b) {
            const QString stampA = shotName.match(p_a.fileName()).captured(2);
            const QString stampB = shotName.match(p_b.fileName()).captured(2);
            return stampA != stampB ? stampA < stampB : p_a.lastModified() < p_b.lastModified();
        });
        QStringList taken;
        for (const QFileInfo& shot : shots) {
            const QRegularExpressionMatch name = shotName.match(shot.fileName());
            QVERIFY2(name.hasMatch(), qPrintable(shot.fileName()));
            taken << name.captured(1);
            QVERIFY2(!QImage(shot.filePath()).isNull(), qPrintable(shot.fileName()));
            QFile::copy(shot.filePath(), QStringLiteral(SCREENSHOT_DIR "/11-tour-") + shot.fileName());
        }
        QCOMPARE(taken,
                 QStringList({"Profile", "Settings", "Correction", "Measurement", "RealTime", "About"}));
    }

    void quitsThroughTheDialog()
    {
        QVERIFY(m_program && m_program->state() == QProcess::Running);
        m_tone.stop();
        QCOMPARE(quitThroughDialog(), 0);
        QVERIFY2(filesBelow(desktop() + "/dumps", {"*"}).isEmpty(), "a crash dump was written");
        const QStringList logs = filesBelow(desktop() + "/logs", {"*.log"});
        QCOMPARE(logs.size(), 1);
        const QString log = readText(logs.first());
        qInfo("%s", qUtf8Printable(log));
        // The log tells the evening: the correction, the rehearsal, the concert and the quit.
        for (const char* line : {"Record state : RoomCalibration", "Record state : ConsoleCalibrationDone",
                                 "Record mode : Rehearsals", "Record mode : Concert", "Recording started : ",
                                 "Recording stopped", "Event loop ended (exit code 0)"})
            QVERIFY2(log.contains(QLatin1String(line)), line);
    }

    void secondStartFindsTheCalibrationAndThirdIsRefused()
    {
        QVERIFY2(startAndConnect(), "the second start showed no window");
        // A room exists: the Measurement page, with the room's calibration loaded.
        QCOMPARE(m_driver->read("", "currentIndex").toInt(), 3);
        QCOMPARE(m_driver->context("AppSettings", "currentRoom").toString(), room);
        QVERIFY(waitForState(ReadyForMeasurement, 10000));
        QVERIFY(!m_driver->context("DataMusicRecordMgr", "correctionName").toString().isEmpty());
        QVERIFY(m_driver->item("rehearsealButton")["enabled"].toBool());
        screenshot("13-second-start");

        // A start while this one runs hands its message over and ends.
        auto third = start();
        QVERIFY(third->waitForFinished(30000));
        QCOMPARE(third->exitStatus(), QProcess::NormalExit);
        QCOMPARE(third->exitCode(), 255);
        QVERIFY(AutomationClient::waitFor([&] { return m_driver->messageBox()["shown"].toBool(); }, 15000));
        QCOMPARE(m_driver->messageBox()["text"].toString(),
                 QStringLiteral("An instance of VELMIRA is already running !"));
        screenshot("14-already-running", true);
        m_driver->request({{"cmd", "closeMessageBox"}});
        QVERIFY(AutomationClient::waitFor([&] { return !m_driver->messageBox()["shown"].toBool(); }, 5000));

        QCOMPARE(quitThroughDialog(), 0);
        QCOMPARE(filesBelow(desktop() + "/logs", {"*.log"}).size(), 2);
    }
};

VELMIRA_TEST_MAIN(TestFirstEvening)
#include "tst_firstevening.moc"
