#include "InterfaceTestContext.h"
#include "TestEnvironment.h"
#include "info/ApplicationInfo.h"
#include "records/DataMusicRecordMgr.h"
#include "settings/ApplicationSettings.h"
#include "update/UpdateMgr.h"

#include "audio/QMLAudioInterface.h"
#include "device/QMLDeviceInfo.h"
#include "device/QMLDeviceInfoInterface.h"
#include "screenshots/AcquisitionMgr.h"

#include <QDir>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSet>
#include <QtTest>
#include <memory>

namespace {

// The class behind each context property.
QHash<QString, const QMetaObject*> realClasses()
{
    QHash<QString, const QMetaObject*> classes;
    classes.insert(QStringLiteral("AppSettings"), &ApplicationSettings::staticMetaObject);
    classes.insert(QStringLiteral("AppInfo"), &ApplicationInfo::staticMetaObject);
    classes.insert(QStringLiteral("UpdateMgr"), &UpdateMgr::staticMetaObject);
    classes.insert(QStringLiteral("DataMusicRecordMgr"), &DataMusicRecordMgr::staticMetaObject);
    classes.insert(QStringLiteral("QMLAudio"), &QMLAudioInterface::staticMetaObject);
    classes.insert(QStringLiteral("QMLAudioDevicesInfo"), &QMLDeviceInfoInterface::staticMetaObject);
    classes.insert(QStringLiteral("AcqMgr"), &AcquisitionMgr::staticMetaObject);
    return classes;
}

const QStringList contextProperties = {
    "AppSettings", "AcqMgr", "AppInfo", "DataMusicRecordMgr", "QMLAudio", "UpdateMgr", "QMLAudioDevicesInfo"};

// The meta-object of the class a QML document is based on: the first one above the document's
// own (a QtObject document is based on QObject).
const QMetaObject* documentBase(const QMetaObject* p_meta)
{
    // Climbs past every meta-object whose class name contains "_QML"; the first other class marks
    // where the document's own members begin.
    const QMetaObject* base = p_meta;
    while (base && QByteArray(base->className()).contains("_QML"))
        base = base->superClass();
    return base;
}

bool hasMethod(const QMetaObject* p_class, const QByteArray& p_name, QMetaMethod::MethodType p_type,
               int p_parameterCount)
{
    // methodCount includes inherited methods, so members from the class's base classes also count
    // as present.
    for (int i = 0; i < p_class->methodCount(); ++i) {
        const QMetaMethod method = p_class->method(i);
        if (method.name() != p_name || method.parameterCount() != p_parameterCount)
            continue;
        const bool signal = method.methodType() == QMetaMethod::Signal;
        // Signals match only signals, and any other method (slot or invokable) matches any
        // non-signal; only names and argument counts are compared, not types.
        if (signal == (p_type == QMetaMethod::Signal))
            return true;
    }
    return false;
}

// Every property, signal and function the stand-in declares exists on the class under the same
// name (signals and functions with the same number of arguments); properties holding a stand-in
// object are compared with the class of the real property.
QStringList differences(const QObject* p_standIn, const QMetaObject* p_class, const QString& p_where)
{
    QStringList found;
    const QMetaObject* meta = p_standIn->metaObject();
    const QMetaObject* base = documentBase(meta);
    QSet<QByteArray> changeSignals;
    // Inherited properties come first, so starting at the base's count lists only those the
    // document declares.
    for (int i = base->propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QString where = p_where + QLatin1Char('.') + QLatin1String(property.name());
        // QML gives property "foo" the signal "fooChanged"; it is recorded here, even for a
        // missing property, so that it is skipped below.
        changeSignals.insert(QByteArray(property.name()) + "Changed");
        const int index = p_class->indexOfProperty(property.name());
        if (index < 0) {
            found << where + QStringLiteral(": no such property on ") + QLatin1String(p_class->className());
            continue;
        }
        // A property that does not hold an object reads as null and needs no further check.
        auto* value = property.read(p_standIn).value<QObject*>();
        if (!value)
            continue;
        const QMetaProperty realProperty = p_class->property(index);
        // The type name of the real property, for example QMLDeviceInfo*, gives a meta-object only
        // if it is a registered QObject pointer type.
        const QMetaObject* valueClass =
            QMetaType::metaObjectForType(QMetaType::type(realProperty.typeName()));
        if (!valueClass)
            found << where + QStringLiteral(": holds an object, the class's property does not");
        else
            found << differences(value, valueClass, where);
    }
    for (int i = base->methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // Generated change signals have no counterpart to check, since the class may notify under
        // another name.
        if (method.methodType() == QMetaMethod::Signal && changeSignals.contains(method.name()))
            continue;
        // The report shows the QML signature, for example "eror(QString)".
        if (!hasMethod(p_class, method.name(), method.methodType(), method.parameterCount()))
            found << p_where + QLatin1Char('.') + QLatin1String(method.methodSignature()) +
                         QStringLiteral(": no such ") +
                         (method.methodType() == QMetaMethod::Signal ? "signal" : "method") +
                         QStringLiteral(" on ") + QLatin1String(p_class->className());
    }
    return found;
}

} // namespace

class TestStandIns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        InterfaceTestContext::prepareApplication();
        // The classes of the objects that context objects hold, as the stand-ins show them.
        qRegisterMetaType<QMLDeviceInfo*>();
    }

    void matchesTheClass_data()
    {
        QTest::addColumn<QString>("file");
        const QStringList files = QDir(QStringLiteral(STANDINS_DIR)).entryList({"*.qml"}, QDir::Files);
        // An empty list would mean the folder was not found, and the test would then pass while
        // checking nothing.
        QVERIFY(!files.isEmpty());
        for (const QString& file : files)
            QTest::newRow(qPrintable(file)) << file;
    }

    void matchesTheClass()
    {
        QFETCH(QString, file);
        // "AppSettings.qml" gives "AppSettings".
        const QString name = QFileInfo(file).completeBaseName();
        QVERIFY2(contextProperties.contains(name), qPrintable(name + " names no context property"));
        const QMetaObject* realClass = realClasses().value(name);
        QVERIFY(realClass);

        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl::fromLocalFile(QStringLiteral(STANDINS_DIR "/") + file));
        std::unique_ptr<QObject> standIn(component.create());
        // create returns null when the document fails to compile, and the component's errors
        // explain why.
        QVERIFY2(standIn, qPrintable(component.errorString()));
        const QStringList found = differences(standIn.get(), realClass, name);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The check itself finds a misnamed member.
    void findsMisnamedMembers()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // startUpdate has no arguments and must be found on UpdateMgr; only the misspelled
        // property and signal should be reported.
        component.setData("import QtQuick 2.15\nQtObject { property bool audioMeasurin: false;"
                          " signal eror(string e); function startUpdate() {} }",
                          QUrl());
        std::unique_ptr<QObject> standIn(component.create());
        QVERIFY2(standIn, qPrintable(component.errorString()));
        const QStringList found = differences(standIn.get(), &UpdateMgr::staticMetaObject, "UpdateMgr");
        // Properties are checked before methods, so the property is reported first;
        // audioMeasurinChanged is skipped as a change signal.
        QCOMPARE(found.size(), 2);
        QVERIFY(found.at(0).startsWith("UpdateMgr.audioMeasurin: no such property"));
        QVERIFY(found.at(1).startsWith("UpdateMgr.eror(QString): no such signal"));
    }
};

VELMIRA_TEST_GUI_MAIN(TestStandIns)
#include "tst_standins.moc"
