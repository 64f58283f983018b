#pragma once

#include <QUrl>

class QSettings;

// Where the microphone maker's calibration service is asked for a calibration text, and how long
// a download may take. Both are keys of the application settings file that are only read: a
// missing or unusable value gives the default (an HTTPS address, 30 seconds), and neither key is
// written at the first start.
namespace CalibrationServiceSettings {

// An http or https address with a host name; the service's path is added below its own path.
extern const char addressKey[];
// Milliseconds, a whole number above zero.
extern const char timeLimitKey[];

QUrl address(const QSettings& p_settings);
int timeLimitMs(const QSettings& p_settings);

} // namespace CalibrationServiceSettings
