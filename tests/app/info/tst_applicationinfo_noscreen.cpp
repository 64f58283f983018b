/*
 * Checks ApplicationInfo without a graphical application: the screen text is empty, touch is
 * false, handleMessage logs an info line "Message : <text>" instead of showing a box, and copying
 * to the clipboard simply returns.
 */
#include "TestEnvironment.h"
#include "info/ApplicationInfo.h"

#include <QtTest>

// Without a graphical application there is no screen, no clipboard and no message box.
class TestApplicationInfoWithoutScreen : public QObject
{
    Q_OBJECT

private slots:
    void nothingToDescribe()
    {
        ApplicationInfo info;
        QCOMPARE(info.screenInformation(), QString());
        QCOMPARE(info.isTouchPlatform(), false);
    }

    void messageIsLoggedNotShown()
    {
        ApplicationInfo info;
        QTest::ignoreMessage(QtInfoMsg, "Message : second start");
        info.handleMessage(QStringLiteral("second start"));
        info.copytoClipBoard(QStringLiteral("nowhere to go"));
    }
};

VELMIRA_TEST_MAIN(TestApplicationInfoWithoutScreen)

#include "tst_applicationinfo_noscreen.moc"
