// The level module fed by a real filter-bank module, through the queued connection that
// setFilterBank makes from the bank's worker thread.
#include "LevelTestSupport.h"
#include "ModuleTestSupport.h"
#include "processing/FilterBankProcessingModule.h"

using namespace LevelTest;
using M = MusicLevelProcessingModule;

class TestLevelChain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerProcessingMetaTypes();
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        setClock(QDateTime(QDate(2024, 3, 16), QTime(21, 0)));
        clearCalibrationFolder();
    }

    // Taking the bank sets its blocks to one second (it was set to half a second) and connects its
    // results once, however often it is set: two seconds of audio give two data lines.
    void filterBankFeedsTheRoomRun()
    {
        TestInput input(48000, 94.0);
        FilterBankProcessingModule bank;
        bank.setInput(&input);
        bank.setBlockSeconds(0.5);
        MusicLevelProcessingModule module;
        SignalRecorder recorder(&module);
        module.setFilterBank(&bank);
        module.setFilterBank(&bank);
        QCOMPARE(module.filterBank(), &bank);

        module.startRoomCalibration("DEV-1", "Club", "Room1");
        bank.start();
        input.deliver(sine(1000, 0.5, 48000, 48000));
        input.deliver(sine(1000, 0.5, 48000, 48000, 48000));
        QVERIFY(QTest::qWaitFor([&recorder] { return recorder.measureDBAs.size() >= 2; }, 20000));
        QVERIFY(drain(&bank));
        bank.stop();
        QCOMPARE(recorder.measureDBAs.size(), 2);
        const QList<QByteArray> lines = readFile(module.calibrationFileName()).split('\n');
        QCOMPARE(lines.size(), 10); // five information lines, title, header, two data lines, end
        QCOMPARE(lines.at(7).split(';').size(), 37);

        // A 1 kHz sine at half of full scale with a 94 dB offset: 94 - 6.02 - 3.01 dB in its band.
        module.stop();
        QCOMPARE(module.state(), M::RoomCalibrationDone);
        const MusicCorrectionResults room = recorder.corrections.last();
        QCOMPARE(room.dBMaxRoom.size(), 10);
        QVERIFY(std::abs(room.dBMaxRoom.at(5) - 84.97) < 0.5);
        QVERIFY(room.dBMaxRoom.at(0) < 60.0);
    }

    // A bank replaced by another no longer feeds the module.
    void replacedBankIsDisconnected()
    {
        TestInput input(48000, 94.0);
        FilterBankProcessingModule first;
        FilterBankProcessingModule second;
        first.setInput(&input);
        MusicLevelProcessingModule module;
        SignalRecorder recorder(&module);
        module.setFilterBank(&first);
        module.setFilterBank(&second);
        module.startRoomCalibration("DEV-1", "Club", "Room2");
        first.start();
        input.deliver(sine(1000, 0.5, 48000, 48000));
        QVERIFY(drain(&first));
        first.stop();
        QVERIFY(recorder.measureDBAs.isEmpty());
    }
};

VELMIRA_TEST_MAIN(TestLevelChain)
#include "tst_levelchain.moc"
