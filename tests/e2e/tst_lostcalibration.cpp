// The whole program started over a device store in which the microphone's calibration has lost
// its sensitivity (edited by hand to "sensitivity=abc"): the window tells the user at once, the
// microphone reads as not calibrated, no measuring mode can be chosen, and the log says why.
#include "AutomationClient.h"
#include "ProgramRun.h"
#include "TestEnvironment.h"

#include <QDateTime>
#include <QSettings>
#include <QtTest>

class TestLostCalibration : public QObject
{
    Q_OBJECT

private:
    ProgramRun::Home m_home;
    std::unique_ptr<QProcess> m_program;
    AutomationClient m_driver;

    QString path(const QString& p_relative) const { return m_home.path(p_relative); }

    static QByteArray content(const QString& p_path)
    {
        QFile file(p_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The test daemon's microphone calibrated at -12.5 dB by a 94 dB calibration, as the program
    // stores it in the machine-wide folder; then its sensitivity edited into a text.
    bool writeDamagedStore() const
    {
        const QString store = path("share/Orvane/lib.ini");
        m_home.storeCalibratedMicrophone(QStringLiteral("testmic"), -12.5);
        QByteArray text = content(store);
        if (!text.contains("\nsensitivity=-12.5\n"))
            return false;
        text.replace("\nsensitivity=-12.5\n", "\nsensitivity=abc\n");
        QFile file(store);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.root.isValid());
        for (const char* folder : {"home/.local/share", "home/.config", "home/.cache", "home/Desktop",
                                   "share/Orvane", "automation"})
            QVERIFY(QDir().mkpath(path(folder)));
        QVERIFY(QFile::setPermissions(path("automation"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QDir(SCREENSHOT_DIR).removeRecursively();
        QVERIFY(QDir().mkpath(SCREENSHOT_DIR));
    }

    void cleanupTestCase()
    {
        if (m_program && m_program->state() != QProcess::NotRunning) {
            m_program->kill();
            m_program->waitForFinished();
        }
    }

    void toldAtStart()
    {
        QVERIFY(writeDamagedStore());
        QProcessEnvironment environment = m_home.environment();
        environment.remove("VELMIRA_STARTUP_PROBE");
        environment.insert("VELMIRA_AUTOMATION", path("automation/velmira"));
        m_program = ProgramRun::start(environment);
        QVERIFY(m_program->waitForStarted(10000));
        QVERIFY2(m_driver.connectTo(path("automation/velmira"), 60000), "the program did not listen");

        QVERIFY(
            AutomationClient::waitFor([&] { return m_driver.read("infoDialog", "opened").toBool(); }, 30000));
        QCOMPARE(m_driver.read("infoDialog", "text").toString(),
                 QString("Calibration perdue : La sensibilité enregistrée du micro testmic est absente ou "
                         "endommagée. Calibrez-le de nouveau avant de mesurer."));
        QCOMPARE(m_driver.context("QMLAudioDevicesInfo", "currentDevice.name").toString(),
                 QString("testmic"));
        QCOMPARE(m_driver.context("QMLAudioDevicesInfo", "currentDevice.calibrated").toBool(), false);
        m_driver.grab(QStringLiteral(SCREENSHOT_DIR "/lost-calibration-told.png"));

        m_driver.dialogButton("infoDialog", AutomationClient::Ok);
        for (const char* button : {"rehearsealButton", "autoButton", "concertButton"})
            QCOMPARE(m_driver.read(button, "enabled").toBool(), false);

        const QStringList logs = m_home.logFiles();
        QCOMPARE(logs.size(), 1);
        QVERIFY(
            content(m_home.logs() + "/" + logs.first())
                .contains("Device testmic : marked calibrated, but its stored sensitivity is missing or not "
                          "a number; not calibrated"));

        // The store is left for the next calibration to mend.
        QVERIFY(content(path("share/Orvane/lib.ini")).contains("\nsensitivity=abc\n"));
        m_program->terminate();
        QVERIFY(m_program->waitForFinished(30000));
    }
};

VELMIRA_TEST_MAIN(TestLostCalibration)
#include "tst_lostcalibration.moc"
