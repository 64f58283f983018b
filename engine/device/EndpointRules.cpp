/*
 * Builds the strings that switch an endpoint's system effects off through the Windows registry,
 * fits a level onto an endpoint's volume steps and judges a cached volume's age, all as pure
 * computation on the arguments.
 */
#include "EndpointRules.h"

#include <cmath>

namespace EndpointRules {

const QString companionTool = QStringLiteral("VELMIRA-TOOL.exe");
const QString effectsValueName = QStringLiteral("{1da5d803-d492-4edd-8c23-e0c0ffee7f0e},5");

QString endpointKey(const QString& p_id)
{
    // lastIndexOf gives -1 when there is no '.', so mid(0) keeps the whole id; "a.b.c" gives "c".
    return p_id.mid(p_id.lastIndexOf(QLatin1Char('.')) + 1);
}

QString effectsRegistryPath(const QString& p_endpointKey)
{
    return QStringLiteral("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\Capture\\%"
                          "1\\FxProperties")
        .arg(p_endpointKey);
}

QString effectsCommand(const QString& p_registryPath)
{
    // Writes the effects value as DWORD 1; /f overwrites an existing value without a prompt.
    return QStringLiteral("reg add %1 /v %2 /t REG_DWORD /d 1 /f").arg(p_registryPath, effectsValueName);
}

QStringList companionArguments(const QString& p_command)
{
    return {QStringLiteral("/Run"), QStringLiteral("VELMIRA-TOOL.cfg"), QStringLiteral("/CommandLine"),
            p_command};
}

bool mustSwitchEffectsOff(int p_effectsValue, quint32 p_build)
{
    return p_effectsValue == 0 && p_build >= registryEffectsBuild;
}

double fitToRange(double p_levelDb, const CaptureEndpoints::VolumeRange& p_range)
{
    float level = static_cast<float>(p_levelDb);
    // A range without steps (never reported by a real endpoint) would divide by zero.
    if (p_range.incrementDb > 0.0) {
        // Example: minimum -12, step 0.5, request 3.3 gives 15.3 / 0.5 = 30.6, which rounds to 31
        // steps, so the level is 3.5 before the limits apply.
        const double steps = std::round((p_levelDb - p_range.minimumDb) / p_range.incrementDb);
        level = static_cast<float>(p_range.minimumDb + steps * p_range.incrementDb);
    }
    if (level > p_range.maximumDb)
        level = static_cast<float>(p_range.maximumDb);
    if (level < p_range.minimumDb)
        level = static_cast<float>(p_range.minimumDb);
    return level;
}

bool isVolumeStale(const QDateTime& p_lastRead, const QDateTime& p_now)
{
    if (!p_lastRead.isValid())
        return true;
    const qint64 elapsedMs = p_lastRead.msecsTo(p_now);
    // Integer division keeps whole seconds: 10999 ms still counts as 10 and is fresh, while 11000
    // ms is stale.
    return elapsedMs < 0 || elapsedMs / 1000 > volumeMaxAgeSeconds;
}

} // namespace EndpointRules
