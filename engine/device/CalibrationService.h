#pragma once

#include "device/CalibrationText.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// The microphone maker's calibration service: a GET of "/scripts/umikcal/umik.php/" + serial
// number + ".txt" below its base address returns the microphone's calibration text, or a body
// containing "Unable to locate" for a serial number it does not know.
//
// The base address and the time limit are settings of the program; these are their defaults.
namespace CalibrationService {

// The maker's host is not known to this program: the default lies under the reserved ".invalid"
// domain, so that a download fails cleanly until the settings give the real address.
QUrl defaultServiceUrl();
constexpr int defaultTimeoutMs = 30000;
// A body beyond the size of a calibration text is refused.
constexpr int maxBodyBytes = CalibrationText::maxBytes;

// The address of a serial number's calibration text below p_serviceUrl. Hyphens are removed and
// every other character outside letters, digits, '.', '_' and '~' is percent-encoded, so that a
// serial number can neither leave the path nor add a query.
QUrl requestUrl(const QUrl& p_serviceUrl, const QString& p_serialNumber);

// GETs p_url and waits in a local event loop for at most p_timeoutMs. The body, whatever the HTTP
// status; empty on failure, when the time ran out, when the body exceeds maxBodyBytes or when it
// comes compressed (the request asks for an uncompressed body, so that no small compressed body
// can inflate beyond any limit).
QByteArray download(const QUrl& p_url, int p_timeoutMs);

} // namespace CalibrationService
