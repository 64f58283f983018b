#include "TestEnvironment.h"
#include "singleinstance/LocalInstanceChannel.h"

#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <future>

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
        return std::async(std::launch::async, [=] {
            LocalInstanceChannel other(QStringLiteral("VELMIRA"), p_folder);
            const bool running = other.isRunning();
            return std::make_pair(running, other.sendMessage(p_message, p_timeoutMs));
        });
    }

    // Runs this thread's event loop until the sender has finished (10 s at most).
    static bool waitFor(std::future<std::pair<bool, bool>>& p_future)
    {
        for (int i = 0; i < 1000; ++i) {
            if (p_future.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                return true;
            QTest::qWait(10);
        }
        return false;
    }

private slots:
    void firstHoldsLaterOnesFindItRunning()
    {
        QTemporaryDir folder;
        LocalInstanceChannel first(QStringLiteral("VELMIRA"), folder.path());
        QVERIFY(!first.isRunning());
        QVERIFY(QFile::exists(first.lockFilePath()));
        QVERIFY(QFile::exists(first.serverName()));

        LocalInstanceChannel second(QStringLiteral("VELMIRA"), folder.path());
        QVERIFY(second.isRunning());
        QVERIFY(second.isRunning());
        QVERIFY(!first.isRunning());
        // Another program's key is another channel.
        LocalInstanceChannel other(QStringLiteral("OTHER"), folder.path());
        QVERIFY(!other.isRunning());
    }

    void defaultFolderIsTheUsersRuntimeFolder()
    {
        LocalInstanceChannel channel(QStringLiteral("VELMIRA"));
        QVERIFY(!channel.isRunning());
        QCOMPARE(QFileInfo(channel.lockFilePath()).absolutePath(),
                 QFileInfo(qEnvironmentVariable("XDG_RUNTIME_DIR")).absoluteFilePath());
    }

    void messageReachesTheHolder_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("second start") << QStringLiteral("An instance of VELMIRA is already running !");
        QTest::newRow("empty") << QString();
        QTest::newRow("accents and lines") << QStringLiteral("Déjà lancé\nsur l'écran ✓");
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
        QVERIFY(!sent.get().second);
        QCOMPARE(received.count(), 0);
    }

    void holderSendsNothingToItself()
    {
        QTemporaryDir folder;
        LocalInstanceChannel holder(QStringLiteral("VELMIRA"), folder.path());
        QVERIFY(!holder.isRunning());
        QVERIFY(!holder.sendMessage(QStringLiteral("x"), 1000));
    }

    void closedChannelIsNoLongerRunning()
    {
        QTemporaryDir folder;
        {
            LocalInstanceChannel first(QStringLiteral("VELMIRA"), folder.path());
            QVERIFY(!first.isRunning());
        }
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
        const qint64 deadPid = ended.processId() ? ended.processId() : 999999;
        LocalInstanceChannel probe(QStringLiteral("VELMIRA"), folder.path());
        QFile lock(probe.lockFilePath());
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(deadPid) + "\nvelmira\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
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
        QLockFile held(probe.lockFilePath());
        QVERIFY(held.tryLock(0));
        auto sent = sendFromAnotherInstance(folder.path(), QStringLiteral("hello"), 300);
        QVERIFY(waitFor(sent));
        const auto [running, delivered] = sent.get();
        QVERIFY(running);
        QVERIFY(!delivered);
    }
};

VELMIRA_TEST_MAIN(TestLocalInstanceChannel)
#include "tst_localinstancechannel.moc"
