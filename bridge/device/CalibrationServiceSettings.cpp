/*
 * Reads where the calibration service is asked and how long a download may take from the
 * application settings. Each reader falls back to the service's default when its key is absent or
 * its value is refused, and logs the refused value. Nothing here writes either key.
 */
#include "device/CalibrationServiceSettings.h"

#include "device/CalibrationService.h"

#include <QDebug>
#include <QSettings>

namespace CalibrationServiceSettings {

const char addressKey[] = "CalibrationService/Address";
const char timeLimitKey[] = "CalibrationService/TimeLimitMs";

QUrl address(const QSettings& p_settings)
{
    const QVariant stored = p_settings.value(QLatin1String(addressKey));
    if (!stored.isValid())
        return CalibrationService::defaultServiceUrl();
    const QUrl url(stored.toString().trimmed(), QUrl::StrictMode);
    // Only a web address: another scheme would let the download read local files or other services.
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
        !url.host().isEmpty())
        return url;
    qDebug().noquote() << QStringLiteral("Calibration service address not usable, default taken : %1")
                              .arg(stored.toString());
    return CalibrationService::defaultServiceUrl();
}

int timeLimitMs(const QSettings& p_settings)
{
    const QVariant stored = p_settings.value(QLatin1String(timeLimitKey));
    if (!stored.isValid())
        return CalibrationService::defaultTimeoutMs;
    bool ok = false;
    // For example " 5000 " gives 5000, while "0", "-1", "5s" or a number beyond the int range
    // fails and gives the default.
    const int value = stored.toString().trimmed().toInt(&ok);
    if (ok && value > 0)
        return value;
    qDebug().noquote() << QStringLiteral("Calibration service time limit not usable, default taken : %1")
                              .arg(stored.toString());
    return CalibrationService::defaultTimeoutMs;
}

} // namespace CalibrationServiceSettings
