/*
 * Tests LocalInstanceChannel, which keeps one instance per program key by a lock file and a local
 * socket in a folder: the first channel built on a folder holds it, and later channels see it
 * running and send messages to it. Each sender runs on a thread of its own through std::async,
 * while the test thread spins its event loop so the holder can accept and read. The cases cover
 * choosing the folder whatever the runtime and temporary folders are, refusing a folder owned by
 * another user, the message size limit, closing, taking over a stale lock and socket, and a holder
 * that never listens.
 */
#include "TestEnvironment.h"
#include "singleinstance/LocalInstanceChannel.h"
#include "singleinstance/PrivateFolder.h"

#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

// The real channel: lock file and local socket in a folder of the test's own.
class TestLocalInstanceChannel : public QObject
{
    Q_OBJECT

private:
    // Another instance sends from a thread of its own: the holder needs this thread's event loop
    // to accept and read while the sender waits.
    static std::future<std::pair<bool, bool>>
    sendFromAnotherInstance(const QString& p_folder, const QString& p_message, int p_timeoutMs = 5000)
    {
        // std::launch::async forces a new thread, and the lambda captures by value so folder and
        // message outlive the caller's arguments.
        return std::async(std::launch::async, [=] {
            LocalInstanceChannel other(QStringLiteral("VELMIRA"), p_folder);
            // isRunning is asked in a statement of its own: inside make_pair the order in which
            // the two arguments are evaluated would be unspecified, so sendMessage could run
            // first.
            const bool running = other.isRunning();
            return std::make_pair(running, other.sendMessage(p_message, p_timeoutMs));
        });
    }

    // Runs this thread's event loop until the sender has finished (10 s at most).
    static bool waitFor(std::future<std::pair<bool, bool>>& p_future)
    {
        // Polling with a zero wait, then qWait(10), keeps this thread's events flowing; 1000
        // rounds of 10 ms give the 10 s ceiling. Blocking on the future instead would keep the
        // holder from ever accepting.
        for (int i = 0; i < 1000; ++i) {
            if (p_future.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                return true;
            QTest::qWait(10);
        }
        // A future from std::async blocks in its destructor, so after a false result the test
        // still waits for the sender when the future goes away.
        return false;
    }

private slots:
    void firstHoldsLaterOnesFindItRunning()
    {
        QTemporaryDir folder;
        LocalInstanceChannel first(QStringLiteral("VELMIRA"), folder.path());
        QVERIFY(!first.isRunning());
        // A holder leaves both its lock file and its socket on disk; serverName is checked as a
        // path in the folder.
        QVERIFY(QFile::exists(first.lockFilePath()));
        QVERIFY(QFile::exists(first.serverName()));

        LocalInstanceChannel second(QStringLiteral("VELMIRA"), folder.path());
        QVERIFY(second.isRunning());
        // Asking twice gives the same answer, and the holder's answer does not change once another
        // channel has probed.
        QVERIFY(second.isRunning());
        QVERIFY(!first.isRunning());
        // Another program's key is another channel.
        LocalInstanceChannel other(QStringLiteral("OTHER"), folder.path());
        // The key is part of the channel, so another key in the same folder finds nothing running.
        QVERIFY(!other.isRunning());
    }

    void oneChannelWhateverTheRuntimeAndTemporaryFolders()
    {
        // Two sessions of the same user (a desktop and a remote shell, say) have runtime folders
        // of their own, and a shell may name another temporary folder.
        QTemporaryDir sessions;
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray temporary = qgetenv("TMPDIR");
        // Each session gets its own owner-only runtime folder and its own temporary folder, and
        // the channel is built while the environment points at them.
        auto startIn = [&](const QString& p_session) {
            QDir().mkdir(sessions.filePath(p_session));
            QFile::setPermissions(sessions.filePath(p_session),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(sessions.filePath(p_session)));
            QDir().mkdir(sessions.filePath(p_session + "-tmp"));
            qputenv("TMPDIR", QFile::encodeName(sessions.filePath(p_session + "-tmp")));
            return std::make_unique<LocalInstanceChannel>(QStringLiteral("VELMIRA"));
        };
        auto first = startIn("desktop");
        // Built without a folder, the channel chooses one itself; the second session still finds
        // the first's lock.
        QCOMPARE(first->claim(), InstanceChannel::Claim::Holder);
        auto second = startIn("remote");
        QCOMPARE(second->claim(), InstanceChannel::Claim::Taken);
        // The environment is restored before the checks, so the expected folder below is computed
        // from the test's own settings.
        qputenv("XDG_RUNTIME_DIR", runtime);
        qputenv("TMPDIR", temporary);

        const QString folder = TestEnvironment::userDataDir() + "/VELMIRA/instance";
        QCOMPARE(first->folder(), folder);
        QCOMPARE(first->lockFilePath(), folder + "/VELMIRA.lock");
        QVERIFY(QFile::exists(first->lockFilePath()));
        struct stat status = {};
        // lstat looks at the folder itself, not at what a symbolic link there would point to;
        // masking with 07777 drops the file type bits, so exactly 0700 is required.
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0700));
        // The second start's message reaches the first.
        QVERIFY(first->listen());
        QSignalSpy received(first.get(), &InstanceChannel::messageReceived);
        // The sender runs on another thread while the loop below keeps the holder's events going,
        // for 10 s at most.
        auto sent = std::async(std::launch::async, [&] { return second->sendMessage("hello", 5000); });
        for (int i = 0; i < 1000 && sent.wait_for(std::chrono::seconds(0)) != std::future_status::ready; ++i)
            QTest::qWait(10);
        QVERIFY(sent.get());
        QCOMPARE(received.count(), 1);
        first.reset();
        second.reset();
    }

    void folderOfAnotherUserIsNotUsed()
    {
        // Handing the folder to user 65534 with chown needs root.
        if (::geteuid() != 0)
            VELMIRA_SKIP_UNLESS_CI("handing a folder to another user needs root");
        // A folder of another user where ours should be (left by a start as root, say).
        const QString folder = PrivateFolder::forUser(QStringLiteral("VELMIRA"));
        // The folder is removed first, so the test never starts from a folder left by an earlier
        // run.
        QVERIFY(!QFileInfo::exists(folder) || QDir(folder).removeRecursively());
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        LocalInstanceChannel channel(QStringLiteral("VELMIRA"));
        // The claim is refused, and problem() names both the owner's id and the effective user id.
        QCOMPARE(channel.claim(), InstanceChannel::Claim::Unsafe);
        QCOMPARE(channel.problem(), QStringLiteral("%1 belongs to user 65534, not to user 0").arg(folder));
        // An unsafe folder counts as running, so the caller does not go on as holder, yet it can
        // neither listen nor send.
        QVERIFY(channel.isRunning());
        QVERIFY(!channel.listen());
        QVERIFY(!channel.sendMessage("hello", 300));
        // Nothing of ours went into it.
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QVERIFY(QDir(folder).removeRecursively());
    }

    void folderOfAnotherUserInTheTemporaryFolderChangesNothing()
    {
        if (::geteuid() != 0)
            VELMIRA_SKIP_UNLESS_CI("handing a folder to another user needs root");
        // Where the lock used to be: any user may create <temporary folder>/velmira-<user id>
        // first; it keeps nobody from starting.
        const QString taken = QDir::tempPath() + "/velmira-" + QString::number(::geteuid());
        QVERIFY(!QFileInfo::exists(taken) || QDir(taken).removeRecursively());
        QVERIFY(QDir().mkdir(taken));
        QCOMPARE(::chown(QFile::encodeName(taken).constData(), 65534, 65534), 0);
        // Removing our private folder makes the claim start from nothing.
        QDir(PrivateFolder::forUser(QStringLiteral("VELMIRA"))).removeRecursively();

        LocalInstanceChannel channel(QStringLiteral("VELMIRA"));
        QCOMPARE(channel.claim(), InstanceChannel::Claim::Holder);
        QVERIFY(channel.listen());
        QVERIFY(QDir(taken).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QVERIFY(QDir(taken).removeRecursively());
    }

    void messageReachesTheHolder_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("second start") << QStringLiteral("An instance of VELMIRA is already running !");
        // An empty message must still arrive as exactly one signal.
        QTest::newRow("empty") << QString();
        // Multi-byte characters and a line break must arrive unchanged.
        QTest::newRow("accents and lines") << QStringLiteral("Déjà lancé\nsur l'écran ✓");
        // maxMessageBytes plain 'x' characters is the largest message accepted; the refusal test
        // sends one character more.
        QTest::newRow("longest") << QString(LocalInstanceChannel::maxMessageBytes, QLatin1Char('x'));
    }

    void messageReachesTheHolder()
    {
        QFETCH(QString, message);
        QTemporaryDir folder;
        LocalInstanceChannel holder(QStringLiteral("VELMIRA"), folder.path());
        QVERIFY(!holder.isRunning());
        QSignalSpy received(&holder, &InstanceChannel::messageReceived);

        auto sent = sendFromAnotherInstance(folder.path(), message);
        QVERIFY(waitFor(sent));
        const auto [running, delivered] = sent.get();
        QVERIFY(running);
        QVERIFY(delivered);
        QCOMPARE(received.count(), 1);
        // The signal's first argument carries the received text.
        QCOMPARE(received.at(0).at(0).toString(), message);
    }

    void tooLongMessageIsRefused()
    {
        QTemporaryDir folder;
        LocalInstanceChannel holder(QStringLiteral("VELMIRA"), folder.path());
        QVERIFY(!holder.isRunning());
        QSignalSpy received(&holder, &InstanceChannel::messageReceived);
        auto sent = sendFromAnotherInstance(
            folder.path(), QString(LocalInstanceChannel::maxMessageBytes + 1, QLatin1Char('x')));
        QVERIFY(waitFor(sent));
        // Only the delivery flag matters here; no signal may reach the holder.
        QVERIFY(!sent.get().second);
        QCOMPARE(received.count(), 0);
    }

    void holderSendsNothingToItself()
    {
        QTemporaryDir folder;
        LocalInstanceChannel holder(QStringLiteral("VELMIRA"), folder.path());
        QVERIFY(!holder.isRunning());
        // The holder has no one to send to, so sending fails instead of looping back.
        QVERIFY(!holder.sendMessage(QStringLiteral("x"), 1000));
    }

    void closedChannelIsNoLongerRunning()
    {
        QTemporaryDir folder;
        {
            LocalInstanceChannel first(QStringLiteral("VELMIRA"), folder.path());
            QVERIFY(!first.isRunning());
        }
        // Leaving the inner scope destroyed the first channel, which released the folder, so the
        // next one holds it.
        LocalInstanceChannel next(QStringLiteral("VELMIRA"), folder.path());
        QVERIFY(!next.isRunning());
    }

    void staleLockAndSocketOfAKilledInstanceAreTakenOver()
    {
        QTemporaryDir folder;
        // A process that has ended, as a killed instance has: its lock file and socket remain.
        QProcess ended;
        ended.start(QStringLiteral("true"), QStringList());
        QVERIFY(ended.waitForFinished());
        // If processId() reports 0 for the ended process, a fixed large pid is written instead.
        const qint64 deadPid = ended.processId() ? ended.processId() : 999999;
        LocalInstanceChannel probe(QStringLiteral("VELMIRA"), folder.path());
        QFile lock(probe.lockFilePath());
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // The lock file is written in QLockFile's layout of pid, application name and host name,
        // naming this host and a process that no longer runs.
        lock.write(QByteArray::number(deadPid) + "\nvelmira\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        // An ordinary file stands where the socket would be; the restarted channel must replace it
        // before it can listen.
        QFile socket(probe.serverName());
        QVERIFY(socket.open(QIODevice::WriteOnly));
        socket.close();

        LocalInstanceChannel restarted(QStringLiteral("VELMIRA"), folder.path());
        QVERIFY(!restarted.isRunning());
        QSignalSpy received(&restarted, &InstanceChannel::messageReceived);
        auto sent = sendFromAnotherInstance(folder.path(), QStringLiteral("hello"));
        QVERIFY(waitFor(sent));
        QVERIFY(sent.get().second);
        QCOMPARE(received.count(), 1);
    }

    void holderThatDoesNotListenTimesOut()
    {
        QTemporaryDir folder;
        LocalInstanceChannel probe(QStringLiteral("VELMIRA"), folder.path());
        // A bare QLockFile takes the lock with no server behind it, so the lock is held but nobody
        // accepts.
        QLockFile held(probe.lockFilePath());
        QVERIFY(held.tryLock(0));
        // The 300 ms timeout keeps the failed send short.
        auto sent = sendFromAnotherInstance(folder.path(), QStringLiteral("hello"), 300);
        QVERIFY(waitFor(sent));
        const auto [running, delivered] = sent.get();
        QVERIFY(running);
        // The sender sees the instance running, yet the send times out undelivered.
        QVERIFY(!delivered);
    }
};

int main(int argc, char** argv)
{
    TestEnvironment environment;
    // The channel's own folder lies in the temporary folder.
    TestEnvironment::usePrivateTemporaryFolder();
    QCoreApplication app(argc, argv);
    TestLocalInstanceChannel test;
    // qExec runs each private slot in turn, once per data row for messageReachesTheHolder.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_localinstancechannel.moc"
