// The measurement chain without real audio: bytes fed into a fake capture device travel through
// DeviceAudioInput (GUI thread) to FilterBankProcessingModule (its worker thread) and come back as
// results, while this thread keeps using the module as the interface does.
#include "DeviceFixture.h"
#include "ModuleTestSupport.h"
#include "TestEnvironment.h"
#include "audio/DeviceAudioInput.h"
#include "dsp/SignalProcessingToolbox.h"
#include "processing/FilterBankProcessingModule.h"
#include "time/MonotonicClock.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QtEndian>

namespace {

QByteArray toPcm16(const QVector<double>& p_samples)
{
    QByteArray bytes(2 * p_samples.size(), Qt::Uninitialized);
    for (int i = 0; i < p_samples.size(); ++i)
        qToLittleEndian<qint16>(qint16(std::lround(p_samples[i] * 32768.0)), bytes.data() + 2 * i);
    return bytes;
}

QAudioFormat mono16(int p_rate)
{
    QAudioFormat format;
    format.setSampleRate(p_rate);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setChannelCount(1);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    return format;
}

} // namespace

class TestChain : public QObject
{
    Q_OBJECT

    DeviceFixture fixture;

    // The input and the filter bank of one-second blocks, with a collector of the bank's results.
    struct Chain
    {
        Chain()
        {
            module.setInput(&input);
            module.setBlockSeconds(1.0);
        }
        DeviceAudioInput input;
        FilterBankProcessingModule module;
        ResultCollector collector{&module};
    };

private slots:
    void initTestCase() { registerProcessingMetaTypes(); }

    // The input's thread held (busy, or waiting on a display that does not answer) while its
    // endpoint's stream goes on capturing: the seconds captured meanwhile come out as they would
    // have, one result a second, each with the time its sound was captured and its own level.
    void secondsCapturedWhileTheThreadWasHeld()
    {
        const int rate = 48000;
        fixture.endpoints.setListsCaptureDevices(true);
        auto qtDevicesAgain = qScopeGuard([this] {
            fixture.endpoints.setListsCaptureDevices(false);
            fixture.endpoints.setCaptures(false);
        });
        const QString id = DeviceFixture::uniqueId();
        const AdvancedAudioDeviceInfo device = fixture.makeEndpointDevice("Held mic", id);
        Chain chain;
        DeviceAudioInput& input = chain.input;
        FilterBankProcessingModule& module = chain.module;
        ResultCollector& collector = chain.collector;
        QVERIFY(input.setDevice(device, mono16(rate)));
        module.start();
        input.start();
        QTRY_VERIFY(!input.isHandingOver());
        const QList<FakeCaptureStream*> streams = fixture.endpoints.openedCaptures(id);
        QCOMPARE(streams.size(), 1);
        FakeCaptureStream* stream = streams.first();
        // The two settling seconds, each read before the next comes.
        for (int second = 0; second < 2; ++second) {
            stream->feed(toPcm16(sine(1000.0, 0.5, rate, rate)));
            QTRY_COMPARE(stream->bytesAvailable(), 0);
        }

        // Five seconds captured while this thread does not run: a tenth of a second at a time,
        // each second 6 dB louder than the one before.
        const QVector<double> amplitudes{0.05, 0.1, 0.2, 0.4, 0.8};
        QList<qint64> capturedBy{MonotonicClock::nowMs()};
        for (double amplitude : amplitudes) {
            for (int tenth = 0; tenth < 10; ++tenth)
                stream->feed(toPcm16(sine(1000.0, amplitude, rate, rate / 10, tenth * rate / 10)));
            capturedBy.append(MonotonicClock::nowMs());
            QThread::msleep(30);
        }
        QVERIFY(collector.waitFor(amplitudes.size()));
        QVERIFY(drain(&module));
        QCOMPARE(collector.results.size(), amplitudes.size());
        for (int k = 0; k < amplitudes.size(); ++k) {
            const ProcessingResults& second = collector.results.at(k);
            QVERIFY(second.capturedMs);
            // Its last tenth came after the second before had been fed, and before this one was.
            QVERIFY2(*second.capturedMs >= capturedBy.at(k) - 1 &&
                         *second.capturedMs <= capturedBy.at(k + 1) + 1,
                     qPrintable(QString("second %1 captured at %2, fed from %3 to %4")
                                    .arg(k)
                                    .arg(*second.capturedMs)
                                    .arg(capturedBy.at(k))
                                    .arg(capturedBy.at(k + 1))));
            if (k > 0) {
                // Its own level: twice the amplitude of the second before (the volume handed over
                // from the endpoint scales them all alike).
                const double louder = second.dBFS - collector.results.at(k - 1).dBFS;
                QVERIFY2(qAbs(louder - 20.0 * std::log10(2.0)) < 0.01,
                         qPrintable(QString("second %1 %2 dB above the one before").arg(k).arg(louder)));
                // Stamped on the wall clock as far apart as captured.
                const qint64 apart = collector.results.at(k - 1).timestamp.msecsTo(second.timestamp);
                QVERIFY(qAbs(apart - (*second.capturedMs - *collector.results.at(k - 1).capturedMs)) <= 5);
            }
        }
        module.stop();
        input.stop();
    }

    void secondsOfASineThroughTheChain()
    {
        const int rate = 48000;
        const int chunk = rate / 10;
        AdvancedAudioDeviceInfo device = fixture.make("Chain mic", DeviceFixture::uniqueId(), 0.0, 1.0);
        // A generic microphone at 0 dB endpoint level: offset = -sensitivity - 20 log10(20 uPa) - 10
        // log10(0.5).
        device.setSensitivity(-10.0, true);
        const double offset = 10.0 - 20.0 * std::log10(2e-5) - 10.0 * std::log10(0.5);

        Chain chain;
        DeviceAudioInput& input = chain.input;
        FilterBankProcessingModule& module = chain.module;
        ResultCollector& collector = chain.collector;
        QVERIFY(input.setDevice(device, mono16(rate)));
        QElapsedTimer sinceStart;
        sinceStart.start();
        module.start();
        input.start();
        // The capture begins once the start's volume hand-over is done.
        QTRY_VERIFY(!input.isHandingOver());
        FakeAudioDevices::FakeAudioInput* stream = FakeAudioDevices::openedInput("Chain mic");
        QVERIFY(stream);

        int fed = 0;
        qint64 lastElapsed = 0;
        auto feed = [&](int p_seconds) {
            for (int i = 0; i < 10 * p_seconds; ++i) {
                stream->feed(toPcm16(sine(1000.0, 0.5, rate, chunk, fed)));
                fed += chunk;
                // The interface reads the running time every half second while blocks are being
                // processed: it never goes back, and it never exceeds the time since the start,
                // since it counts from the first block.
                const qint64 elapsed = module.elapsedTime();
                QVERIFY2(elapsed >= lastElapsed, qPrintable(QString::number(elapsed)));
                QVERIFY2(elapsed <= sinceStart.elapsed(), qPrintable(QString::number(elapsed)));
                lastElapsed = elapsed;
            }
        };

        // Two periods dropped, and the third one short of its last chunk: nothing yet.
        feed(2);
        if (QTest::currentTestFailed())
            return;
        stream->feed(toPcm16(sine(1000.0, 0.5, rate, 3 * rate - fed - chunk, fed)));
        fed = 3 * rate - chunk;
        QVERIFY(drain(&module));
        QCOMPARE(collector.results.size(), 0);
        QCOMPARE(module.elapsedTime(), qint64(0));

        stream->feed(toPcm16(sine(1000.0, 0.5, rate, chunk, fed)));
        fed += chunk;
        feed(3);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(collector.waitFor(4));
        QVERIFY(drain(&module));
        QCOMPARE(collector.results.size(), 4);
        for (int k = 0; k < 4; ++k)
            QCOMPARE(collector.results[k].positionMs, qint64(1000 * (k + 1)));
        const ProcessingResults settled = collector.results.last();
        QVERIFY(qAbs(settled.dBFS - (20.0 * std::log10(0.5) + SignalProcessingToolbox::halfPowerDb)) < 0.001);
        QVERIFY(qAbs(settled.leq - (offset + settled.dBFS)) < 1e-9);
        QVERIFY(qAbs(settled.lAeq - settled.leq) < 0.05);
        QVERIFY(qAbs(settled.lCeq - settled.leq) < 0.05);
        QVERIFY(qAbs(settled.spectrum[5] - settled.leq) < 0.05);
        QVERIFY(module.elapsedTime() > 0);

        // Half-second blocks from the next block on: two results per second, sharing the
        // position of their input block.
        module.setBlockSeconds(0.5);
        feed(2);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(collector.waitFor(8));
        QVERIFY(drain(&module));
        QCOMPARE(collector.results.size(), 8);
        const QList<qint64> expected{5000, 5000, 6000, 6000};
        for (int k = 0; k < 4; ++k)
            QCOMPARE(collector.results[4 + k].positionMs, expected[k]);

        module.stop();
        input.stop();
        QCOMPARE(module.running(), 0);
        // Stopped, the running time stands still; a reset sets it back to 0.
        const qint64 stoppedAt = module.elapsedTime();
        QVERIFY(stoppedAt >= lastElapsed && stoppedAt <= sinceStart.elapsed());
        QTest::qWait(20);
        QCOMPARE(module.elapsedTime(), stoppedAt);
        module.reset();
        QCOMPARE(module.elapsedTime(), qint64(0));
        QVERIFY(!stream || !stream->feed(toPcm16(sine(1000.0, 0.5, rate, chunk))));
    }
};

VELMIRA_TEST_MAIN(TestChain)
#include "tst_chain.moc"
