#include "ProcessTable.h"
#include "ProgramRun.h"
#include "TestEnvironment.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QRegularExpression>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

using ProgramRun::Home;
using ProgramRun::quit;
using ProgramRun::start;
using ProgramRun::waitForWindow;

// The velmira program started as a user starts it, under the test display, each run in a home
// folder of its own (ProgramRun.h); the test quits it as the system does at log-out (SIGTERM).
class TestProgram : public QObject
{
    Q_OBJECT

private:
    static constexpr uid_t nobody = 65534;

    // Where the program keeps its instance lock: beside its settings, in the home's data folder.
    static QString lockFolder(const Home& p_home)
    {
        return QFileInfo(p_home.settingsFile()).absolutePath() + "/instance";
    }

    // Closes every window of the process p_pid that the test display shows, as a window
    // manager's close button does (WM_DELETE_WINDOW); how many it closed.
    static int closeWindowsOf(qint64 p_pid)
    {
        std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(
            xcb_connect(nullptr, nullptr), &xcb_disconnect);
        if (!connection || xcb_connection_has_error(connection.get()))
            return 0;
        xcb_connection_t* const c = connection.get();
        auto atom = [c](const char* p_name) {
            std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(p_name)), p_name), nullptr),
                &std::free);
            return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        };
        const xcb_atom_t pidAtom = atom("_NET_WM_PID");
        const xcb_atom_t protocols = atom("WM_PROTOCOLS");
        const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
        if (!tree)
            return 0;
        int closed = 0;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> owner(
                xcb_get_property_reply(
                    c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr),
                &std::free);
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr),
                &std::free);
            if (!owner || xcb_get_property_value_length(owner.get()) != 4 || !attributes ||
                attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
                *static_cast<const uint32_t*>(xcb_get_property_value(owner.get())) != uint32_t(p_pid))
                continue;
            xcb_client_message_event_t event = {};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = children[i];
            event.type = protocols;
            event.data.data32[0] = deleteWindow;
            event.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(c, 0, children[i], XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
            ++closed;
        }
        xcb_flush(c);
        return closed;
    }

    static QString log(const Home& p_home)
    {
        QString text;
        for (const QString& name : p_home.logFiles()) {
            QFile file(p_home.logs() + "/" + name);
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromLocal8Bit(file.readAll());
        }
        return text;
    }

    static bool waitForLog(const Home& p_home, const QString& p_text, QProcess& p_program)
    {
        for (int i = 0; i < 600 && !log(p_home).contains(p_text); ++i) {
            if (p_program.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(100);
        }
        return log(p_home).contains(p_text);
    }

    // A start that must not run: it ends by itself with -1.
    static bool endsRefused(QProcess& p_program)
    {
        if (!p_program.waitForFinished(30000)) {
            p_program.kill();
            p_program.waitForFinished();
            return false;
        }
        return p_program.exitStatus() == QProcess::NormalExit && p_program.exitCode() == 255;
    }

    static QByteArray messages(const Home& p_home)
    {
        QFile file(p_home.probe() + "/messages.txt");
        for (int i = 0; i < 100 && !file.exists(); ++i)
            QTest::qWait(100);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Hands the home's whole tree to the user p_user.
    static bool handOver(const Home& p_home, uid_t p_user)
    {
        bool handed = ::chown(QFile::encodeName(p_home.root.path()).constData(), p_user, p_user) == 0;
        QDirIterator entries(p_home.root.path(),
                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext())
            handed = ::lchown(QFile::encodeName(entries.next()).constData(), p_user, p_user) == 0 && handed;
        return handed;
    }

    // Whether the program, started with LP_NUM_THREADS at p_value (unset when empty), runs
    // threads of Mesa's rasteriser once its window is drawn: "yes", "no", or what went wrong.
    QString rasteriserThreads(const QString& p_value)
    {
        Home home;
        QProcessEnvironment environment = home.environment();
        environment.remove(QStringLiteral("LP_NUM_THREADS"));
        if (!p_value.isEmpty())
            environment.insert(QStringLiteral("LP_NUM_THREADS"), p_value);
        auto program = ProgramRun::start(environment);
        if (waitForWindow(home, *program).isEmpty())
            return QStringLiteral("no window was drawn");
        QStringList threads;
        const QString tasks = QStringLiteral("/proc/%1/task").arg(program->processId());
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile name(tasks + "/" + task + "/comm");
            if (name.open(QIODevice::ReadOnly))
                threads << QString::fromUtf8(name.readAll().trimmed());
        }
        if (quit(*program) != 0)
            return QStringLiteral("the quit failed");
        return threads.filter(QStringLiteral("llvmpipe")).isEmpty() ? QStringLiteral("no")
                                                                    : QStringLiteral("yes");
    }

private slots:
    void startsInFrenchAndQuits()
    {
        Home home;
        auto program = start(home);
        const QJsonObject shown = waitForWindow(home, *program);
        QVERIFY2(!shown.isEmpty(), "no window was drawn");

        QCOMPARE(shown["platform"].toString(), QStringLiteral("xcb"));
        QVERIFY(shown["windowVisible"].toBool());
        QCOMPARE(shown["windowVisibility"].toInt(), 4); // QWindow::Maximized
        QCOMPARE(shown["locale"].toString(), QStringLiteral("fr_FR"));
        QCOMPARE(shown["catalogues"].toArray(),
                 (QJsonArray{":/translations/velmira_fr.qm", ":/translations/qt_fr.qm"}));
        QCOMPARE(shown["qtYes"].toString(), QStringLiteral("&Oui"));
        const QString texts = shown["texts"].toVariant().toStringList().join('\n');
        QVERIFY2(texts.contains("Logiciel VELMIRA v1.4.99.1741"), qPrintable(texts));

        // The picture of the started program stays in the build folder.
        QVERIFY(shown["imageSaved"].toBool());
        QDir().mkpath(SCREENSHOT_DIR);
        const QString screenshot = QStringLiteral(SCREENSHOT_DIR "/velmira-started.png");
        QFile::remove(screenshot);
        QVERIFY(QFile::copy(home.probe() + "/window.png", screenshot));

        QCOMPARE(home.logFiles().size(), 1);
        QCOMPARE(quit(*program), 0);
    }

    // Where OpenGL is drawn by the processor, as under the tests' Xvfb, the program draws its
    // frames on the render thread: Mesa's rasteriser threads are not started, unless the user asks
    // for them (which also shows that they would be seen).
    void softwareOpenGLDrawsOnTheRenderThread()
    {
        QVERIFY2(rasteriserThreads(QStringLiteral("2")) == QStringLiteral("yes"),
                 "OpenGL is not drawn by Mesa's llvmpipe here");
        QCOMPARE(rasteriserThreads(QString()), QStringLiteral("no"));
    }

    void secondStartHandsOverAndEnds()
    {
        Home home;
        auto first = start(home);
        QVERIFY(!waitForWindow(home, *first).isEmpty());
        QCOMPARE(home.logFiles().size(), 1);

        auto second = start(home);
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 255); // main returned -1
        // The second start wrote no log file of its own.
        QCOMPARE(home.logFiles().size(), 1);

        QFile messages(home.probe() + "/messages.txt");
        QTRY_VERIFY_WITH_TIMEOUT(messages.exists(), 10000);
        QVERIFY(messages.open(QIODevice::ReadOnly));
        QCOMPARE(messages.readAll(), QByteArray("An instance of VELMIRA is already running !\n"));
        // The first shows the message in a box; quitting still ends it cleanly.
        QCOMPARE(quit(*first), 0);
    }

    void killedInstanceDoesNotBlockTheNext()
    {
        Home home;
        auto killed = start(home);
        QVERIFY(!waitForWindow(home, *killed).isEmpty());
        killed->kill();
        QVERIFY(killed->waitForFinished());
        QVERIFY(QFile::exists(lockFolder(home) + "/VELMIRA.lock"));
        QVERIFY(QFile::remove(home.probe() + "/started.json"));

        auto next = start(home);
        QVERIFY2(!waitForWindow(home, *next).isEmpty(), "the stale lock blocked the start");
        QCOMPARE(quit(*next), 0);
    }

    void secondSessionOfTheUserIsRefused_data()
    {
        QTest::addColumn<QString>("variable");
        // Another runtime folder (a remote shell, another desktop), another temporary folder (a
        // shell that sets TMPDIR): the same settings, logs and records.
        QTest::newRow("another runtime folder") << "XDG_RUNTIME_DIR";
        QTest::newRow("another temporary folder") << "TMPDIR";
    }

    void secondSessionOfTheUserIsRefused()
    {
        QFETCH(QString, variable);
        Home home;
        auto first = start(home);
        QVERIFY(!waitForWindow(home, *first).isEmpty());

        QProcessEnvironment otherSession = home.environment();
        const QString folder = home.path("folder-of-another-session");
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        otherSession.insert(variable, folder);
        auto second = start(otherSession);
        QVERIFY2(endsRefused(*second), "a second instance ran in the other session");
        QCOMPARE(messages(home), QByteArray("An instance of VELMIRA is already running !\n"));
        QCOMPARE(quit(*first), 0);
    }

    void folderInTheTemporaryFolderOfAnotherUserKeepsNobodyFromStarting()
    {
        if (::geteuid() != 0)
            VELMIRA_SKIP_UNLESS_CI("handing a folder to another user needs root");
        // Any user of the machine may create <temporary folder>/velmira-<user id> first.
        Home home;
        const QProcessEnvironment environment = home.environment();
        const QByteArray taken = QFile::encodeName(home.path("tmp/velmira-" + QString::number(::geteuid())));
        QCOMPARE(::mkdir(taken.constData(), 0700), 0);
        QCOMPARE(::chown(taken.constData(), nobody, nobody), 0);
        auto program = start(environment);
        QVERIFY2(!waitForWindow(home, *program).isEmpty(), "no window was drawn");
        QCOMPARE(quit(*program), 0);
    }

    void fallbackRuntimeFolderTakenByAnotherUser()
    {
        if (::geteuid() != 0)
            VELMIRA_SKIP_UNLESS_CI("running the program as another user needs root");
        // A user without XDG_RUNTIME_DIR (started from cron, su or a service): Qt falls back on
        // <temporary folder>/runtime-<user>, which another user of the machine created first. The
        // program runs as "nobody" in a temporary folder shared like /tmp.
        Home home;
        // The way to the home folder (through the test's own private folders) open to "nobody".
        for (QString folder = QFileInfo(home.root.path()).absolutePath(); folder != "/";
             folder = QFileInfo(folder).absolutePath()) {
            struct stat status = {};
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &status), 0);
            if ((status.st_mode & S_IXOTH) == 0)
                QCOMPARE(::chmod(QFile::encodeName(folder).constData(), (status.st_mode & 07777) | S_IXOTH),
                         0);
        }
        QProcessEnvironment environment = home.environment();
        environment.remove("XDG_RUNTIME_DIR");
        environment.remove("PULSE_SERVER");
        QVERIFY(QDir().mkpath(home.probe()));
        QVERIFY(handOver(home, nobody));
        QCOMPARE(::chown(QFile::encodeName(home.path("tmp")).constData(), 0, 0), 0);
        QCOMPARE(::chmod(QFile::encodeName(home.path("tmp")).constData(), 01777), 0);
        const QByteArray taken = QFile::encodeName(home.path("tmp/runtime-nobody"));
        QCOMPARE(::mkdir(taken.constData(), 0700), 0);

        auto asNobody = [&environment] {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(environment);
            process->setProcessChannelMode(QProcess::ForwardedChannels);
            process->start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", VELMIRA_BINARY});
            return process;
        };
        auto first = asNobody();
        QVERIFY2(!waitForWindow(home, *first).isEmpty(), "no window was drawn");
        auto second = asNobody();
        QVERIFY2(endsRefused(*second), "a second instance ran beside the first");
        QCOMPARE(messages(home), QByteArray("An instance of VELMIRA is already running !\n"));
        QVERIFY(QFile::exists(lockFolder(home) + "/VELMIRA.lock"));
        QCOMPARE(quit(*first), 0);
    }

    void unsafeLockFolderRefusesTheStart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        QTest::newRow("another user's") << "nobody's"
                                        << "%1 belongs to user 65534, not to user %2";
        QTest::newRow("writable by all") << "0777"
                                         << "%1 has mode 0777, not 0700";
        QTest::newRow("link to a folder") << "link"
                                          << "%1 is a symbolic link";
    }

    void unsafeLockFolderRefusesTheStart()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        Home home;
        QProcessEnvironment environment = home.environment();
        const QString folder = lockFolder(home);
        const QByteArray name = QFile::encodeName(folder);
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        if (kind == "link") {
            // The link leads to a folder that would pass.
            const QString target = home.path("elsewhere");
            QCOMPARE(::mkdir(QFile::encodeName(target).constData(), 0700), 0);
            QVERIFY(QFile::link(target, folder));
        } else {
            QCOMPARE(::mkdir(name.constData(), 0700), 0);
            if (kind == "nobody's") {
                if (::geteuid() != 0)
                    VELMIRA_SKIP_UNLESS_CI("handing a folder to another user needs root");
                QCOMPARE(::chown(name.constData(), nobody, nobody), 0);
            } else {
                QCOMPARE(::chmod(name.constData(), mode_t(kind.toUInt(nullptr, 8))), 0);
            }
        }

        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(VELMIRA_BINARY, QStringList());
        // The user sees why in a message box, which waits to be closed.
        const QString reason = problem.replace("%1", folder).replace("%2", QString::number(::geteuid()));
        QFile shown(home.probe() + "/refusal.txt");
        for (int i = 0; i < 300 && !shown.exists() && program.state() != QProcess::NotRunning; ++i)
            QTest::qWait(100);
        QVERIFY2(shown.open(QIODevice::ReadOnly), "no message box was shown");
        QCOMPARE(
            QString::fromUtf8(shown.readAll()),
            QStringLiteral("VELMIRA ne peut pas démarrer : le dossier qui l'empêche de s'ouvrir deux fois "
                           "n'est pas sûr (%1).")
                .arg(reason));
        QCOMPARE(program.state(), QProcess::Running);
        // Left for review, as the other start-up pictures.
        QDir().mkpath(SCREENSHOT_DIR);
        QFile::remove(SCREENSHOT_DIR "/velmira-refused.png");
        QVERIFY(QFile::copy(home.probe() + "/refusal.png", SCREENSHOT_DIR "/velmira-refused.png"));
        QCOMPARE(closeWindowsOf(program.processId()), 1);
        QVERIFY2(endsRefused(program), "the program ran without a safe instance lock");
        const QString expected =
            QStringLiteral("Not started: no safe place for the instance lock (%1)").arg(reason);
        const QString output = QString::fromLocal8Bit(program.readAll());
        QVERIFY2(output.contains(expected), qPrintable(output));
        QVERIFY2(log(home).contains(expected), qPrintable(log(home)));
        QVERIFY(!QFile::exists(home.probe() + "/started.json"));
        // Nothing of the program went into the folder.
        const QDir entries(kind == "link" ? home.path("elsewhere") : folder);
        QVERIFY(entries.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }

    void automationOnlyInAPrivateFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("listens");
        QTest::newRow("own, 0700") << "0700" << true;
        QTest::newRow("another user's, 0700") << "nobody's" << false;
        QTest::newRow("own, open to the group") << "0750" << false;
        QTest::newRow("link to an own 0700 folder") << "link" << false;
    }

    void automationOnlyInAPrivateFolder()
    {
        QFETCH(QString, kind);
        QFETCH(bool, listens);
        Home home;
        const QString folder = home.path("automation");
        const QString target = kind == "link" ? home.path("elsewhere") : folder;
        QCOMPARE(::mkdir(QFile::encodeName(target).constData(), 0700), 0);
        if (kind == "link") {
            QVERIFY(QFile::link(target, folder));
        } else if (kind == "nobody's") {
            if (::geteuid() != 0)
                VELMIRA_SKIP_UNLESS_CI("handing a folder to another user needs root");
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), nobody, nobody), 0);
        } else {
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(kind.toUInt(nullptr, 8))), 0);
        }
        QProcessEnvironment environment = home.environment();
        const QString socket = folder + "/velmira";
        environment.insert("VELMIRA_AUTOMATION", socket);
        auto program = start(environment);
        QVERIFY(!waitForWindow(home, *program).isEmpty());
        const QString expected =
            listens ? QStringLiteral("Automation listening on %1 (test use only)").arg(socket)
                    : QStringLiteral("Automation refused: the folder of %1 is not private").arg(socket);
        QVERIFY2(log(home).contains(expected), qPrintable(log(home)));
        QCOMPARE(QFileInfo::exists(target + "/velmira"), listens);
        QCOMPARE(quit(*program), 0);
    }

    void refusedStartLeavesRemoteModeToTheNext()
    {
        Home home;
        auto first = start(home);
        QVERIFY(!waitForWindow(home, *first).isEmpty());
        QVERIFY(QFile::remove(home.probe() + "/started.json"));
        // Switched on for the next start while the program runs, then the program started again.
        home.setRemoteMode(true);
        auto refused = start(home);
        QVERIFY(endsRefused(*refused));
        QVERIFY2(home.remoteMode(), "the refused start switched remote mode off");
        QCOMPARE(quit(*first), 0);

        auto next = start(home);
        const QJsonObject shown = waitForWindow(home, *next);
        QVERIFY2(!shown.isEmpty(), "no window was drawn");
        // A remote run: its platform set by the program (xcb on remote mode's display, or webgl).
        const QString variable = shown["qpaPlatformVariable"].toString();
        QVERIFY2(variable == "xcb" || variable.startsWith("webgl"), qPrintable(variable));
        QVERIFY(!home.remoteMode());
        QCOMPARE(quit(*next), 0);
    }

    void secondTerminationRequestLetsTheQuitFinish()
    {
        // timeout(1) and service managers signal the process and then its group; a log-out hangs
        // up the terminal and ends the session. The program is held stopped while both requests
        // are sent, so that both reach it while it runs, never after it has ended: with SIGCONT
        // the kernel delivers both before the program goes on. (A signal sent twice while pending
        // counts once: the second request is another signal.)
        Home home;
        auto program = start(home);
        QVERIFY(!waitForWindow(home, *program).isEmpty());
        const QString lock = lockFolder(home) + "/VELMIRA.lock";
        QVERIFY(QFile::exists(lock));
        const qint64 pid = program->processId();
        QVERIFY(ProcessTable::signalProcess(pid, SIGSTOP));
        QVERIFY(ProcessTable::signalProcess(pid, SIGTERM));
        QVERIFY(ProcessTable::signalProcess(pid, SIGHUP));
        QVERIFY(ProcessTable::signalProcess(pid, SIGCONT));
        QVERIFY(program->waitForFinished(30000));
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program->exitCode(), 0);
        // Both are process-wide: on resuming, each may be taken by any of the program's threads,
        // so either may be logged first.
        const QString text = log(home);
        const QRegularExpression first("Termination requested \\(signal (1|15)\\)");
        const QRegularExpressionMatch requested = first.match(text);
        QVERIFY2(requested.hasMatch(), qPrintable(text));
        const QString other = requested.captured(1) == "1" ? "15" : "1";
        QVERIFY2(text.contains(QString("Termination requested again (signal %1): the quit goes on").arg(other)),
                 qPrintable(text));
        QVERIFY(text.contains("Event loop ended (exit code 0)"));
        // The lock went with the instance.
        QVERIFY(!QFile::exists(lock));
    }

    void remoteModeIsOneShot()
    {
        Home home;
        home.setRemoteMode(true);
        auto remote = start(home);
        const QJsonObject shown = waitForWindow(home, *remote);
        QVERIFY2(!shown.isEmpty(), "no window was drawn in remote mode");
        const QString platform = shown["platform"].toString();
        // Port 0 stands for any free port; without WebGL, the window is on remote mode's display.
        const QString variable = shown["qpaPlatformVariable"].toString();
        QVERIFY2((platform == "webgl" && variable == "webgl:port=0") ||
                     (platform == "xcb" && variable == "xcb"),
                 qPrintable(platform + " " + variable));
        QVERIFY(!home.remoteMode());
        QCOMPARE(quit(*remote), 0);

        // The next start is a normal one.
        QVERIFY(QFile::remove(home.probe() + "/started.json"));
        auto normal = start(home);
        QCOMPARE(waitForWindow(home, *normal)["platform"].toString(), QStringLiteral("xcb"));
        QCOMPARE(quit(*normal), 0);
    }

    void startWithArgumentLeavesRemoteModeOn()
    {
        Home home;
        home.setRemoteMode(true);
        auto program = start(home, {"any-argument"});
        const QJsonObject shown = waitForWindow(home, *program);
        QCOMPARE(shown["platform"].toString(), QStringLiteral("xcb"));
        QCOMPARE(shown["qpaPlatformVariable"].toString(), QString());
        QCOMPARE(quit(*program), 0);
        QVERIFY(home.remoteMode());
    }
};

VELMIRA_TEST_MAIN(TestProgram)
#include "tst_program.moc"
