// The floor below which a level is not sound, against what the real filter bank gives: digital
// silence stays below it whatever the rate, the device's offset, the microphone's response and the
// corrections a calibration may put in force; a quiet room stays above it. The figures measured are
// logged, so a change of the filters that moves them shows here first.
#include "ModuleTestSupport.h"
#include "TestEnvironment.h"
#include "dsp/SignalProcessingToolbox.h"
#include "processing/FilterBankProcessingModule.h"

#include <algorithm>
#include <cmath>
#include <limits>

using SignalProcessingToolbox::energeticSum;
using SignalProcessingToolbox::isSoundLevel;
using SignalProcessingToolbox::soundFloorDb;

namespace {

using Response = QVector<QPair<double, double>>;

// A maker's response of a measurement microphone: flat in the middle, falling at both ends, most
// at the top (the filter bank subtracts it, so it raises the upper bands by up to 6 dB).
const Response makerResponse{{20.0, -2.0}, {100.0, -0.5}, {1000.0, 0.0}, {8000.0, -1.5}, {16000.0, -6.0}};

// A module reset for its input, with its results collected.
struct Bank
{
    Bank(int p_rate, double p_offset, const Response& p_response) : input(p_rate, p_offset)
    {
        input.setResponse(p_response);
        module.setInput(&input);
        module.setBlockSeconds(1.0);
    }

    // Whole seconds of p_samples, one process call each, as the input delivers them.
    void process(const QVector<double>& p_samples, int p_rate)
    {
        for (int at = 0; at + p_rate <= p_samples.size(); at += p_rate)
            module.process(p_samples.mid(at, p_rate), 0, QDateTime());
    }

    TestInput input;
    FilterBankProcessingModule module;
    ResultCollector collector{&module};
};

QVector<double> plus(const QVector<double>& p_bands, double p_correction)
{
    QVector<double> corrected = p_bands;
    for (double& band : corrected)
        band += p_correction;
    return corrected;
}

// Every level a second gives the interface and the calibration: the broadband levels as measured
// and the three band sums with a flat correction in force.
QVector<double> shownLevels(const ProcessingResults& p_second, double p_correction)
{
    return {p_second.leq,
            p_second.lAeq,
            p_second.lCeq,
            energeticSum(plus(p_second.spectrum, p_correction)),
            energeticSum(plus(p_second.spectrumA, p_correction)),
            energeticSum(plus(p_second.spectrumC, p_correction))};
}

double highestFinite(const QVector<double>& p_levels)
{
    double highest = -std::numeric_limits<double>::infinity();
    for (double level : p_levels) {
        if (std::isfinite(level))
            highest = std::max(highest, level);
    }
    return highest;
}

void addConfigurations()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<double>("offset");
    QTest::addColumn<Response>("response");
    for (int rate : {44100, 48000, 96000}) {
        // Sensitivities of -6 and -20 dBFS.
        for (double offset : {103.0, 117.0}) {
            QTest::addRow("%d Hz, offset %g dB, flat", rate, offset) << rate << offset << Response();
            QTest::addRow("%d Hz, offset %g dB, maker's response", rate, offset)
                << rate << offset << makerResponse;
        }
    }
}

} // namespace

class TestSoundFloor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerProcessingMetaTypes(); }

    void floorBoundaries_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<bool>("sound");
        QTest::newRow("a concert") << 98.0 << true;
        QTest::newRow("a quiet room") << 25.0 << true;
        QTest::newRow("the floor itself") << soundFloorDb << true;
        QTest::newRow("just below the floor") << soundFloorDb - 0.001 << false;
        QTest::newRow("the first second of silence") << -102.0 << false;
        QTest::newRow("silence after the first second") << -334.0 << false;
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << false;
        QTest::newRow("plus infinity") << std::numeric_limits<double>::infinity() << false;
        QTest::newRow("not a number") << std::nan("") << false;
    }

    void floorBoundaries()
    {
        QFETCH(double, level);
        QFETCH(bool, sound);
        QCOMPARE(isSoundLevel(level), sound);
    }

    // Ten seconds of zeros from a reset (at 48000 and 96000 Hz the first second is the loudest: the
    // filters' guard starts up), read with no correction and with 20 dB added to every band, more
    // than any room gives: nothing reaches the floor.
    void silenceStaysBelowTheFloor_data() { addConfigurations(); }

    void silenceStaysBelowTheFloor()
    {
        QFETCH(int, rate);
        QFETCH(double, offset);
        QFETCH(Response, response);
        Bank bank(rate, offset, response);
        bank.process(QVector<double>(10 * rate, 0.0), rate);
        QCOMPARE(bank.collector.results.size(), 10);

        double firstSecond = 0.0;
        double later = -std::numeric_limits<double>::infinity();
        for (int s = 0; s < bank.collector.results.size(); ++s) {
            const ProcessingResults& second = bank.collector.results.at(s);
            QCOMPARE(second.leq, -std::numeric_limits<double>::infinity());
            for (double correction : {0.0, 20.0}) {
                for (double level : shownLevels(second, correction))
                    QVERIFY2(
                        !isSoundLevel(level),
                        qPrintable(
                            QString("second %1, correction %2: %3 dB").arg(s).arg(correction).arg(level)));
            }
            const double highest = highestFinite(shownLevels(second, 0.0));
            if (s == 0)
                firstSecond = highest;
            else
                later = std::max(later, highest);
        }
        qInfo("silence: first second %.1f dB, later seconds at most %.1f dB (no correction)", firstSecond,
              later);
    }

    // A quiet room, pink noise at 30 and 20 dB SPL captured in 16 bits, read with no correction and
    // with 20 dB taken from every band (a room that much quieter than the console): every level is
    // sound.
    void quietRoomStaysAboveTheFloor_data() { addConfigurations(); }

    void quietRoomStaysAboveTheFloor()
    {
        QFETCH(int, rate);
        QFETCH(double, offset);
        QFETCH(Response, response);
        for (double roomLevel : {30.0, 20.0}) {
            Bank bank(rate, offset, response);
            // The root mean square that reads roomLevel dB SPL at this offset.
            const double rms = std::pow(10.0, (roomLevel - offset) / 20.0);
            bank.process(TestSignals::quantised16(TestSignals::pinkNoise(6 * rate, rms)), rate);
            QCOMPARE(bank.collector.results.size(), 6);
            // The filters have settled after the first second.
            const ProcessingResults& second = bank.collector.results.last();
            // At least the room's level (16-bit steps add their own noise at the higher offset).
            QVERIFY2(second.leq > roomLevel - 1.0, qPrintable(QString::number(second.leq)));
            double lowest = std::numeric_limits<double>::infinity();
            for (double correction : {0.0, -20.0}) {
                for (double level : shownLevels(second, correction)) {
                    QVERIFY2(isSoundLevel(level), qPrintable(QString("room of %1 dB, correction %2: %3 dB")
                                                                 .arg(roomLevel)
                                                                 .arg(correction)
                                                                 .arg(level)));
                    if (correction == 0.0)
                        lowest = std::min(lowest, level);
                }
            }
            qInfo("room of %.0f dB SPL: lowest level %.1f dB, LAeq %.1f dB", roomLevel, lowest, second.lAeq);
        }
    }
};

VELMIRA_TEST_MAIN(TestSoundFloor)
#include "tst_soundfloor.moc"
