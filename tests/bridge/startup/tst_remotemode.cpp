#include "TestEnvironment.h"
#include "settings/ApplicationSettings.h"
#include "startup/RemoteMode.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestRemoteMode : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        RemoteMode::setPluginLookup({});
        qunsetenv("QT_QPA_PLATFORM");
    }

    void platformText_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("webgl");
        QTest::addColumn<QString>("expected");
        QTest::newRow("webgl plug-in") << 8080 << true << "webgl:port=8080";
        QTest::newRow("vnc in its place") << 8080 << false << "vnc:port=8080";
        QTest::newRow("port 0") << 0 << false << "vnc:port=0";
        QTest::newRow("high port") << 65535 << true << "webgl:port=65535";
    }

    void platformText()
    {
        QFETCH(int, port);
        QFETCH(bool, webgl);
        QFETCH(QString, expected);
        QCOMPARE(RemoteMode::platformText(port, webgl), expected);
    }

    void pluginLookup_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("found");
        QTest::newRow("linux") << QStringList{"libqxcb.so", "libqwebgl.so"} << true;
        QTest::newRow("windows") << QStringList{"qwebgl.dll"} << true;
        QTest::newRow("windows debug") << QStringList{"qwebgld.dll"} << true;
        QTest::newRow("absent") << QStringList{"libqxcb.so", "libqvnc.so"} << false;
        QTest::newRow("not a library") << QStringList{"libqwebgl.txt"} << false;
        QTest::newRow("longer name") << QStringList{"libqwebgl2.so"} << false;
    }

    void pluginLookup()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, found);
        QTemporaryDir folder;
        for (const QString& name : files) {
            QFile file(folder.path() + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(RemoteMode::platformPluginIn("webgl", {"/nonexistent", folder.path()}), found);
    }

    void installedPluginsOfThisSystem()
    {
        // Debian ships the vnc and xcb plug-ins and no webgl one.
        QVERIFY(RemoteMode::platformPluginInstalled("xcb"));
        QVERIFY(RemoteMode::platformPluginInstalled("vnc"));
        QVERIFY(!RemoteMode::platformPluginInstalled("nosuchplatform"));
    }

    void settle_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("argc");
        QTest::addColumn<QVariant>("port");
        QTest::addColumn<bool>("webgl");
        QTest::addColumn<QString>("platform");

        QTest::newRow("enabled, no argument, vnc") << true << 1 << QVariant(8080) << false << "vnc:port=8080";
        QTest::newRow("enabled, no argument, webgl")
            << true << 1 << QVariant(8080) << true << "webgl:port=8080";
        QTest::newRow("enabled, port not a number") << true << 1 << QVariant("x") << false << "vnc:port=0";
        QTest::newRow("enabled, one argument") << true << 2 << QVariant(8080) << false << "";
        QTest::newRow("disabled") << false << 1 << QVariant(8080) << false << "";
    }

    void settle()
    {
        QFETCH(bool, enabled);
        QFETCH(int, argc);
        QFETCH(QVariant, port);
        QFETCH(bool, webgl);
        QFETCH(QString, platform);

        ApplicationSettings::destroyInstance();
        ApplicationSettings* settings = ApplicationSettings::instance();
        settings->settings()->setValue("General/RemoteModeEnabled", enabled);
        settings->settings()->setValue("General/RemoteModePort", port);
        RemoteMode::setPluginLookup([webgl](const QString& p_name) { return p_name == "webgl" && webgl; });
        QSignalSpy changed(settings, &ApplicationSettings::remoteModeEnabledChanged);

        QCOMPARE(RemoteMode::settle(*settings, argc), platform);
        QCOMPARE(qEnvironmentVariable("QT_QPA_PLATFORM"), platform);
        const bool switchedOff = !platform.isEmpty();
        QCOMPARE(settings->settings()->value("General/RemoteModeEnabled").toBool(), enabled && !switchedOff);
        QCOMPARE(changed.count(), switchedOff ? 1 : 0);
        if (switchedOff) {
            QCOMPARE(changed.at(0).at(0).toBool(), false);
            // On disk at once, and only once: the next start is a normal one.
            QSettings file(settings->settings()->fileName(), QSettings::IniFormat);
            QCOMPARE(file.value("General/RemoteModeEnabled").toBool(), false);
            qunsetenv("QT_QPA_PLATFORM");
            QCOMPARE(RemoteMode::settle(*settings, argc), QString());
            QVERIFY(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"));
        }
    }
};

VELMIRA_TEST_MAIN(TestRemoteMode)
#include "tst_remotemode.moc"
