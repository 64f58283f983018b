// What every processing module shares: the worker thread, the connection to the input, positions
// and running time. A module that only reports what it was given stands in for the real ones.
#include "ModuleTestSupport.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>

namespace {

// What the worker did, readable also after the module is gone.
struct Probe
{
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
};

// Reports every block as one result: the position it was given, and the block's length in
// `spectrum`. A test may slow the worker down or hold it inside process until it releases `gate`.
class ReportingModule : public AbstractProcessingModule
{
public:
    explicit ReportingModule(Probe* p_probe = nullptr) : m_probe(p_probe ? p_probe : &m_ownProbe) {}
    ~ReportingModule() override { finishWorker(); }

    void process(const QVector<double>& p_samples, qint64 p_positionMs, const QDateTime& p_timestamp) override
    {
        m_probe->started = true;
        if (holdMs > 0)
            QThread::msleep(holdMs);
        if (gated)
            gate.acquire();
        ProcessingResults results;
        results.timestamp = p_timestamp;
        results.positionMs = p_positionMs;
        results.spectrum = {double(p_samples.size())};
        emit processingResultsReady(results);
        m_probe->finished = true;
    }

    bool started() const { return m_probe->started; }

    std::atomic<int> holdMs{0};
    std::atomic<bool> gated{false};
    QSemaphore gate;

private:
    Probe m_ownProbe;
    Probe* m_probe;
};

QVector<double> block(int p_count)
{
    return QVector<double>(p_count, 0.25);
}

} // namespace

class TestAbstractModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerProcessingMetaTypes(); }

    void movesItselfToItsWorker()
    {
        ReportingModule module;
        QVERIFY(module.thread() != QThread::currentThread());
        QVERIFY(module.thread()->isRunning());
        QCOMPARE(module.running(), 0);
    }

    void positions_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QList<int>>("blocks");
        QTest::addColumn<QList<qint64>>("positions");
        QTest::newRow("one second") << 48000 << QList<int>{48000} << QList<qint64>{1000};
        QTest::newRow("one sample short") << 48000 << QList<int>{47999} << QList<qint64>{999};
        QTest::newRow("then the last sample") << 48000 << QList<int>{47999, 1} << QList<qint64>{999, 1000};
        QTest::newRow("blocks a little long")
            << 44100 << QList<int>{44101, 44101, 44100} << QList<qint64>{1000, 2000, 3000};
        QTest::newRow("truncated") << 44100 << QList<int>{44099, 44} << QList<qint64>{999, 1000};
    }

    // The first result carries the first block's length; positions grow by each block.
    void positions()
    {
        QFETCH(int, rate);
        QFETCH(QList<int>, blocks);
        QFETCH(QList<qint64>, positions);
        TestInput input(rate);
        ReportingModule module;
        module.setInput(&input);
        ResultCollector collector(&module);
        module.start();
        QCOMPARE(module.running(), 1);
        for (int count : blocks)
            input.deliver(block(count));
        QVERIFY(collector.waitFor(blocks.size()));
        QList<qint64> seen;
        for (const ProcessingResults& results : qAsConst(collector.results))
            seen.append(results.positionMs);
        QCOMPARE(seen, positions);
    }

    // Each start counts from zero.
    void positionRestartsWithEveryStart()
    {
        TestInput input(48000);
        ReportingModule module;
        module.setInput(&input);
        ResultCollector collector(&module);
        module.start();
        input.deliver(block(48000));
        QVERIFY(collector.waitFor(1));
        module.stop();
        module.start();
        input.deliver(block(24000));
        QVERIFY(collector.waitFor(2));
        QCOMPARE(collector.results.at(1).positionMs, qint64(500));
    }

    void nothingWithoutInput()
    {
        ReportingModule module;
        module.start();
        QCOMPARE(module.running(), 0);
        module.stop();
        module.reset();
        QCOMPARE(module.elapsedTime(), qint64(0));
        QCOMPARE(module.format(), QAudioFormat());
        QCOMPARE(module.dBOffset(), 0.0);
    }

    // A block from an input that has no sample rate (its device was replaced by one that failed)
    // cannot be placed: it is dropped instead of dividing by zero.
    void blockWithoutSampleRateIsDropped()
    {
        TestInput input(48000);
        ReportingModule module;
        module.setInput(&input);
        ResultCollector collector(&module);
        module.start();
        input.setSampleRate(0);
        input.deliver(block(100));
        QVERIFY(drain(&module));
        QVERIFY(collector.results.isEmpty());
        input.setSampleRate(48000);
        input.deliver(block(480));
        QVERIFY(collector.waitFor(1));
        QCOMPARE(collector.results.at(0).positionMs, qint64(10));
    }

    // Starting twice does not deliver the blocks twice.
    void secondStartKeepsOneConnection()
    {
        TestInput input(48000);
        ReportingModule module;
        module.setInput(&input);
        ResultCollector collector(&module);
        module.start();
        module.start();
        QCOMPARE(input.dataReadyReceivers(), 1);
        input.deliver(block(48000));
        QVERIFY(drain(&module));
        QCOMPARE(collector.results.size(), 1);
    }

    void runningTime()
    {
        TestInput input(48000);
        ReportingModule module;
        module.setInput(&input);
        ResultCollector collector(&module);

        // A run that ends before its first block adds nothing.
        module.start();
        QTest::qWait(30);
        QCOMPARE(module.elapsedTime(), qint64(0));
        module.stop();
        QCOMPARE(module.elapsedTime(), qint64(0));

        // Timing starts with the first block and grows continuously.
        module.start();
        QCOMPARE(module.elapsedTime(), qint64(0));
        input.deliver(block(4800));
        QVERIFY(collector.waitFor(1));
        QTest::qWait(150);
        const qint64 running = module.elapsedTime();
        QVERIFY2(running >= 150, qPrintable(QString::number(running)));
        QTest::qWait(20);
        QVERIFY(module.elapsedTime() >= running + 20);

        // Frozen after stop, and not timing again before the next run's first block.
        module.stop();
        const qint64 frozen = module.elapsedTime();
        QVERIFY(frozen >= running + 20);
        QTest::qWait(20);
        QCOMPARE(module.elapsedTime(), frozen);
        module.start();
        QTest::qWait(20);
        QCOMPARE(module.elapsedTime(), frozen);

        // A reset during a run clears the earlier runs only.
        QElapsedTimer sinceDelivery;
        sinceDelivery.start();
        input.deliver(block(4800));
        QVERIFY(collector.waitFor(2));
        QTest::qWait(20);
        module.reset();
        const qint64 afterReset = module.elapsedTime();
        QVERIFY2(afterReset <= sinceDelivery.elapsed(), qPrintable(QString::number(afterReset)));
        QTest::qWait(20);
        QVERIFY(module.elapsedTime() >= afterReset + 20);

        // Stop, then reset: nothing left.
        module.stop();
        QVERIFY(module.elapsedTime() > 0);
        module.reset();
        QCOMPARE(module.elapsedTime(), qint64(0));
    }

    // The stop of one module cuts every receiver of the input, the other module's too.
    void secondModuleLosesItsConnection()
    {
        TestInput input(48000);
        ReportingModule first;
        ReportingModule second;
        first.setInput(&input);
        second.setInput(&input);
        ResultCollector firstResults(&first);
        ResultCollector secondResults(&second);
        first.start();
        second.start();
        QCOMPARE(input.dataReadyReceivers(), 2);
        input.deliver(block(48000));
        QVERIFY(firstResults.waitFor(1));
        QVERIFY(secondResults.waitFor(1));

        first.stop();
        QCOMPARE(input.dataReadyReceivers(), 0);
        QCOMPARE(second.running(), 1);
        input.deliver(block(48000));
        QVERIFY(drain(&second));
        QCOMPARE(secondResults.results.size(), 1);
    }

    // A block queued before stop belongs to the stopped run: neither processed then nor counted
    // in the run that follows.
    void blockQueuedBeforeStopIsDropped()
    {
        TestInput input(48000);
        ReportingModule module;
        module.gated = true;
        module.setInput(&input);
        ResultCollector collector(&module);
        module.start();
        input.deliver(block(48000));
        QVERIFY(QTest::qWaitFor([&] { return module.started(); }));
        // The worker is held inside the first block; the second waits in its queue.
        input.deliver(block(12000));
        module.stop();
        module.reset();
        module.start();
        module.gated = false;
        module.gate.release();
        QVERIFY(collector.waitFor(1));
        QVERIFY(drain(&module));
        QCOMPARE(collector.results.size(), 1);

        input.deliver(block(24000));
        QVERIFY(collector.waitFor(2));
        QCOMPARE(collector.results.at(1).positionMs, qint64(500));
        QCOMPARE(collector.results.at(1).spectrum, QVector<double>{24000.0});
    }

    void destructionWaitsForTheBlockInHand()
    {
        TestInput input(48000);
        Probe probe;
        auto* module = new ReportingModule(&probe);
        module->holdMs = 200;
        module->setInput(&input);
        module->start();
        input.deliver(block(48000));
        QVERIFY(QTest::qWaitFor([&] { return probe.started.load(); }));
        QVERIFY(!probe.finished);
        delete module;
        QVERIFY(probe.finished);
    }
};

VELMIRA_TEST_MAIN(TestAbstractModule)
#include "tst_abstractmodule.moc"
