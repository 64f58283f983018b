/*
 * Tests how AdvancedAudioDeviceInfo, built through DeviceFixture::make, finds its capture endpoint
 * by name and derives a registry key from the endpoint id. It also checks when the device runs an
 * external tool with a registry command, which the expected messages call disabling audio
 * enhancements, and how it sets and caches the endpoint volume. Each test fills a
 * FakeCaptureEndpoints, either the fixture's or one made locally, then builds the device and
 * inspects what the fake recorded: tool runs, volume sets and read counts. Debug lines are
 * declared with ignoreMessage before make, because building the device logs them. A TestClock ages
 * the cached volume.
 */
#include "DeviceFixture.h"
#include "TestEnvironment.h"
#include "device/EndpointRules.h"

#include <QtTest>

using OsVersion = CaptureEndpoints::OsVersion;

// QTest data columns need registered metatypes, so these declarations let optional values pass
// through the tables.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<CaptureEndpoints::OsVersion>)

// The device's rules over its capture endpoint, run against a fake endpoint layer.
class TestEndpoints : public QObject
{
    Q_OBJECT

    DeviceFixture fixture;
    // volumeAge moves this clock forward and back to age the device's last volume read.
    TestClock clock;

    // Builds the reg add command expected as the tool's last argument. It writes a DWORD of 1
    // under the endpoint key's FxProperties, and /f overwrites without a prompt.
    static QString effectsCommandFor(const QString& p_key)
    {
        return "reg add HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\Capture\\" +
               p_key + "\\FxProperties /v {1da5d803-d492-4edd-8c23-e0c0ffee7f0e},5 /t REG_DWORD /d 1 /f";
    }

private slots:
    // Each test starts from a fresh fixture, so endpoints added by an earlier test cannot match
    // its names.
    void init() { fixture.reset(); }

    // Every endpoint is looked at; of two with the device's name the last wins; names are
    // compared case-sensitively.
    void matching()
    {
        const QString first = DeviceFixture::uniqueId("first");
        const QString second = DeviceFixture::uniqueId("second");
        // The endpoint added in between differs only in case and must not be matched.
        fixture.endpoints.addEndpoint({first, "Twin mic", std::nullopt, 0.0, 1.0});
        fixture.endpoints.addEndpoint({DeviceFixture::uniqueId("other"), "twin MIC", std::nullopt, 0.0, 1.0});
        fixture.endpoints.addEndpoint({second, "Twin mic", std::nullopt, 0.0, 1.0});

        // Only the two exactly named endpoints are logged, in the order they were added.
        QTest::ignoreMessage(QtDebugMsg, qPrintable("Audio Device Name : Twin mic id : " + first));
        QTest::ignoreMessage(QtDebugMsg, qPrintable("Audio Device Name : Twin mic id : " + second));
        // The endpoint added last gives the id; a different case or a trailing space finds nothing
        // and leaves the id empty.
        QCOMPARE(fixture.make("Twin mic").id(), second);
        QVERIFY(fixture.make("TWIN MIC").id().isEmpty());
        QVERIFY(fixture.make("Twin mic ").id().isEmpty());
    }

    // endpointKey keeps what follows the last point. For example, "a.b.c.{g}" gives "{g}", an id
    // without a point comes back whole, and a trailing point leaves an empty key.
    void endpointKey_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("key");
        QTest::newRow("windows id") << "{0.0.1.00000000}.{4c1b9c2e-7d2f-4c6e-9f7a-1b2c3d4e5f60}"
                                    << "{4c1b9c2e-7d2f-4c6e-9f7a-1b2c3d4e5f60}";
        QTest::newRow("several points") << "a.b.c.{g}"
                                        << "{g}";
        QTest::newRow("no point") << "{g}"
                                  << "{g}";
        QTest::newRow("ends in a point") << "{g}."
                                         << "";
    }

    void endpointKey()
    {
        QFETCH(QString, id);
        QFETCH(QString, key);
        QCOMPARE(EndpointRules::endpointKey(id), key);
    }

    void systemEffects_data()
    {
        QTest::addColumn<std::optional<int>>("effectsValue");
        QTest::addColumn<std::optional<OsVersion>>("os");
        QTest::addColumn<bool>("toolRuns");

        const OsVersion windows11{10, 0, 22000};
        const OsVersion windows10{10, 0, 19045};
        // Here the tool runs only when the effects value reads 0 and the build is 22000 or 22631.
        // Build 19045, a value of 1, an unknown build or a missing effects value each leave it
        // unrun.
        QTest::newRow("effects on, build 22000")
            << std::optional<int>(0) << std::optional<OsVersion>(windows11) << true;
        QTest::newRow("effects on, build 22631")
            << std::optional<int>(0) << std::optional<OsVersion>(OsVersion{10, 0, 22631}) << true;
        QTest::newRow("effects on, build 19045")
            << std::optional<int>(0) << std::optional<OsVersion>(windows10) << false;
        QTest::newRow("effects off, build 22000")
            << std::optional<int>(1) << std::optional<OsVersion>(windows11) << false;
        QTest::newRow("effects on, no Windows build")
            << std::optional<int>(0) << std::optional<OsVersion>() << false;
        QTest::newRow("no effects switch")
            << std::optional<int>() << std::optional<OsVersion>(windows11) << false;
    }

    void systemEffects()
    {
        QFETCH(std::optional<int>, effectsValue);
        QFETCH(std::optional<OsVersion>, os);
        QFETCH(bool, toolRuns);

        FakeCaptureEndpoints endpoints;
        // Builds the id from the row's tag, with spaces made hyphens, so each row has its own
        // endpoint key and registry path.
        const QString id = "{0.0.1.00000000}.{" + QString(QTest::currentDataTag()).replace(' ', '-') + "}";
        endpoints.addEndpoint({id, "USB mic", effectsValue, 0.0, 1.0});
        endpoints.setOsVersion(os);
        // The expected lines follow the device's checks: the value is logged whenever present, the
        // version only when the value and build are both known, and the registry path only when
        // the tool runs.
        if (effectsValue)
            QTest::ignoreMessage(QtDebugMsg, qPrintable("Optimisation effects value before : " +
                                                        QString::number(*effectsValue)));
        if (effectsValue && os)
            QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Detected Windows Version : %1.%2.%3")
                                                            .arg(os->major)
                                                            .arg(os->minor)
                                                            .arg(os->build)));
        const QString key = EndpointRules::endpointKey(id);
        if (toolRuns) {
            QTest::ignoreMessage(QtDebugMsg, "Need to disable audio enhancements");
            QTest::ignoreMessage(
                QtDebugMsg, qPrintable("Registry Path : HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion"
                                       "\\MMDevices\\Audio\\Capture\\" +
                                       key + "\\FxProperties"));
        }
        // The pattern absorbs the name and id line, whatever the id.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Audio Device Name : "));

        const AdvancedAudioDeviceInfo device = fixture.make("USB mic");
        QCOMPARE(device.id(), id);
        const QList<FakeCaptureEndpoints::ToolRun> runs = endpoints.toolRuns();
        // When the tool must not run, no run of any kind may be recorded.
        if (!toolRuns) {
            QVERIFY(runs.isEmpty());
            return;
        }
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].program, QString("VELMIRA-TOOL.exe"));
        // The tool gets /Run with its cfg file, then /CommandLine followed by the reg command for
        // this endpoint's key.
        const QStringList arguments{"/Run", "VELMIRA-TOOL.cfg", "/CommandLine", effectsCommandFor(key)};
        QCOMPARE(runs[0].arguments, arguments);
    }

    // Each endpoint with the device's name is treated, and the tool runs for each.
    void systemEffectsOfTwinEndpoints()
    {
        FakeCaptureEndpoints endpoints;
        endpoints.setOsVersion(OsVersion{10, 0, 22000});
        endpoints.addEndpoint({"{0.0.1.00000000}.{one}", "Twin", 0, 0.0, 1.0});
        endpoints.addEndpoint({"{0.0.1.00000000}.{two}", "Twin", 0, 0.0, 1.0});
        // Both twins are treated, although only the later one supplies the id, and the runs follow
        // the order the endpoints were added.
        QCOMPARE(fixture.make("Twin").id(), QString("{0.0.1.00000000}.{two}"));
        const QList<FakeCaptureEndpoints::ToolRun> runs = endpoints.toolRuns();
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[0].arguments.last(), effectsCommandFor("{one}"));
        QCOMPARE(runs[1].arguments.last(), effectsCommandFor("{two}"));
    }

    // The range used below runs from -10 to 30 dB in 0.5 steps. 0.3 rounds to 0.5, an exact half
    // step of 0.25 goes up to 0.5, 12.2 goes down to 12.0, and values outside are clamped to the
    // bounds.
    void setVolumeDb_data()
    {
        QTest::addColumn<double>("requested");
        QTest::addColumn<double>("set");
        QTest::newRow("to the nearest step") << 0.3 << 0.5;
        QTest::newRow("a half step goes up") << 0.25 << 0.5;
        QTest::newRow("below the nearest step") << 12.2 << 12.0;
        QTest::newRow("on a step") << 0.0 << 0.0;
        QTest::newRow("above the range") << 40.0 << 30.0;
        QTest::newRow("below the range") << -20.0 << -10.0;
    }

    void setVolumeDb()
    {
        QFETCH(double, requested);
        QFETCH(double, set);
        const QString id = DeviceFixture::uniqueId();
        AdvancedAudioDeviceInfo device = fixture.make("Line In", id, 6.0, 0.4);
        // The range is set after make, so setVolumeDb must use the range in force at the time of
        // the call.
        fixture.endpoints.setRange({-10.0, 30.0, 0.5});
        device.setVolumeDb(requested);
        const QList<QPair<QString, double>> sets = fixture.endpoints.volumeSets();
        QVERIFY(!sets.isEmpty());
        QCOMPARE(sets.last().first, id);
        QCOMPARE(sets.last().second, set);
        // The level is read back at once, whatever the age of the last read.
        QCOMPARE(device.volumeDb(), set);
        // The scalar is the level's place within the range. For example, a 0.5 dB level gives (0.5
        // + 10) / 40 = 0.2625.
        QCOMPARE(device.volumeScalar(), (set + 10.0) / 40.0);
    }

    // A device made from a name alone has no endpoint here. Setting its volume records nothing,
    // and volumeDb reports -1.
    void setVolumeWithoutEndpointDoesNothing()
    {
        AdvancedAudioDeviceInfo device = fixture.make("Line In");
        const int sets = fixture.endpoints.volumeSets().size();
        device.setVolumeDb(0.0);
        QCOMPARE(fixture.endpoints.volumeSets().size(), sets);
        QCOMPARE(device.volumeDb(), -1.0);
    }

    // The getters read the endpoint again only when their last read is more than 10 whole
    // seconds old.
    void volumeAge()
    {
        const QString id = DeviceFixture::uniqueId();
        const AdvancedAudioDeviceInfo device = fixture.make("Line In", id, -3.0, 0.7);
        const int reads = fixture.endpoints.volumeReads();

        // Reads happen at 0 s and 12 s. The calls at 5 s and 10.999 s use the cached level,
        // because no more than 10 whole seconds have passed.
        QCOMPARE(device.volumeDb(), -3.0); // first getter call: read
        QCOMPARE(fixture.endpoints.volumeReads(), reads + 1);
        fixture.endpoints.setSystemVolume(id, -9.0, 0.35);

        clock.advanceMs(5000);
        QCOMPARE(device.volumeDb(), -3.0);
        QCOMPARE(device.volumeScalar(), 0.7);
        clock.advanceMs(5999); // 10.999 s
        QCOMPARE(device.volumeDb(), -3.0);
        QCOMPARE(fixture.endpoints.volumeReads(), reads + 1);

        clock.advanceMs(7001); // 12 s after the first read
        QCOMPARE(device.volumeDb(), -9.0);
        QCOMPARE(device.volumeScalar(), 0.35);
        QCOMPARE(fixture.endpoints.volumeReads(), reads + 2);

        // Exactly 11 whole seconds later.
        fixture.endpoints.setSystemVolume(id, -1.0, 0.9);
        // 11000 ms is 11 whole seconds, more than 10, so this getter reads again.
        clock.advanceMs(11000);
        QCOMPARE(device.volumeScalar(), 0.9);
        QCOMPARE(fixture.endpoints.volumeReads(), reads + 3);

        // A clock set back makes the last read stale as well.
        fixture.endpoints.setSystemVolume(id, -2.0, 0.8);
        // Setting the clock back an hour makes the age negative, and this still counts as stale.
        clock.advanceMs(-3600 * 1000);
        QCOMPARE(device.volumeDb(), -2.0);
        QCOMPARE(fixture.endpoints.volumeReads(), reads + 4);
    }

    // Copies keep their own age: a copy made before the first read reads on its own.
    void copiesReadTheirOwnVolume()
    {
        const QString id = DeviceFixture::uniqueId();
        const AdvancedAudioDeviceInfo device = fixture.make("Line In", id, -4.0, 0.6);
        // The copy is taken before any read, so it has no cached level and reads separately: two
        // reads.
        const AdvancedAudioDeviceInfo copy = device;
        const int reads = fixture.endpoints.volumeReads();
        device.volumeDb();
        copy.volumeDb();
        QCOMPARE(fixture.endpoints.volumeReads(), reads + 2);
        // This copy is taken after device's read and inherits its age, so its getter reads
        // nothing.
        const AdvancedAudioDeviceInfo later = device;
        later.volumeDb();
        QCOMPARE(fixture.endpoints.volumeReads(), reads + 2);
    }
};

VELMIRA_TEST_MAIN(TestEndpoints)
#include "tst_endpoints.moc"
