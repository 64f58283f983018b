// The device's side of its capture endpoint: matching, system effects and master level. What the
// system reports goes through CaptureEndpoints; the decisions are made here, the same on every
// platform.
#include "AdvancedAudioDeviceInfo.h"

#include "device/EndpointRules.h"
#include "endpoint/CaptureEndpoints.h"
#include "time/Clock.h"

#include <QDebug>

void AdvancedAudioDeviceInfo::checkAudioEnhancements()
{
    const QString deviceName = name();
    // Every endpoint is looked at: of several with the device's name, the last one is kept.
    for (const CaptureEndpoints::Endpoint& endpoint : CaptureEndpoints::instance()->activeEndpoints()) {
        if (endpoint.name == deviceName)
            takeEndpoint(endpoint.id);
    }
}

void AdvancedAudioDeviceInfo::takeEndpoint(const QString& p_id)
{
    CaptureEndpoints* endpoints = CaptureEndpoints::instance();
    m_id = p_id;
    qDebug().noquote() << "Audio Device Name : " + name() + " id : " + m_id;

    const std::optional<int> effects = endpoints->systemEffectsValue(m_id);
    if (!effects)
        return;
    qDebug().noquote() << "Optimisation effects value before : " + QString::number(*effects);
    const QString registryPath = EndpointRules::effectsRegistryPath(EndpointRules::endpointKey(m_id));

    const std::optional<CaptureEndpoints::OsVersion> os = endpoints->osVersion();
    if (!os)
        return;
    qDebug().noquote()
        << QStringLiteral("Detected Windows Version : %1.%2.%3").arg(os->major).arg(os->minor).arg(os->build);
    if (EndpointRules::mustSwitchEffectsOff(*effects, os->build)) {
        qDebug().noquote() << "Need to disable audio enhancements";
        const QString command = EndpointRules::effectsCommand(registryPath);
        qDebug().noquote() << "Registry Path : " + registryPath;
        endpoints->runCompanionTool(EndpointRules::companionTool, EndpointRules::companionArguments(command));
    }
}

void AdvancedAudioDeviceInfo::refreshVolume() const
{
    // Without an endpoint there is nothing to ask the system; a held volume is known.
    if (m_id.isEmpty() || m_volumeHeld)
        return;
    if (const std::optional<CaptureEndpoints::Volume> volume = CaptureEndpoints::instance()->volume(m_id)) {
        m_volumeDb = volume->levelDb;
        m_volumeScalar = volume->scalar;
    }
}

void AdvancedAudioDeviceInfo::refreshVolumeWhenStale() const
{
    const QDateTime now = Clock::now();
    if (!EndpointRules::isVolumeStale(m_volumeTime, now))
        return;
    refreshVolume();
    // Renewed also after a failed read, so that a missing endpoint is asked again only later.
    m_volumeTime = now;
}

double AdvancedAudioDeviceInfo::volumeScalar() const
{
    refreshVolumeWhenStale();
    return m_volumeScalar;
}

double AdvancedAudioDeviceInfo::volumeDb() const
{
    refreshVolumeWhenStale();
    return m_volumeDb;
}

void AdvancedAudioDeviceInfo::setVolumeDb(double p_levelDb)
{
    if (m_id.isEmpty())
        return;
    CaptureEndpoints* endpoints = CaptureEndpoints::instance();
    const std::optional<CaptureEndpoints::VolumeRange> range = endpoints->volumeRange(m_id);
    if (!range)
        return;
    endpoints->setVolumeDb(m_id, EndpointRules::fitToRange(p_levelDb, *range));
    refreshVolume();
}

void AdvancedAudioDeviceInfo::holdVolume(double p_levelDb, double p_scalar)
{
    m_volumeHeld = true;
    m_volumeDb = p_levelDb;
    m_volumeScalar = p_scalar;
}

void AdvancedAudioDeviceInfo::releaseVolume()
{
    if (!m_volumeHeld)
        return;
    m_volumeHeld = false;
    m_volumeTime = QDateTime();
}
