/*
 * Tests the update manager singleton against an installation folder whose maintenance tool answers
 * with a set reply and whose tool and updater runs are recorded. Each test gets a new folder and
 * manager in init, and cleanup destroys both, so no state carries over. A check writes network.xml
 * from the repository model, runs the tool with --checkupdates and parses its XML reply into
 * version, message and availability. A reply that lists only the product's own component leaves
 * the choice to the user, while one that lists another component starts the updater and asks the
 * application to quit. runApplication drives a check through QCoreApplication::exec, so the quit
 * request shows up as exit code 0.
 */
#include "BuildSettings.h"
#include "FakeInstallation.h"
#include "TestEnvironment.h"
#include "update/UpdateMgr.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {
const QString hostA = QStringLiteral("update-a.example.org");
const QString hostB = QStringLiteral("update-b.example.org");
// One hour in milliseconds (60 × 60 × 1000); checkEnded compares the check timer's interval with
// it.
constexpr int hourMs = 3600000;

// Builds one repository URL as scheme, host and a fixed path, in the form the updater receives
// after --addRepository.
QString repository(const char* p_scheme, const QString& p_host)
{
    return QLatin1String(p_scheme) + p_host + QLatin1String("/VELMIRA/velmira-windows-x86_64-repository");
}

QByteArray fixture(const char* p_name)
{
    QFile file(QStringLiteral(TEST_SOURCE_DIR "/") + QLatin1String(p_name));
    // A file that cannot be opened gives an empty array, which networkFileForHostsAB rejects
    // before comparing, so a missing fixture fails instead of matching an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Exit codes of the application's event loop in runApplication; quit() makes it return 0.
enum LoopEnd
{
    QuitAsked = 0,
    // Both are nonzero, so a loop ended by the watch or the deadline can never be mistaken for the
    // manager's quit, which gives 0.
    CheckEnded = 10,
    TimedOut = 11
};

// Collects the warnings raised while it lives, and still hands every message on to QtTest.
class WarningRecorder
{
public:
    WarningRecorder()
    {
        // The storage is static because the installed handler is a plain function with no object;
        // clearing it here keeps warnings from an earlier recorder out of this one.
        s_warnings.clear();
        // The handler that was installed before is kept so that handle can forward each message to
        // it and QtTest still sees everything.
        s_previous = qInstallMessageHandler(&WarningRecorder::handle);
    }
    // s_previous is a single static, so only one recorder may live at a time; a nested one would
    // lose the outer handler.
    ~WarningRecorder() { qInstallMessageHandler(s_previous); }
    QStringList warnings() const { return s_warnings; }

private:
    static void handle(QtMsgType p_type, const QMessageLogContext& p_context, const QString& p_message)
    {
        // Only warnings are recorded; messages of every type are still forwarded below.
        if (p_type == QtWarningMsg)
            s_warnings.append(p_message);
        s_previous(p_type, p_context, p_message);
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_warnings;
};
} // namespace

// The manager pointer is not owned here: the singleton is made by UpdateMgr::instance and ended by
// UpdateMgr::destroyInstance.
class TestUpdateMgr : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeInstallation> m_install;
    // Kept alive by the test because the manager keeps the very pointer it is given, as the
    // QCOMPARE in useHostsAB shows.
    std::unique_ptr<ServerSettingsRepoModel> m_hostsAB;
    UpdateMgr* m_mgr = nullptr;

    // Found by object name; startsIdleWithTheBuildSettingHosts checks that it exists, and the
    // other tests rely on that.
    QTimer* checkTimer() const { return m_mgr->findChild<QTimer*>(QStringLiteral("checkTimer")); }

    // Every check ends by giving the check timer its hourly interval; a fresh manager's timer has
    // none yet.
    bool checkEnded() const { return checkTimer()->interval() == hourMs; }

    // Runs the application's own event loop (QCoreApplication::exec, as the program does) through
    // one immediate check. Returns QuitAsked when the manager called QCoreApplication::quit. With
    // p_stopAtCheckEnd the loop also stops (CheckEnded) once the check is over; without it only a
    // quit or the time-out ends the loop, which keeps the quit case free of races.
    int runApplication(bool p_stopAtCheckEnd)
    {
        QTimer watch;
        // A 10 ms poll detects the end of the check, because the check ends by changing the
        // timer's interval rather than through a signal the test can wait for.
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, [this, p_stopAtCheckEnd] {
            if (p_stopAtCheckEnd && checkEnded())
                QCoreApplication::exit(CheckEnded);
        });
        QTimer deadline;
        deadline.setSingleShot(true);
        // The deadline ends a hung check with TimedOut (11), so the caller's QCOMPARE fails
        // instead of the test blocking.
        connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(TimedOut); });
        // A zero-delay shot makes checkUpdates start inside exec, once the loop runs; with m_mgr
        // as context, the call is dropped if the manager is gone first.
        QTimer::singleShot(0, m_mgr, [this] { m_mgr->checkUpdates(); });
        watch.start();
        deadline.start(15000);
        return QCoreApplication::exec();
    }

    void useHostsAB()
    {
        m_hostsAB = std::make_unique<ServerSettingsRepoModel>();
        m_hostsAB->addServer(hostA);
        m_hostsAB->addServer(hostB);
        // Setting the model must emit updateRepositoriesChanged exactly once.
        QSignalSpy changed(m_mgr, &UpdateMgr::updateRepositoriesChanged);
        m_mgr->setUpdateRepositories(m_hostsAB.get());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_mgr->updateRepoModel(), m_hostsAB.get());
    }

    QStringList expectedUpdaterRunAB() const
    {
        // The updater gets its path, three flags and one comma-joined repository list, host by
        // host in model order and https before http per host, so hosts A and B give four entries.
        return {m_install->path(QStringLiteral("updater")),
                QStringLiteral("--copy"),
                QStringLiteral("--silentUpdate"),
                QStringLiteral("--verbose"),
                QStringLiteral("--addRepository"),
                QStringList({repository("https://", hostA), repository("http://", hostA),
                             repository("https://", hostB), repository("http://", hostB)})
                    .join(QLatin1Char(','))};
    }

private slots:
    void initTestCase()
    {
        // The program's locale: the sizes in the message follow it.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    }

    void init()
    {
        m_install = std::make_unique<FakeInstallation>();
        // This must come before instance(), because the manager uses the tool folder while it is
        // being built, as constructionLogsTheToolCommandLine shows.
        UpdateMgr::setToolFolderForTesting(m_install->folder());
        m_mgr = UpdateMgr::instance();
    }

    void cleanup()
    {
        // The manager goes first, so it is gone before the model and the folder it points to are
        // freed.
        UpdateMgr::destroyInstance();
        m_mgr = nullptr;
        m_hostsAB.reset();
        m_install.reset();
    }

    void startsIdleWithTheBuildSettingHosts()
    {
        QVERIFY(m_mgr->updateEnabled());
        QVERIFY(!m_mgr->updateAvailable());
        QVERIFY(m_mgr->updateVersion().isEmpty());
        QVERIFY(m_mgr->updateMessage().isEmpty());
        QVERIFY(checkTimer());
        QVERIFY(!checkTimer()->isActive());
        // Without a model of its own, the manager lists the build-setting hosts, A before B.
        QCOMPARE(m_mgr->updateRepoModel()->stringList(),
                 QStringList({QString::fromUtf8(BuildSettings::updateHostA),
                              QString::fromUtf8(BuildSettings::updateHostB)}));
        // No network file is written until a check or updateRepositories asks for one.
        QVERIFY(!QFile::exists(m_install->path(QStringLiteral("network.xml"))));
    }

    void constructionLogsTheToolCommandLine()
    {
        // The instance made by init is dropped so that the construction below happens after
        // ignoreMessage is in place.
        UpdateMgr::destroyInstance();
        const QByteArray line =
            (m_install->path(QStringLiteral("maintenancetool")) + " --checkupdates").toLocal8Bit();
        // The tool command line is logged as an info message while the manager is being built.
        QTest::ignoreMessage(QtInfoMsg, line.constData());
        m_mgr = UpdateMgr::instance();
    }

    void settersSignalEvenWithoutChange()
    {
        QSignalSpy version(m_mgr, &UpdateMgr::updateVersionChanged);
        QSignalSpy available(m_mgr, &UpdateMgr::updateAvailableChanged);
        m_mgr->setUpdateVersion(QString());
        m_mgr->setUpdateAvailable(false);
        QCOMPARE(version.count(), 1);
        QCOMPARE(available.count(), 1);
        // The signal's first argument carries the value that was set.
        QCOMPARE(available.at(0).at(0).toBool(), false);
    }

    void networkFileForHostsAB()
    {
        useHostsAB();
        // A longer file left by an earlier run is replaced as a whole.
        m_install->write(QStringLiteral("network.xml"), QByteArray(20000, 'x'));
        // Writes network.xml from the current model.
        m_mgr->updateRepositories();
        const QByteArray expected = fixture("network-a-b.xml");
        QVERIFY(!expected.isEmpty());
        QCOMPARE(m_install->read(QStringLiteral("network.xml")), expected);
    }

    // The interface may write the property: a null model is ignored, and a model it sets and later
    // deletes leaves the build-setting hosts in use again.
    void repositoryModelSetFromTheInterface()
    {
        ServerSettingsRepoModel* const own = m_mgr->updateRepoModel();
        QSignalSpy changed(m_mgr, &UpdateMgr::updateRepositoriesChanged);
        m_mgr->setUpdateRepositories(nullptr);
        QCOMPARE(m_mgr->updateRepoModel(), own);
        QCOMPARE(changed.count(), 0);
        // With its own model still in use, the manager writes the build-setting host A into the
        // file.
        m_mgr->updateRepositories();
        QVERIFY(m_install->read(QStringLiteral("network.xml")).contains(BuildSettings::updateHostA));

        useHostsAB();
        // Deleting the model the manager holds makes it fall back to its own model.
        m_hostsAB.reset();
        // Two signals: one for setting hosts A and B, one for the fallback after the deletion.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(m_mgr->updateRepoModel(), own);
        m_mgr->updateRepositories();
        const QByteArray network = m_install->read(QStringLiteral("network.xml"));
        QVERIFY(network.contains(BuildSettings::updateHostB));
        // Host A of the deleted model no longer appears, only the build-setting hosts.
        QVERIFY(!network.contains(hostA.toUtf8()));
    }

    void checkWritesTheNetworkFileThenRunsTheTool()
    {
        m_install->setReply("<updates/>");
        QCOMPARE(runApplication(true), int(CheckEnded));
        const QStringList runs = m_install->toolRuns();
        QCOMPARE(runs.size(), 1);
        // Each recorded run is a command line; a check passes --checkupdates.
        QVERIFY(runs.at(0).endsWith(QLatin1String(" --checkupdates")));
        const QByteArray seen = m_install->read(QStringLiteral("network-seen-by-tool.xml"));
        QVERIFY(seen.contains(QByteArray("<Host>https://") + BuildSettings::updateHostB));
        // The copy the tool saw equals the file left afterwards, so the file was written before
        // the tool ran.
        QCOMPARE(seen, m_install->read(QStringLiteral("network.xml")));
    }

    void replyListingNothingChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("empty updates element") << QByteArray("<updates>\n</updates>\n");
        QTest::newRow("updates as empty-element tag") << QByteArray("<updates/>");
        QTest::newRow("not XML") << QByteArray("[42] Warning: There are currently no updates available.\n");
        QTest::newRow("no output") << QByteArray();
        // An update element inside a reply that is cut off still yields nothing.
        QTest::newRow("cut-off XML") << QByteArray(
            R"(<updates><update name="VELMIRA" version="2.0" size="1"/>)");
        // Update elements under a root other than updates are not read.
        QTest::newRow("no updates element")
            << QByteArray(R"(<reply><update name="VELMIRA" version="2.0"/></reply>)");
        QTest::newRow("only a comment") << QByteArray("<updates><!-- none today --></updates>");
    }

    void replyListingNothingChangesNothing()
    {
        QFETCH(QByteArray, reply);
        m_install->setReply(reply);
        QSignalSpy version(m_mgr, &UpdateMgr::updateVersionChanged);
        QSignalSpy message(m_mgr, &UpdateMgr::updateMessageChanged);
        QSignalSpy available(m_mgr, &UpdateMgr::updateAvailableChanged);

        QCOMPARE(runApplication(true), int(CheckEnded));
        QCOMPARE(m_install->toolRuns().size(), 1);
        // Not one signal is emitted, not even with an unchanged value, unlike the setters in
        // settersSignalEvenWithoutChange.
        QCOMPARE(version.count() + message.count() + available.count(), 0);
        QVERIFY(!m_mgr->updateAvailable());
        QVERIFY(m_mgr->updateVersion().isEmpty());
        QVERIFY(m_mgr->updateMessage().isEmpty());
        QVERIFY(m_install->updaterRuns().isEmpty());
    }

    void replyWithOnlyTheOwnComponentOffersItsVersion()
    {
        m_install->setReply(R"(<updates>
    <update name="VELMIRA" version="1.5.0.1800" size="1572864"/>
</updates>
)");
        QSignalSpy version(m_mgr, &UpdateMgr::updateVersionChanged);
        QSignalSpy message(m_mgr, &UpdateMgr::updateMessageChanged);
        QSignalSpy available(m_mgr, &UpdateMgr::updateAvailableChanged);

        // The user decides: no updater, no quit.
        QCOMPARE(runApplication(true), int(CheckEnded));
        // 1572864 bytes are 1.5 × 1048576, shown with two decimals and the French comma as "1,50
        // Mio".
        const QString expected =
            QStringLiteral("Update(s) available : \n\n   - VELMIRA : 1.5.0.1800 ( 1,50 Mio )\n");
        QCOMPARE(m_mgr->updateVersion(), QStringLiteral("1.5.0.1800"));
        QCOMPARE(m_mgr->updateMessage(), expected);
        QVERIFY(m_mgr->updateAvailable());
        QCOMPARE(version.count(), 1);
        QCOMPARE(message.count(), 1);
        QCOMPARE(message.at(0).at(0).toString(), expected);
        QCOMPARE(available.count(), 1);
        QCOMPARE(available.at(0).at(0).toBool(), true);
        // A short wait gives a late updater start the time to show up before the check below.
        QTest::qWait(200);
        QVERIFY(m_install->updaterRuns().isEmpty());
    }

    void replyWithAnotherComponentFirstStartsTheUpdaterAndQuits()
    {
        useHostsAB();
        // The size "12x" is no number, and the message shows it as "0 octets"; 2048 bytes = 2 ×
        // 1024 show as "2,00 Kio".
        m_install->setReply(R"(<?xml version="1.0"?>
<updates>
    <update name="VELMIRA.runtime" version="5.15.2" size="12x"/>
    <update name="VELMIRA" version="1.5.0.1800" size="2048"/>
</updates>
)");
        QSignalSpy available(m_mgr, &UpdateMgr::updateAvailableChanged);
        const QStringList expectedRun = expectedUpdaterRunAB();
        QTest::ignoreMessage(QtInfoMsg, ("Starting updater from " + expectedRun.at(0) + " with arguments " +
                                         expectedRun.mid(1).join(QLatin1Char(' ')))
                                            .toLocal8Bit()
                                            .constData());
        QTest::ignoreMessage(QtInfoMsg, "Quitting application...");

        // false keeps the loop running until the quit request, so a slow updater start cannot be
        // cut off by the end of the check.
        QCOMPARE(runApplication(false), int(QuitAsked));
        // The whole reply was read before the event loop ended.
        QCOMPARE(m_mgr->updateVersion(), QStringLiteral("1.5.0.1800"));
        QCOMPARE(m_mgr->updateMessage(), QStringLiteral("Update(s) available : \n\n"
                                                        "   - VELMIRA.runtime : 5.15.2 ( 0 octets )\n"
                                                        "   - VELMIRA : 1.5.0.1800 ( 2,00 Kio )\n"));
        QCOMPARE(available.count(), 1);
        // The updater may start after the loop has returned, so its run is polled for.
        QTRY_COMPARE(m_install->updaterRuns().size(), 1);
        QCOMPARE(m_install->updaterRuns().at(0), expectedRun);
    }

    void oneUpdaterForSeveralOtherComponents()
    {
        useHostsAB();
        m_install->setReply(R"(<updates>
    <update name="VELMIRA.runtime" version="5.15.2" size="1"/>
    <update name="VELMIRA.drivers" version="2.1" size="1"/>
    <update name="velmira" version="9" size="1"/>
</updates>)");
        QCOMPARE(runApplication(false), int(QuitAsked));
        // The product's own name is compared exactly, so "velmira" is another component too.
        QVERIFY(m_mgr->updateVersion().isEmpty());
        QTRY_COMPARE(m_install->updaterRuns().size(), 1);
        // Three other components still give one updater run; the wait lets a second run appear if
        // there were one.
        QTest::qWait(300);
        QCOMPARE(m_install->updaterRuns().size(), 1);
        QCOMPARE(m_install->updaterRuns().at(0), expectedUpdaterRunAB());
    }

    void startUpdateStartsTheUpdaterWhenAsked()
    {
        useHostsAB();
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Starting updater from ")));
        QTest::ignoreMessage(QtInfoMsg, "Quitting application...");
        // Asking for the update directly runs the same updater command line as a check that finds
        // another component.
        m_mgr->startUpdate();
        QTRY_COMPARE(m_install->updaterRuns().size(), 1);
        QCOMPARE(m_install->updaterRuns().at(0), expectedUpdaterRunAB());
        // Let the quit request reach no loop of ours: the next loop resets it.
        QTimer::singleShot(0, [] { QCoreApplication::exit(TimedOut); });
        QCOMPARE(QCoreApplication::exec(), int(TimedOut));
    }

    void missingUpdaterKeepsTheProgramRunning()
    {
        // With the updater file gone, startUpdate still logs its start but must not ask the
        // application to quit.
        QFile::remove(m_install->path(QStringLiteral("updater")));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Starting updater from ")));
        m_mgr->startUpdate();
        // No quit request: a loop run now ends only by its own exit.
        QTimer::singleShot(0, [] { QCoreApplication::exit(TimedOut); });
        QCOMPARE(QCoreApplication::exec(), int(TimedOut));
    }

    void errorOutputOfTheToolIsLogged()
    {
        m_install->setErrorOutput("cannot reach the repositories");
        // Text from the tool's error output is logged as a critical message after the "Update
        // process error : " prefix.
        QTest::ignoreMessage(QtCriticalMsg, "Update process error : cannot reach the repositories");
        QCOMPARE(runApplication(true), int(CheckEnded));
    }

    void delayedRequestsGiveOneCheck()
    {
        m_install->setReply("<updates/>");
        QTimer* timer = checkTimer();

        // A delayed request arms the check timer as a 5000 ms single shot instead of checking at
        // once.
        m_mgr->checkUpdates(true);
        QVERIFY(timer->isActive());
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), 5000);
        // A coarse timer may fire up to 5 % (250 ms) off, so a second is enough to tell a re-armed
        // delay from a running one.
        QTest::qWait(1000);
        // Nothing happens before the delay is over.
        QVERIFY(!QFile::exists(m_install->path(QStringLiteral("network.xml"))));
        QVERIFY(m_install->toolRuns().isEmpty());
        // After about 1000 ms, at most 5000 − 1000 + 250 = 4250 ms may remain, allowing for a
        // coarse timer.
        QVERIFY2(timer->remainingTime() <= 4250, qPrintable(QString::number(timer->remainingTime())));

        // A second request starts the whole delay again.
        m_mgr->checkUpdates(true);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 5000);
        // A re-armed delay has at least 5000 − 250 = 4750 ms left, while the first one could have
        // no more than about 4250.
        QVERIFY2(timer->remainingTime() >= 4750, qPrintable(QString::number(timer->remainingTime())));

        // Let the delay run out now rather than in five seconds.
        timer->start(0);
        // The check ends once the timer gets its hourly interval.
        QTRY_VERIFY(checkEnded());
        QCOMPARE(m_install->toolRuns().size(), 1);
        // The shot is spent: the hourly interval is set but nothing runs it.
        QVERIFY(!timer->isActive());
        QVERIFY(!timer->isSingleShot());
        QTest::qWait(200);
        QCOMPARE(m_install->toolRuns().size(), 1);
    }

    void disabledUpdatesDoNothing()
    {
        m_install->setReply(R"(<updates><update name="other" version="1" size="1"/></updates>)");
        QSignalSpy enabled(m_mgr, &UpdateMgr::updateEnabledChanged);
        // Disabling emits updateEnabledChanged once, carrying false.
        m_mgr->setUpdateEnabled(false);
        QCOMPARE(enabled.count(), 1);
        QCOMPARE(enabled.at(0).at(0).toBool(), false);

        // Every entry point is ignored while updates are disabled: an immediate check, a delayed
        // check and the update itself.
        m_mgr->checkUpdates();
        m_mgr->checkUpdates(true);
        m_mgr->startUpdate();
        QVERIFY(!checkTimer()->isActive());
        QVERIFY(!QFile::exists(m_install->path(QStringLiteral("network.xml"))));
        QTest::qWait(300);
        QVERIFY(m_install->toolRuns().isEmpty());
        QVERIFY(m_install->updaterRuns().isEmpty());
    }

    void delayedCheckDisabledMeanwhileDoesNothing()
    {
        m_mgr->checkUpdates(true);
        m_mgr->setUpdateEnabled(false);
        // The delay is made to run out now; the check must then see that updates were disabled in
        // the meantime.
        checkTimer()->start(0);
        // The shot has passed once the timer is no longer active.
        QTRY_VERIFY(!checkTimer()->isActive());
        QTest::qWait(300);
        QVERIFY(!QFile::exists(m_install->path(QStringLiteral("network.xml"))));
        QVERIFY(m_install->toolRuns().isEmpty());
    }

    void destroyedWhileTheToolRuns()
    {
        m_install->makeToolHang();
        m_mgr->checkUpdates();
        QTRY_COMPARE(m_install->toolRuns().size(), 1);
        // The first space-separated field of the recorded run is the tool's process id.
        const QString pid = m_install->toolRuns().at(0).section(QLatin1Char(' '), 0, 0);
        // /proc/<pid> exists only while the process, or its unreaped entry, is still there.
        QVERIFY(QFile::exists(QStringLiteral("/proc/") + pid));

        // The recorder is made before destruction, so any warning raised while the manager stops
        // the running tool is caught.
        WarningRecorder recorder;
        UpdateMgr::destroyInstance();
        m_mgr = nullptr;
        // The hanging tool is stopped on purpose and reaped, not left behind.
        QVERIFY(!QFile::exists(QStringLiteral("/proc/") + pid));
        QCOMPARE(recorder.warnings(), QStringList());
    }
};

VELMIRA_TEST_MAIN(TestUpdateMgr)
#include "tst_updatemgr.moc"
