/*
 * Tests the QML module that EngineApi registers and the context objects it publishes. Each test
 * writes a small QML document through evaluate, which adds the module import, creates the document
 * and reads back its "value" property or the error text. Qt Test runs slots in declaration order.
 * The first slot checks that the import fails, then calls EngineApi::registerTypes, so every later
 * slot depends on coming after it. The last slot checks that the published objects are the
 * process-wide instances and that they outlive the engine.
 */
#include "BuildSettings.h"
#include "ListedDevices.h"
#include "TestEnvironment.h"
#include "audio/QMLAudioInterface.h"
#include "device/QMLDeviceInfoInterface.h"
#include "dsp/SignalProcessingToolbox.h"
#include "info/ApplicationInfo.h"
#include "records/DataMusicRecordMgr.h"
#include "screenshots/AcquisitionMgr.h"
#include "settings/ApplicationSettings.h"
#include "startup/EngineApi.h"
#include "update/UpdateMgr.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSequentialIterable>
#include <QSignalSpy>
#include <QTest>
#include <memory>

class TestEngineApi : public QObject
{
    Q_OBJECT

private:
    // The value of a QML expression in a document that imports the module; an error text when
    // the document fails.
    static QVariant evaluate(QQmlEngine& p_engine, const QString& p_import, const QString& p_body,
                             QString* p_error = nullptr)
    {
        QQmlComponent component(&p_engine);
        // QtQml 2.15 is added after the module import so that QtObject resolves. The qrc URL gives
        // the document a location even though no file is read from it.
        component.setData((p_import + "\nimport QtQml 2.15\n" + p_body).toUtf8(), QUrl("qrc:/test.qml"));
        // The unique_ptr deletes the created root object when evaluate returns, so only the
        // property value read before that survives.
        std::unique_ptr<QObject> object(component.create());
        // A null object means the document failed to compile or create. The error text, when a
        // pointer is given, is the only report, and the invalid QVariant tells the caller.
        if (!object) {
            if (p_error)
                *p_error = component.errorString();
            return QVariant();
        }
        // QObject::property also gives an invalid QVariant when the root object has no "value"
        // property.
        return object->property("value");
    }

private slots:
    // Runs first: before the registrations, the module does not exist.
    void importBeforeRegistrationFails()
    {
        QQmlEngine engine;
        QString error;
        // Before registration the import itself is refused, and the error text names the module.
        QVERIFY(!evaluate(engine, "import EngineAPI 1.0", "QtObject { property int value: 1 }", &error)
                     .isValid());
        QVERIFY2(error.contains("EngineAPI"), qPrintable(error));
        // Registration happens only after the failure has been seen. Moving this call, or adding a
        // slot above this one, changes what every later slot runs against.
        EngineApi::registerTypes();
    }

    void enumerations_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("expected");
        // The names are listed in value order, because the loop numbers them from 0: Idle is 0,
        // RoomCalibration is 1 and Measurement is 8. Inserting a name shifts the expected value of
        // every name after it.
        const char* const states[] = {"Idle",
                                      "RoomCalibration",
                                      "RoomCalibrationPaused",
                                      "RoomCalibrationDone",
                                      "RoomCalibrationValidated",
                                      "ConsoleCalibration",
                                      "ConsoleCalibrationDone",
                                      "ReadyForMeasurement",
                                      "Measurement"};
        // Undefined is -1 in both enumerations, outside the counted range.
        QTest::newRow("RecordMode.Undefined") << "RecordMode.Undefined" << -1;
        QTest::newRow("RecordMode.Concert") << "RecordMode.Concert" << 0;
        QTest::newRow("RecordMode.Rehearsals") << "RecordMode.Rehearsals" << 1;
        QTest::newRow("RecordMode.Automatic") << "RecordMode.Automatic" << 2;
        QTest::newRow("RecordState.Undefined") << "RecordState.Undefined" << -1;
        int value = 0;
        for (const char* state : states) {
            const QString expression = QStringLiteral("RecordState.") + state;
            QTest::newRow(qPrintable(expression)) << expression << value++;
        }
    }

    void enumerations()
    {
        QFETCH(QString, expression);
        QFETCH(int, expected);
        QQmlEngine engine;
        QString error;
        const QVariant value = evaluate(engine, "import EngineAPI 1.0",
                                        "QtObject { property int value: " + expression + " }", &error);
        // An invalid value means the document did not create, and the error text is shown as the
        // failure message.
        QVERIFY2(value.isValid(), qPrintable(error));
        QCOMPARE(value.toInt(), expected);
    }

    // The pages read the floor of the levels sound gives from the engine, not from a copy.
    void soundLevelFloor()
    {
        QQmlEngine engine;
        QString error;
        const QVariant value = evaluate(engine, "import EngineAPI 1.0",
                                        "QtObject { property real value: SoundLevel.floor }", &error);
        QVERIFY2(value.isValid(), qPrintable(error));
        // The values must be exactly equal, so the module has to expose the same constant as
        // SignalProcessingToolbox::soundFloorDb.
        QCOMPARE(value.toDouble(), SignalProcessingToolbox::soundFloorDb);
    }

    void measurementCannotBeCreated()
    {
        QQmlEngine engine;
        QString error;
        // Creating Measurement must fail, and the error must carry the reason text that EngineApi
        // publishes.
        QVERIFY(!evaluate(engine, "import EngineAPI 1.0", "Measurement { }", &error).isValid());
        QVERIFY2(error.contains(QLatin1String(EngineApi::measurementReason)), qPrintable(error));
    }

    void higherVersionFails()
    {
        QQmlEngine engine;
        QString error;
        // Only version 1.0 is importable; 1.1 is refused in the same way as a missing module.
        QVERIFY(!evaluate(engine, "import EngineAPI 1.1", "QtObject { property int value: 1 }", &error)
                     .isValid());
        QVERIFY2(error.contains("EngineAPI"), qPrintable(error));
    }

    void creatableTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("FilterProxyModel") << "FilterProxyModel";
        QTest::newRow("ServerSettingsRepoModel") << "ServerSettingsRepoModel";
    }

    void creatableTypes()
    {
        QFETCH(QString, type);
        QQmlEngine engine;
        QString error;
        // The model is created as a property value. The value is true only when the document
        // creates and the model is non-null; a failed document gives an invalid QVariant, which
        // converts to false.
        const QVariant value = evaluate(engine, "import EngineAPI 1.0",
                                        "QtObject { property var model: " + type +
                                            " { } \n property bool value: model !== null }",
                                        &error);
        QVERIFY2(value.toBool(), qPrintable(error));
    }

    void metaTypes_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name :
             {"QVector<double>", "QMLAudioInterface*", "QQmlListProperty<QMLAudioInterface>",
              "MusicLevelProcessingModule*", "QQmlListProperty<MusicLevelProcessingModule>",
              "FilterProxyModel*", "QQmlListProperty<FilterProxyModel>", "ServerSettingsRepoModel*",
              "QQmlListProperty<ServerSettingsRepoModel>", "CorrectionResult*",
              "QQmlListProperty<CorrectionResult>"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void metaTypes()
    {
        QFETCH(QString, name);
        // The lookup by name succeeds only for types that are known to the meta-type system.
        QVERIFY(QMetaType::type(name.toLatin1().constData()) != QMetaType::UnknownType);
    }

    void vectorIsIterable()
    {
        const QVariant vector = QVariant::fromValue(QVector<double>{1.5, -2.0, 3.25});
        // Iterating through QSequentialIterable checks that the vector, held in a QVariant, keeps
        // both the order and the values of its elements.
        QVERIFY(vector.canConvert<QVariantList>());
        QList<double> values;
        for (const QVariant& value : vector.value<QSequentialIterable>())
            values << value.toDouble();
        QCOMPARE(values, (QList<double>{1.5, -2.0, 3.25}));
    }

    void contextObjects()
    {
        ApplicationInfo* info = ApplicationInfo::instance();
        QSignalSpy contact(info, &ApplicationInfo::organizationContactChanged);
        QSignalSpy website(info, &ApplicationInfo::organizationWebsiteChanged);
        // The establishment is set before publishing, so the document below can only read it from
        // the live singleton.
        ApplicationSettings::instance()->setEstablishment("Le Petit Bain");
        {
            QQmlEngine engine;
            // The import paths are saved so they can be compared after publishing, which must not
            // add any.
            const QStringList importPaths = engine.importPathList();
            // Publishing with the French locale sets ApplicationInfo's locale. It also sets the
            // organisation contact and website, each emitting its change signal exactly once.
            EngineApi::publishContextObjects(engine, QLocale("fr"));
            QQmlContext* context = engine.rootContext();
            QCOMPARE(context->contextProperty("AppSettings").value<QObject*>(),
                     ApplicationSettings::instance());
            QCOMPARE(context->contextProperty("AppInfo").value<QObject*>(), info);
            QCOMPARE(context->contextProperty("DataMusicRecordMgr").value<QObject*>(),
                     DataMusicRecordMgr::instance());
            QCOMPARE(context->contextProperty("QMLAudio").value<QObject*>(), QMLAudioInterface::instance());
            QCOMPARE(context->contextProperty("UpdateMgr").value<QObject*>(), UpdateMgr::instance());
            QCOMPARE(context->contextProperty("AcqMgr").value<QObject*>(), AcquisitionMgr::instance());
            QCOMPARE(context->contextProperty("QMLAudioDevicesInfo").value<QObject*>(), listedDeviceFacade());

            QCOMPARE(info->locale(), QLocale("fr"));
            QCOMPARE(contact.count(), 1);
            QCOMPARE(website.count(), 1);
            QCOMPARE(info->organizationContact(), QString::fromUtf8(BuildSettings::contactAddress));
            QCOMPARE(info->organizationWebsite(), QString::fromUtf8(BuildSettings::organisationWebsite));

            // Documents see them by name.
            QCOMPARE(evaluate(engine, "", "QtObject { property string value: AppSettings.establishment }"),
                     QVariant("Le Petit Bain"));
            // No folder on disk is searched for QML modules beyond Qt's own.
            QCOMPARE(engine.importPathList(), importPaths);
            // A qml folder four levels above the executable's directory must not appear among the
            // import paths.
            const QString outside =
                QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../../../../qml");
            QVERIFY(!engine.importPathList().contains(outside));
        }
        // The engine owned none of them.
        QCOMPARE(ApplicationSettings::instance()->establishment(), QStringLiteral("Le Petit Bain"));
        // After the engine is destroyed, the singletons still answer with their values, so
        // destroying the engine did not delete them.
        QCOMPARE(info->organizationContact(), QString::fromUtf8(BuildSettings::contactAddress));
    }
};

VELMIRA_TEST_GUI_MAIN(TestEngineApi)
#include "tst_engineapi.moc"
