// The watch over an input, on capture streams the test drives: a microphone lost and found again,
// a reopening that fails, an owner that gives up, and silence.
#include "DeviceFixture.h"
#include "TestEnvironment.h"
#include "audio/AudioInputWatch.h"
#include "audio/DeviceAudioInput.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

const QString microphone = QStringLiteral("Watched mic");

QAudioFormat monoFormat()
{
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setSampleSize(16);
    format.setChannelCount(1);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec(QStringLiteral("audio/pcm"));
    return format;
}

// One second of 16-bit mono silence at 48000 Hz: one period of the input.
const QByteArray period(48000 * 2, '\0');

} // namespace

class TestAudioInputWatch : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_devices.reset();
        m_devices.endpoints.setCaptures(true);
        m_id = DeviceFixture::uniqueId();
        m_device = m_devices.make(microphone, m_id);
        m_input = std::make_unique<DeviceAudioInput>();
        QVERIFY(m_input->setDevice(m_device, monoFormat()));
        m_input->start();
        m_watch = std::make_unique<AudioInputWatch>();
        m_watch->watch(m_input.get(), m_device);
    }

    void cleanup()
    {
        m_watch.reset();
        m_input.reset();
        m_devices.endpoints.setCaptures(false);
    }

    // Lost: the input stops and the owner is told once; the microphone listed again is captured
    // again, and the owner is told it is back once its first block has come.
    void lostThenBack()
    {
        QSignalSpy lost(m_watch.get(), &AudioInputWatch::microphoneLost);
        QSignalSpy back(m_watch.get(), &AudioInputWatch::microphoneBack);
        QSignalSpy blocks(m_input.get(), &AbstractAudioInput::dataReady);
        QVERIFY(feedBlock());
        QCOMPARE(blocks.count(), 1);

        m_devices.endpoints.removeEndpoint(m_id);
        QTRY_COMPARE(lost.count(), 1);
        QCOMPARE(lost.first().first().toString(), microphone);
        QCOMPARE(m_watch->state(), AudioInputWatch::State::Lost);
        // The input let go of its stream.
        QVERIFY(m_devices.endpoints.openedCaptures(m_id).isEmpty());

        m_devices.endpoints.addEndpoint({m_id, microphone, std::nullopt, 0.0, 1.0});
        QTRY_COMPARE_WITH_TIMEOUT(m_devices.endpoints.openedCaptures(m_id).size(), 1, 5000);
        QCOMPARE(m_watch->state(), AudioInputWatch::State::Reopening);
        QVERIFY(back.isEmpty());
        QVERIFY(feedBlock());
        QCOMPARE(back.count(), 1);
        QCOMPARE(back.first().first().toString(), microphone);
        const QDateTime lostAt = back.first().at(1).toDateTime();
        QVERIFY(lostAt.isValid() && lostAt <= QDateTime::currentDateTime());
        QCOMPARE(m_watch->state(), AudioInputWatch::State::Watching);
        QCOMPARE(lost.count(), 1);
    }

    // A microphone listed again whose capture ends at once is looked for again, without telling
    // the owner anything new.
    void failedReopeningGoesOnLooking()
    {
        QSignalSpy lost(m_watch.get(), &AudioInputWatch::microphoneLost);
        QSignalSpy back(m_watch.get(), &AudioInputWatch::microphoneBack);
        m_devices.endpoints.removeEndpoint(m_id);
        QTRY_COMPARE(lost.count(), 1);
        m_devices.endpoints.addEndpoint({m_id, microphone, std::nullopt, 0.0, 1.0});

        for (int attempt = 0; attempt < 2; ++attempt) {
            QTRY_COMPARE_WITH_TIMEOUT(m_devices.endpoints.openedCaptures(m_id).size(), 1, 5000);
            m_devices.endpoints.openedCaptures(m_id).first()->end(QStringLiteral("busy"));
            QTRY_COMPARE(m_watch->state(), AudioInputWatch::State::Lost);
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_devices.endpoints.openedCaptures(m_id).size(), 1, 5000);
        QVERIFY(feedBlock());
        QCOMPARE(lost.count(), 1);
        QCOMPARE(back.count(), 1);
    }

    // An owner that stops watching when told of the loss (a calibration, a correction step) gets
    // no capture started again behind its back.
    void stoppedWatchLooksNoMore()
    {
        QSignalSpy lost(m_watch.get(), &AudioInputWatch::microphoneLost);
        connect(m_watch.get(), &AudioInputWatch::microphoneLost, m_watch.get(), &AudioInputWatch::stop);
        m_devices.endpoints.removeEndpoint(m_id);
        QTRY_COMPARE(lost.count(), 1);
        QCOMPARE(m_watch->state(), AudioInputWatch::State::Idle);
        m_devices.endpoints.addEndpoint({m_id, microphone, std::nullopt, 0.0, 1.0});
        // Longer than two checks for the microphone's return.
        QTest::qWait(2500);
        QVERIFY(m_devices.endpoints.openedCaptures(m_id).isEmpty());
    }

    // Silence is told once per silence, naming the microphone; sound coming back ends it.
    void silenceIsToldOnce()
    {
        m_watch->setNoSoundLimitMs(1000);
        QSignalSpy noSound(m_watch.get(), &AudioInputWatch::noSound);
        QVERIFY(feedBlock());
        QTRY_COMPARE(noSound.count(), 1);
        const QString message = noSound.first().first().toString();
        QVERIFY2(message.startsWith("No sound received : ") && message.contains(microphone) &&
                     message.contains(" 1 seconds"),
                 qPrintable(message));
        QTest::qWait(1500);
        QCOMPARE(noSound.count(), 1);

        QVERIFY(feedBlock());
        QTRY_COMPARE(noSound.count(), 2);
        QCOMPARE(m_watch->state(), AudioInputWatch::State::Watching);
    }

private:
    // Feeds the current stream until the input has delivered one more block.
    bool feedBlock()
    {
        // The capture opens once the start's volume hand-over is done.
        if (!QTest::qWaitFor([&] { return m_devices.endpoints.openedCaptures(m_id).size() == 1; }, 5000))
            return false;
        const QList<FakeCaptureStream*> streams = m_devices.endpoints.openedCaptures(m_id);
        QSignalSpy blocks(m_input.get(), &AbstractAudioInput::dataReady);
        return QTest::qWaitFor(
            [&] {
                if (blocks.isEmpty())
                    streams.first()->feed(period);
                return !blocks.isEmpty();
            },
            5000);
    }

    DeviceFixture m_devices;
    QString m_id;
    AdvancedAudioDeviceInfo m_device;
    std::unique_ptr<DeviceAudioInput> m_input;
    std::unique_ptr<AudioInputWatch> m_watch;
};

VELMIRA_TEST_MAIN(TestAudioInputWatch)
#include "tst_audioinputwatch.moc"
