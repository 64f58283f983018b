// The facade as QML sees it: its properties readable and writable from bindings and scripts, the
// enumerations, the correction rows as a list, the chart models and their properties.
#include "FacadeFixture.h"
#include "ManualTime.h"
#include "TestEnvironment.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

using M = MusicLevelProcessingModule;

// Each test gets a fixture freshly prepared in init, with only fake audio devices in use from
// initTestCase onward.
class TestFacadeQml : public QObject
{
    Q_OBJECT

    FacadeFixture fixture;

private slots:
    void initTestCase()
    {
        FakeAudioDevices::useOnlyFakeDevices();
        // Uncreatable registrations under EngineAPI 1.0 give QML the enumerations of these types
        // by the names the script uses, such as RecordState.ReadyForMeasurement and
        // RecordMode.Rehearsals, without letting QML construct them.
        qmlRegisterUncreatableType<CorrectionResult>("EngineAPI", 1, 0, "Measurement", QString());
        qmlRegisterUncreatableType<QMLAudioInterface>("EngineAPI", 1, 0, "RecordMode", QString());
        qmlRegisterUncreatableType<MusicLevelProcessingModule>("EngineAPI", 1, 0, "RecordState", QString());
    }
    void init() { fixture.prepare(); }

    void bindingsFollowTheFacade()
    {
        // The calibration is stored before the facade is built, so the new facade can find it and
        // start in ReadyForMeasurement, as the ready check expects.
        FacadeFixture::storeCalibration(3);
        ManualTime time(QDateTime(QDate(2025, 3, 5), QTime(20, 0)));
        auto facade = fixture.makeFacade();
        QQmlEngine engine;
        // The script reaches the facade only through this context property name.
        engine.rootContext()->setContextProperty(QStringLiteral("QMLAudio"), facade.get());
        QQmlComponent component(&engine);
        // With an empty URL, imports resolve by module name: QtQml from the engine, EngineAPI from
        // the registrations above.
        component.setData(R"(
            import QtQml 2.15
            import EngineAPI 1.0
            QtObject {
                property bool ready: QMLAudio.recordState === RecordState.ReadyForMeasurement
                property bool measuring: QMLAudio.audioMeasuring
                property int rows: QMLAudio.corrections.length
                property string firstLabel: QMLAudio.corrections[0].label
                property int lastValues: QMLAudio.corrections[6].measureList.length
                property int chartRows: QMLAudio.correctionModel.rowCount()
                property int xMax: QMLAudio.correctionModel.xMax
                property int realTimeColumns: QMLAudio.realTimeModel.columnCount()
                property string calDir: QMLAudio.calDir
                property string screenshotDir: QMLAudio.screenshotDir
                function rehearse() { QMLAudio.recordMode = RecordMode.Rehearsals }
                function stop() { QMLAudio.recordMode = RecordMode.Undefined }
            }
        )",
                          QUrl());
        // create gives an owned object or null. Declared after the engine, it is destroyed first,
        // before the context it binds to.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));

        QCOMPARE(object->property("ready").toBool(), true);
        QCOMPARE(object->property("rows").toInt(), 7);
        QCOMPARE(object->property("firstLabel").toString(), QStringLiteral("Octave ( Hz )"));
        QCOMPARE(object->property("lastValues").toInt(), 12);
        QCOMPARE(object->property("chartRows").toInt(), 3);
        QCOMPARE(object->property("xMax").toInt(), 2);
        QCOMPARE(object->property("realTimeColumns").toInt(), 7);
        QCOMPARE(object->property("calDir").toString(), facade->calDir());
        QCOMPARE(object->property("screenshotDir").toString(), facade->screenshotDir());

        // The function writes recordMode through the facade's property, so the state moves to
        // Measurement and the bindings re-evaluate: measuring turns true and ready turns false.
        QVERIFY(QMetaObject::invokeMethod(object.get(), "rehearse"));
        QCOMPARE(facade->recordMode(), QMLAudioInterface::Rehearsals);
        QCOMPARE(facade->recordState(), M::Measurement);
        QCOMPARE(object->property("measuring").toBool(), true);
        QCOMPARE(object->property("ready").toBool(), false);
        // Writing Undefined stops measuring, and ready returns to true through the same bindings.
        QVERIFY(QMetaObject::invokeMethod(object.get(), "stop"));
        QCOMPARE(object->property("measuring").toBool(), false);
        QCOMPARE(object->property("ready").toBool(), true);
    }
};

VELMIRA_TEST_MAIN(TestFacadeQml)
#include "tst_facade_qml.moc"
