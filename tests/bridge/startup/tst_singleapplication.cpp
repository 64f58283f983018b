/*
 * Tests the single-instance application object with FakeInstanceChannel installed, so a second
 * instance is simulated inside this process. initTestCase must run first: it installs the fake
 * channel and sets the application name that names the channel, and cleanupTestCase removes the
 * channel. A second channel under the same name sees the holder and delivers its message, while
 * one under another name sees nothing.
 */
#include "FakeInstanceChannel.h"
#include "TestEnvironment.h"
#include "startup/QtSingleApplication.h"
#include "startup/Startup.h"

#include <QSignalSpy>
#include <QTest>

// The application object over the fake channel: instances within this process.
class TestSingleApplication : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        FakeInstanceChannel::install();
        QCoreApplication::setApplicationName("VELMIRA");
    }

    void cleanupTestCase() { FakeInstanceChannel::uninstall(); }

    void firstInstanceReceivesTheSecondsMessage()
    {
        auto* application = qobject_cast<QtSingleApplication*>(QCoreApplication::instance());
        QVERIFY(application);
        // The application object is the holder, so it sees no other running instance.
        QVERIFY(!application->isRunning());
        QSignalSpy received(application, &QtSingleApplication::messageReceived);

        FakeInstanceChannel second("VELMIRA");
        QVERIFY(second.isRunning());
        QVERIFY(second.sendMessage(Startup::secondInstanceMessage(), Startup::secondInstanceTimeout));
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toString(),
                 QStringLiteral("An instance of VELMIRA is already running !"));
        // The holder sends nothing to itself.
        QVERIFY(!application->sendMessage("x"));
    }

    void channelIsNamedAfterTheApplication()
    {
        FakeInstanceChannel otherProgram("OTHER");
        QVERIFY(!otherProgram.isRunning());
    }
};

VELMIRA_TEST_MAIN_IMPL(QtSingleApplication, TestSingleApplication)
#include "tst_singleapplication.moc"
