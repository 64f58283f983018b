#include "InterfaceTestContext.h"

#include "BuildSettings.h"

#include "ChartFeed.h"
#include "TestSupport.h"
#include "info/ApplicationInfo.h"
#include "models/QMLRealTimeModel.h"
#include "records/DataMusicRecordMgr.h"
#include "screenshots/AcquisitionMgr.h"
#include "settings/ApplicationSettings.h"
#include "startup/EngineApi.h"
#include "startup/Translations.h"
#include "update/UpdateMgr.h"

#include <QCoreApplication>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

namespace {
const char standInProperty[] = "velmiraStandIns";

QString standInUrl(const QString& p_name)
{
    // For example, "QMLAudio" gives STANDINS_DIR/QMLAudio.qml, a local path that publish turns
    // into a file URL.
    return QStringLiteral(STANDINS_DIR "/") + p_name + QStringLiteral(".qml");
}

} // namespace

QStringList InterfaceTestContext::standInNames()
{
    // The measurement and device facades open capture devices and run the engine: the pages'
    // tests drive stand-ins instead.
    return {QStringLiteral("QMLAudio"), QStringLiteral("QMLAudioDevicesInfo")};
}

void InterfaceTestContext::nameApplication()
{
    QCoreApplication::setApplicationName(ApplicationSettings::applicationName());
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.99.1741"));
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
}

void InterfaceTestContext::prepareApplication()
{
    nameApplication();
    // Being static, the catalogues are installed on the first call only, and the returned object
    // lives until the process ends.
    static Translations::Installed translations = Translations::install(*QCoreApplication::instance());
    EngineApi::registerTypes();
}

bool InterfaceTestContext::publish(QQmlEngine* p_engine)
{
    QQmlContext* context = p_engine->rootContext();
    context->setContextProperty(QStringLiteral("AppSettings"), ApplicationSettings::instance());
    // Without the program's engine behind it, the screenshot manager saves the primary screen,
    // which shows the window under test.
    context->setContextProperty(QStringLiteral("AcqMgr"), AcquisitionMgr::instance());
    context->setContextProperty(QStringLiteral("AppInfo"), ApplicationInfo::instance());
    // The organisation's contact and website are taken from the build settings.
    ApplicationInfo::instance()->setOrganizationContact(QString::fromUtf8(BuildSettings::contactAddress));
    ApplicationInfo::instance()->setOrganizationWebsite(
        QString::fromUtf8(BuildSettings::organisationWebsite));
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

    // The charts draw from a real chart model, which the tests fill through ChartFeed.
    if (QObject* audio = standIns.value(QStringLiteral("QMLAudio")).value<QObject*>())
        audio->setProperty("realTimeModel", QVariant::fromValue<QObject*>(new QMLRealTimeModel(p_engine)));
    context->setContextProperty(QStringLiteral("ChartFeed"), new ChartFeed(p_engine));
    return true;
}

QObject* InterfaceTestContext::standIn(QQmlEngine* p_engine, const QString& p_name)
{
    return p_engine->property(standInProperty).toMap().value(p_name).value<QObject*>();
}
