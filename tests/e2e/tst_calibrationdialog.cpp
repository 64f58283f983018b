// The maker's calibration file dialog of the whole program, started as ./scripts/run.sh may start
// it, from a working folder that is not the home folder, and opened through the window by the
// automation hook: the first opening of a run froze the window every time, and a FIFO in place of
// the file chosen froze it until something wrote into the pipe.
#include "AutomationClient.h"
#include "ProgramRun.h"
#include "TestEnvironment.h"

#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestCalibrationDialog : public QObject
{
    Q_OBJECT

private:
    ProgramRun::Home m_home;
    std::unique_ptr<QProcess> m_program;
    AutomationClient m_driver;

    QString path(const QString& p_relative) const { return m_home.path(p_relative); }

    QJsonObject fileDialog() { return m_driver.request({{"cmd", "fileDialog"}}).toObject(); }

    void openDialog()
    {
        m_driver.click("serialValue");
        m_driver.type("7001234");
        QCOMPARE(m_driver.read("serialValue", "text").toString(), QStringLiteral("7001234"));
        m_driver.click("loadCalibrationButton");
        // A frozen window answers nothing: the request fails.
        QVERIFY(AutomationClient::waitFor([&] { return fileDialog().value("shown").toBool(); }, 10000));
        QCOMPARE(fileDialog().value("folder").toString(), path("home"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.root.isValid());
        for (const char* folder : {"home/.local/share", "home/.config", "home/.cache", "home/Desktop",
                                   "share", "automation", "elsewhere"})
            QVERIFY(QDir().mkpath(path(folder)));
        QVERIFY(QFile::setPermissions(path("automation"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QDir(SCREENSHOT_DIR).removeRecursively();
        QVERIFY(QDir().mkpath(SCREENSHOT_DIR));

        QProcessEnvironment environment = m_home.environment();
        environment.remove("VELMIRA_STARTUP_PROBE");
        environment.insert("VELMIRA_AUTOMATION", path("automation/velmira"));
        m_program = std::make_unique<QProcess>();
        m_program->setProcessEnvironment(environment);
        m_program->setProcessChannelMode(QProcess::ForwardedChannels);
        // Not the home folder: the dialog opens in the home folder, leaving the working folder.
        m_program->setWorkingDirectory(path("elsewhere"));
        m_program->start(QStringLiteral(VELMIRA_BINARY), QStringList());
        QVERIFY(m_program->waitForStarted(10000));
        QVERIFY2(m_driver.connectTo(path("automation/velmira"), 60000), "the program did not listen");
        QVERIFY(AutomationClient::waitFor([&] { return m_driver.item("mainSwipeView")["visible"].toBool(); },
                                          60000));
        m_driver.click("pageButton1");
        QVERIFY(
            AutomationClient::waitFor([&] { return m_driver.read("", "currentIndex").toInt() == 1; }, 10000));
        QTest::qWait(1000);
        m_driver.click("automaticTab");
    }

    void cleanupTestCase()
    {
        if (m_program && m_program->state() != QProcess::NotRunning) {
            m_program->kill();
            m_program->waitForFinished();
        }
    }

    // The first opening of the run, then a second one.
    void opensWithoutFreezing()
    {
        openDialog();
        if (QTest::currentTestFailed())
            return;
        m_driver.grab(QStringLiteral(SCREENSHOT_DIR "/calibration-dialog-open.png"), true);
        m_driver.request({{"cmd", "fileDialog"}, {"cancel", true}});
        QVERIFY(AutomationClient::waitFor([&] { return !fileDialog().value("shown").toBool(); }, 10000));
        QCOMPARE(m_driver.read("serialValue", "text").toString(), QString());
        openDialog();
        m_driver.request({{"cmd", "fileDialog"}, {"cancel", true}});
    }

    // The file chosen in the dialog is replaced by a FIFO before Open is pressed (the dialog itself
    // lists no FIFO): the window went on only when something wrote into the pipe. Refused at once.
    void aFileReplacedByAFifoIsRefused()
    {
        const QString file = path("home/7001234.txt");
        const QString fifo = path("home/pipe");
        QVERIFY(QFile(file).open(QIODevice::WriteOnly));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(AutomationClient::waitFor([&] { return !fileDialog().value("shown").toBool(); }, 10000));
        openDialog();
        if (QTest::currentTestFailed())
            return;
        m_driver.request({{"cmd", "fileDialog"}, {"path", "7001234.txt"}, {"open", false}});
        QCOMPARE(::rename(QFile::encodeName(fifo).constData(), QFile::encodeName(file).constData()), 0);
        m_driver.request({{"cmd", "fileDialog"}, {"open", true}});
        const bool answered =
            AutomationClient::waitFor([&] { return !fileDialog().value("shown").toBool(); }, 10000);
        if (!answered) {
            // Lets the program go on before failing.
            ::close(::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK));
            QFAIL("the window froze on the FIFO");
        }
        QCOMPARE(m_driver.read("loadCalibrationButton", "resultText").toString(),
                 QStringLiteral("Échec lors du chargement du fichier"));
        QCOMPARE(m_driver.context("QMLAudioDevicesInfo", "currentDevice.serialNumber").toString(), QString());
        m_driver.grab(QStringLiteral(SCREENSHOT_DIR "/calibration-dialog-fifo-refused.png"));
    }
};

VELMIRA_TEST_MAIN(TestCalibrationDialog)
#include "tst_calibrationdialog.moc"
