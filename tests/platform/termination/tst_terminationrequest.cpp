#include "TestEnvironment.h"
#include "termination/TerminationRequest.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>

class TestTerminationRequest : public QObject
{
    Q_OBJECT

private slots:
    void signalArrivesOnTheEventLoop()
    {
        QObject context;
        QList<int> requests;
        QVERIFY(TerminationRequest::install(&context, [&](int p_signal) { requests << p_signal; }));
        ::raise(SIGTERM);
        // Still alive: the handler only wrote to the pipe; the call comes from the event loop.
        QVERIFY(requests.isEmpty());
        QTRY_COMPARE(requests, QList<int>{SIGTERM});
        // The handler is gone after the first request: the default action is back.
        struct sigaction current = {};
        QCOMPARE(::sigaction(SIGTERM, nullptr, &current), 0);
        QVERIFY(current.sa_handler == SIG_DFL);
    }
};

VELMIRA_TEST_MAIN(TestTerminationRequest)
#include "tst_terminationrequest.moc"
