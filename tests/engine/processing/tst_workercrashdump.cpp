// A stack overflow on a processing module's worker thread still leaves a crash dump.
#include "TestEnvironment.h"
#include "crashdump/CrashHandler.h"
#include "processing/AbstractProcessingModule.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Set when the address or thread sanitizer is built in; the overflow test then skips, since those
// tools take the signal before the crash handler could write its dump.
#define VELMIRA_SANITIZED 1
#endif

namespace {

// A module whose process() does nothing, so the only work its worker thread does is what the test
// queues on it; the destructor calls finishWorker() while the derived object is still whole.
class IdleModule : public AbstractProcessingModule
{
public:
    ~IdleModule() override { finishWorker(); }
    void process(const QVector<double>&, qint64, const QDateTime&) override {}
};

// Volatile, so every call must read it again and the compiler can neither prove the recursion
// endless nor turn it into a loop.
volatile bool s_deeper = true;

// Recurses until the stack is gone.
__attribute__((noinline)) int overflowStack(int p_depth)
{
    // Four kilobytes per call, written through volatile, so each level really claims stack and the
    // overflow comes after a few thousand calls.
    volatile char frame[4096];
    frame[0] = char(p_depth);
    if (s_deeper)
        return overflowStack(p_depth + 1) + frame[0];
    return frame[0];
}

} // namespace

class TestWorkerCrashDump : public QObject
{
    Q_OBJECT

private slots:
    void stackOverflowOnTheWorkerLeavesADump()
    {
#ifdef VELMIRA_SANITIZED
        QSKIP("The sanitizers handle stack overflows themselves");
#endif
        const QString folder = TestEnvironment::root() + QStringLiteral("/worker-dumps");
        // The overflow kills only the forked child; the parent waits for it and then checks how it
        // died and what dump it left.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // No core file from the test.
            const rlimit noCore{0, 0};
            // A zero core limit keeps a core file from being written beside the crash dump.
            setrlimit(RLIMIT_CORE, &noCore);
            if (!CrashHandler::install(folder, QStringLiteral("VELMIRA")))
                _exit(2);
            IdleModule module;
            // A queued functor runs in the event loop of the thread the module lives in, so the
            // recursion and the overflow happen there and not on the main thread.
            QMetaObject::invokeMethod(
                &module, [] { overflowStack(0); }, Qt::QueuedConnection);
            // The child ends with exit code 3 only when nothing crashed within 30 seconds, and
            // with 2 when the handler could not be installed; the parent's message prints that
            // code.
            sleep(30);
            _exit(3);
        }

        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status), qPrintable(QStringLiteral("exit status %1").arg(WEXITSTATUS(status))));
        QCOMPARE(WTERMSIG(status), SIGSEGV);

        const QStringList dumps = QDir(folder).entryList({QStringLiteral("VELMIRA_*.dmp")}, QDir::Files);
        QCOMPARE(dumps.size(), 1);
        QFile dump(folder + QLatin1Char('/') + dumps.first());
        QVERIFY(dump.open(QIODevice::ReadOnly));
        const QByteArray text = dump.readAll();
        QVERIFY2(text.contains("\nSignal: 11 (SIGSEGV)\n"), text.constData());
        QVERIFY2(text.contains("\nBacktrace:\n"), text.constData());
    }

    // Each thread gets a stack of its own, once.
    void preparedThreadHasItsOwnStack()
    {
        stack_t before{};
        stack_t after{};
        stack_t again{};
        // sigaltstack with a null new stack only reads the current one, so the three reads show
        // the thread before, after one call and after a second call.
        std::thread worker([&] {
            sigaltstack(nullptr, &before);
            CrashHandler::prepareThread();
            sigaltstack(nullptr, &after);
            CrashHandler::prepareThread();
            sigaltstack(nullptr, &again);
        });
        worker.join();
        QVERIFY(before.ss_flags & SS_DISABLE);
        QVERIFY(!(after.ss_flags & SS_DISABLE));
        QVERIFY(after.ss_size >= 64 * 1024);
        // The second call keeps the same stack pointer, so preparing a thread twice does not
        // replace its stack.
        QCOMPARE(again.ss_sp, after.ss_sp);
    }
};

VELMIRA_TEST_MAIN(TestWorkerCrashDump)

#include "tst_workercrashdump.moc"
