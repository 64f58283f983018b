// A day of one-second blocks must leave a module's memory where it was after the first minutes.
//
// A day at full length (86400 seconds of audio) would take an hour of filtering, so the blocks are
// made short instead: what could accumulate is per block (the buffer of waiting samples, the
// weighted copies, the results, the filter outputs), and each block takes the same path whatever
// its length. The input blocks are one sample longer than a result block, as the real input's
// blocks are a little longer than a second, so the waiting remainder grows and is drained again.
// The heap in use (glibc's mallinfo2, main arena: the test calls process on its own thread) is
// compared after a warm-up and at the end.
#include "ModuleTestSupport.h"
#include "TestEnvironment.h"
#include "processing/CalibrationProcessingModule.h"
#include "processing/FilterBankProcessingModule.h"

#include <malloc.h>

#include <memory>

namespace {

constexpr int blocksPerDay = 24 * 3600;
constexpr int warmUpBlocks = 1000;
constexpr size_t toleranceBytes = 64 * 1024;

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

class TestMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("the sanitizers replace the allocator, which then reports no heap use");
#endif
        registerProcessingMetaTypes();
    }

    void dayOfBlocksKeepsMemoryFlat_data()
    {
        QTest::addColumn<bool>("filterBank");
        // 1 ms blocks at 48000 Hz: 48 samples.
        QTest::newRow("filter bank") << true;
        // The calibration block is always one second: at 48 Hz that is 48 samples (no weighting
        // table at that rate, so the A filter copies the block instead of filtering it).
        QTest::newRow("calibration") << false;
    }

    void dayOfBlocksKeepsMemoryFlat()
    {
        QFETCH(bool, filterBank);
        const int resultLength = 48;
        TestInput input(filterBank ? 48000 : 48, 94.0);
        std::unique_ptr<AbstractProcessingModule> module;
        if (filterBank) {
            auto* bank = new FilterBankProcessingModule;
            bank->setInput(&input);
            bank->setBlockSeconds(0.001);
            module.reset(bank);
        } else {
            module.reset(new CalibrationProcessingModule);
            module->setInput(&input);
            module->start();
        }
        qint64 results = 0;
        connect(module.get(), &AbstractProcessingModule::processingResultsReady, this,
                [&results](const ProcessingResults&) { ++results; });

        const QVector<double> block = noise(resultLength + 1);
        const QDateTime timestamp = QDateTime::currentDateTime();
        size_t afterWarmUp = 0;
        for (int i = 1; i <= blocksPerDay; ++i) {
            module->process(block, i * 1000, timestamp);
            if (i == warmUpBlocks)
                afterWarmUp = heapInUse();
        }
        const size_t atEnd = heapInUse();
        module->stop();

        QCOMPARE(results, qint64(blocksPerDay) * (resultLength + 1) / resultLength);
        qInfo("heap in use after %d blocks: %zu bytes; after %d: %zu bytes", warmUpBlocks, afterWarmUp,
              blocksPerDay, atEnd);
        QVERIFY2(atEnd <= afterWarmUp + toleranceBytes,
                 qPrintable(QStringLiteral("grew by %1 bytes").arg(qint64(atEnd) - qint64(afterWarmUp))));
    }
};

VELMIRA_TEST_MAIN(TestMemory)
#include "tst_memory.moc"
