#include "InterfaceTestContext.h"

#include "BuildSettings.h"

#include "TestSupport.h"
#include "info/ApplicationInfo.h"
#include "records/DataMusicRecordMgr.h"
#include "settings/ApplicationSettings.h"
#include "startup/EngineApi.h"
#include "update/UpdateMgr.h"

#if !__has_include("audio/QMLAudioInterface.h")
#include "RecordModeStandIn.h"
#endif

#include <QCoreApplication>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml>
#include <QTranslator>
#include <QtTest>

namespace {
const char standInProperty[] = "velmiraStandIns";

QString standInUrl(const QString& p_name)
{
    return QStringLiteral(STANDINS_DIR "/") + p_name + QStringLiteral(".qml");
}

void installCatalogue(const QString& p_name)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(p_name, QStringLiteral(":/translations")))
        QCoreApplication::installTranslator(translator);
    else
        qWarning("catalogue %s not loaded", qPrintable(p_name));
}
} // namespace

QStringList InterfaceTestContext::standInNames()
{
    // The measurement and device facades open capture devices and run the engine; the screenshot
    // manager captures the screen. The pages' tests drive the stand-ins instead.
    return {QStringLiteral("QMLAudio"), QStringLiteral("QMLAudioDevicesInfo"), QStringLiteral("AcqMgr")};
}

void InterfaceTestContext::prepareApplication()
{
    QCoreApplication::setApplicationName(ApplicationSettings::applicationName());
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.99.1741"));
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    installCatalogue(QStringLiteral("velmira_fr.qm"));
    installCatalogue(QStringLiteral("qt_fr.qm"));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EngineApi::registerTypes();
#if !__has_include("audio/QMLAudioInterface.h")
    qmlRegisterType<RecordModeStandIn>(EngineApi::moduleName, 1, 0, "RecordMode");
#endif
}

bool InterfaceTestContext::publish(QQmlEngine* p_engine)
{
    QQmlContext* context = p_engine->rootContext();
    context->setContextProperty(QStringLiteral("AppSettings"), ApplicationSettings::instance());
    context->setContextProperty(QStringLiteral("AppInfo"), ApplicationInfo::instance());
    ApplicationInfo::instance()->setOrganizationContact(QString::fromUtf8(BuildSettings::contactAddress));
    ApplicationInfo::instance()->setOrganizationWebsite(QString::fromUtf8(BuildSettings::organisationWebsite));
    context->setContextProperty(QStringLiteral("DataMusicRecordMgr"), DataMusicRecordMgr::instance());
    context->setContextProperty(QStringLiteral("UpdateMgr"), UpdateMgr::instance());
    context->setContextProperty(QStringLiteral("TestSupport"), TestSupport::instance());

    QVariantMap standIns;
    for (const QString& name : standInNames()) {
        QQmlComponent component(p_engine, QUrl::fromLocalFile(standInUrl(name)));
        QObject* object = component.create();
        if (!object) {
            qWarning("stand-in %s: %s", qPrintable(name), qPrintable(component.errorString()));
            return false;
        }
        object->setParent(p_engine);
        context->setContextProperty(name, object);
        standIns.insert(name, QVariant::fromValue(object));
    }
    p_engine->setProperty(standInProperty, standIns);
    return true;
}

QObject* InterfaceTestContext::standIn(QQmlEngine* p_engine, const QString& p_name)
{
    return p_engine->property(standInProperty).toMap().value(p_name).value<QObject*>();
}
