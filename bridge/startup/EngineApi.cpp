#include "startup/EngineApi.h"

#include "BuildSettings.h"
#include "audio/QMLAudioInterface.h"
#include "audio/QMLSoundLevel.h"
#include "device/QMLCalibrationFileDialog.h"
#include "device/QMLDeviceInfoInterface.h"
#include "info/ApplicationInfo.h"
#include "models/QMLChartLegend.h"
#include "processing/MusicLevelProcessingModule.h"
#include "records/CorrectionResult.h"
#include "records/DataMusicRecordMgr.h"
#include "screenshots/AcquisitionMgr.h"
#include "settings/ApplicationSettings.h"
#include "settings/FilterProxyModel.h"
#include "update/ServerSettingsRepoModel.h"
#include "update/UpdateMgr.h"

#include <QLocale>
#include <QMetaType>
#include <QQmlContext>
#include <QQmlEngine>
#include <QVector>
#include <QtQml>

namespace EngineApi {

void registerTypes()
{
    qRegisterMetaType<QVector<double>>("QVector<double>");

    // Each registration also registers "<class>*" and "QQmlListProperty<class>".
    qmlRegisterType<QMLAudioInterface>(moduleName, 1, 0, "RecordMode");
    qmlRegisterType<MusicLevelProcessingModule>(moduleName, 1, 0, "RecordState");
    qmlRegisterType<FilterProxyModel>(moduleName, 1, 0, "FilterProxyModel");
    qmlRegisterType<ServerSettingsRepoModel>(moduleName, 1, 0, "ServerSettingsRepoModel");
    qmlRegisterType<QMLCalibrationFileDialog>(moduleName, 1, 0, "CalibrationFileDialog");
    qmlRegisterUncreatableType<CorrectionResult>(moduleName, 1, 0, "Measurement",
                                                 QString::fromLatin1(measurementReason));
    // One per engine, owned by it.
    qmlRegisterSingletonType<QMLSoundLevel>(
        moduleName, 1, 0, "SoundLevel",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new QMLSoundLevel; });
    qmlRegisterSingletonType<QMLChartLegend>(
        moduleName, 1, 0, "ChartLegend",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new QMLChartLegend; });
}

void publishContextObjects(QQmlEngine& p_engine, const QLocale& p_locale)
{
    QQmlContext* context = p_engine.rootContext();
    context->setContextProperty(QStringLiteral("AppSettings"), ApplicationSettings::instance());
    // No import path on disk: everything the interface needs is in the resources, and a folder
    // outside the installation could hold documents that anyone put there.
    context->setContextProperty(QStringLiteral("AcqMgr"), AcquisitionMgr::instance());
    context->setContextProperty(QStringLiteral("AppInfo"), ApplicationInfo::instance());
    ApplicationInfo::instance()->setLocale(p_locale);
    ApplicationInfo::instance()->setOrganizationContact(QString::fromUtf8(BuildSettings::contactAddress));
    ApplicationInfo::instance()->setOrganizationWebsite(
        QString::fromUtf8(BuildSettings::organisationWebsite));
    context->setContextProperty(QStringLiteral("DataMusicRecordMgr"), DataMusicRecordMgr::instance());
    // Creating the measurement facade builds the measurement chain and loads the selected room's
    // calibration.
    context->setContextProperty(QStringLiteral("QMLAudio"), QMLAudioInterface::instance());
    context->setContextProperty(QStringLiteral("UpdateMgr"), UpdateMgr::instance());
    // After the measurement facade: the device facade's second audio input comes last.
    context->setContextProperty(QStringLiteral("QMLAudioDevicesInfo"), QMLDeviceInfoInterface::instance());
    // A concert that waits for its start is to measure with the microphone it was chosen with.
    QMLDeviceInfoInterface::instance()->setChangeRefusal(
        [] { return QMLAudioInterface::instance()->deviceChangeRefusal(); });
}

} // namespace EngineApi
