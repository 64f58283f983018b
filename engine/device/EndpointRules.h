#pragma once

#include "endpoint/CaptureEndpoints.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The rules by which a device treats its capture endpoint, apart from any platform: how the
// system effects are switched off on Windows, how a requested level is fitted to the endpoint's
// steps, and when a cached volume is too old.
namespace EndpointRules {

// The companion executable that writes the registry value on the system's behalf.
extern const QString companionTool;
// The registry value that switches an endpoint's system effects off.
extern const QString effectsValueName;
// The first Windows build on which the effects are switched off through the registry.
constexpr quint32 registryEffectsBuild = 22000;
// A cached volume older than this many whole seconds is read again.
constexpr qint64 volumeMaxAgeSeconds = 10;

// The endpoint's key under the capture-endpoint registry path: the part of the id after its last
// '.', the whole id when it holds none.
QString endpointKey(const QString& p_id);
QString effectsRegistryPath(const QString& p_endpointKey);
QString effectsCommand(const QString& p_registryPath);
// The four arguments given to the companion tool.
QStringList companionArguments(const QString& p_command);
// The effects are still on (value 0) on a build that switches them off through the registry.
bool mustSwitchEffectsOff(int p_effectsValue, quint32 p_build);

// The level on the endpoint's step grid nearest to p_levelDb (halves away from zero), as a float,
// then limited to the range.
double fitToRange(double p_levelDb, const CaptureEndpoints::VolumeRange& p_range);

// True when there was no read yet, when more than volumeMaxAgeSeconds whole seconds have passed
// since it, or when the clock has gone back before it.
bool isVolumeStale(const QDateTime& p_lastRead, const QDateTime& p_now);

} // namespace EndpointRules
