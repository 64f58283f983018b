#pragma once

#include <QLoggingCategory>

// The logging category of the application services ("mainapp"). The engine, the capture-device
// code and the WMI queries log in Qt's default category instead.
Q_DECLARE_LOGGING_CATEGORY(mainapp)
