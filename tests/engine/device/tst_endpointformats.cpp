// The formats an endpoint device offers: every format whose samples the audio input converts, at
// the usual rates, since the system converts the endpoint's own samples into the one asked for.
#include "TestEnvironment.h"
#include "device/EndpointFormats.h"

#include <QtTest>

namespace {

// Sets every field explicitly, little-endian PCM with one channel unless told otherwise. Each
// failing row therefore differs from an accepted format in only the field it changes.
QAudioFormat pcm(int p_rate, int p_size, QAudioFormat::SampleType p_type, int p_channels = 1)
{
    QAudioFormat format;
    format.setSampleRate(p_rate);
    format.setSampleSize(p_size);
    format.setSampleType(p_type);
    format.setChannelCount(p_channels);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    return format;
}

} // namespace

class TestEndpointFormats : public QObject
{
    Q_OBJECT

private slots:
    // Pairs each format with what isSupported must answer. The accepted rows span sizes 8 to 32,
    // rates 8000 to 192000 and 1 to 8 channels. Each rejected row changes one thing from an
    // accepted format.
    void supported_data()
    {
        QTest::addColumn<QAudioFormat>("format");
        QTest::addColumn<bool>("supported");

        using T = QAudioFormat;
        QTest::newRow("48000 Hz, 16-bit signed, mono") << pcm(48000, 16, T::SignedInt) << true;
        QTest::newRow("44100 Hz, 24-bit signed") << pcm(44100, 24, T::SignedInt) << true;
        QTest::newRow("96000 Hz, 32-bit signed") << pcm(96000, 32, T::SignedInt) << true;
        QTest::newRow("32-bit float") << pcm(48000, 32, T::Float) << true;
        QTest::newRow("8-bit unsigned") << pcm(8000, 8, T::UnSignedInt) << true;
        QTest::newRow("192000 Hz, 8 channels") << pcm(192000, 16, T::SignedInt, 8) << true;
        // An 8-bit sample is accepted only unsigned, and a 16-bit one only signed. The type must
        // therefore suit the size, not merely be a known type.
        QTest::newRow("8-bit signed: no conversion reads it") << pcm(48000, 8, T::SignedInt) << false;
        QTest::newRow("16-bit unsigned") << pcm(48000, 16, T::UnSignedInt) << false;
        QTest::newRow("64-bit float") << pcm(48000, 64, T::Float) << false;
        QTest::newRow("12 bits") << pcm(48000, 12, T::SignedInt) << false;
        QTest::newRow("unknown sample type") << pcm(48000, 16, T::Unknown) << false;
        QTest::newRow("no channel") << pcm(48000, 16, T::SignedInt, 0) << false;
        QTest::newRow("9 channels") << pcm(48000, 16, T::SignedInt, 9) << false;
        // 47999 is one below an accepted rate, so rates are matched exactly against a list, not a
        // span.
        QTest::newRow("a rate no interface has") << pcm(47999, 16, T::SignedInt) << false;
        QAudioFormat bigEndian = pcm(48000, 16, T::SignedInt);
        bigEndian.setByteOrder(QAudioFormat::BigEndian);
        QTest::newRow("big-endian") << bigEndian << false;
        QAudioFormat noCodec = pcm(48000, 16, T::SignedInt);
        noCodec.setCodec(QString());
        QTest::newRow("no codec") << noCodec << false;
        // A default-constructed QAudioFormat sets none of the fields above and must be refused as
        // a whole.
        QTest::newRow("default format") << QAudioFormat() << false;
    }

    void supported()
    {
        QFETCH(QAudioFormat, format);
        QFETCH(bool, supported);
        // isSupported is static, so this check needs no device or endpoint.
        QCOMPARE(EndpointFormats::isSupported(format), supported);
    }

    // Pairs a requested format with the supported format nearest must return for it.
    void nearest_data()
    {
        QTest::addColumn<QAudioFormat>("format");
        QTest::addColumn<QAudioFormat>("expected");

        using T = QAudioFormat;
        QTest::newRow("supported: unchanged") << pcm(44100, 24, T::SignedInt) << pcm(44100, 24, T::SignedInt);
        QTest::newRow("the nearest rate") << pcm(47000, 16, T::SignedInt) << pcm(48000, 16, T::SignedInt);
        // 46050 lies 1950 Hz from both 44100 and 48000, and the tie goes to the higher rate.
        QTest::newRow("as near to two rates: the higher")
            << pcm(46050, 16, T::SignedInt) << pcm(48000, 16, T::SignedInt);
        // A rate above the list falls to its top, 192000.
        QTest::newRow("above every rate") << pcm(400000, 16, T::SignedInt) << pcm(192000, 16, T::SignedInt);
        QTest::newRow("8-bit signed becomes unsigned")
            << pcm(48000, 8, T::SignedInt) << pcm(48000, 8, T::UnSignedInt);
        QTest::newRow("16-bit unsigned becomes signed")
            << pcm(48000, 16, T::UnSignedInt) << pcm(48000, 16, T::SignedInt);
        // 20 bits rounds up to the next size, 24. The 64-bit row below falls to the largest size,
        // 32, keeping the sample type.
        QTest::newRow("20 bits: the next size")
            << pcm(48000, 20, T::SignedInt) << pcm(48000, 24, T::SignedInt);
        QTest::newRow("64 bits: 32") << pcm(48000, 64, T::SignedInt) << pcm(48000, 32, T::SignedInt);
        QTest::newRow("a float stays float") << pcm(48000, 64, T::Float) << pcm(48000, 32, T::Float);
        QTest::newRow("channels into range")
            << pcm(48000, 16, T::SignedInt, 12) << pcm(48000, 16, T::SignedInt, 8);
        // Two fields are wrong at once, big-endian order and zero channels, and one call must
        // correct both.
        QAudioFormat bigEndian = pcm(48000, 16, T::SignedInt, 0);
        bigEndian.setByteOrder(QAudioFormat::BigEndian);
        QTest::newRow("little-endian, one channel at least") << bigEndian << pcm(48000, 16, T::SignedInt, 1);
    }

    void nearest()
    {
        QFETCH(QAudioFormat, format);
        QFETCH(QAudioFormat, expected);
        const QAudioFormat nearest = EndpointFormats::nearest(format);
        QCOMPARE(nearest, expected);
        // Whatever nearest returns must pass isSupported too, which ties the two functions
        // together.
        QVERIFY(EndpointFormats::isSupported(nearest));
    }

    // Gives the endpoint's own format as separate fields, with the QAudioFormat that ownFormat
    // must build from them.
    void ownFormat_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QAudioFormat>("expected");

        using S = CaptureFormat::SampleType;
        using T = QAudioFormat;
        QTest::newRow("16-bit mono") << 48000 << 16 << int(S::SignedInt) << 1 << pcm(48000, 16, T::SignedInt);
        QTest::newRow("float stereo") << 44100 << 32 << int(S::Float) << 2 << pcm(44100, 32, T::Float, 2);
        QTest::newRow("8-bit unsigned")
            << 8000 << 8 << int(S::UnsignedInt) << 1 << pcm(8000, 8, T::UnSignedInt);
        // A format the system did not tell (a sample type the layer does not name).
        QTest::newRow("no size") << 48000 << 0 << int(S::SignedInt) << 2 << QAudioFormat();
        // A zero rate, like a zero size, yields a default QAudioFormat rather than a partly filled
        // one.
        QTest::newRow("no rate") << 0 << 16 << int(S::SignedInt) << 1 << QAudioFormat();
    }

    void ownFormat()
    {
        QFETCH(int, rate);
        QFETCH(int, bits);
        QFETCH(int, type);
        QFETCH(int, channels);
        QFETCH(QAudioFormat, expected);
        // The braces build a CaptureFormat in the order rate, bits, sample type, channels. The
        // type travels through the table as an int and is cast back here.
        QCOMPARE(EndpointFormats::ownFormat({rate, bits, CaptureFormat::SampleType(type), channels}),
                 expected);
    }

    // Rates and sizes as Qt Multimedia lists a device's: ascending, and each one supported in a
    // sample type of its size.
    void offeredRatesAndSizesAreSupported()
    {
        const QList<int> rates = EndpointFormats::sampleRates();
        QVERIFY(std::is_sorted(rates.cbegin(), rates.cend()));
        for (int rate : {44100, 48000, 96000})
            QVERIFY(rates.contains(rate));
        // Each listed rate must also pass isSupported at 16-bit signed, so the list and the check
        // agree.
        for (int rate : rates)
            QVERIFY(EndpointFormats::isSupported(pcm(rate, 16, QAudioFormat::SignedInt)));
        QCOMPARE(EndpointFormats::sampleSizes(), (QList<int>{8, 16, 24, 32}));
        // The 8-bit size is checked unsigned because 8-bit signed is refused.
        QVERIFY(EndpointFormats::isSupported(pcm(48000, 8, QAudioFormat::UnSignedInt)));
        for (int size : {16, 24, 32})
            QVERIFY(EndpointFormats::isSupported(pcm(48000, size, QAudioFormat::SignedInt)));
    }
};

VELMIRA_TEST_MAIN(TestEndpointFormats)
#include "tst_endpointformats.moc"
