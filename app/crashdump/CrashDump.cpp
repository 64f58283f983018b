/*
 * Builds the dumps folder path from the desktop folder and the fixed application name, creates it
 * on request, and gives path and name to the platform crash handler.
 */
#include "crashdump/CrashDump.h"

#include "crashdump/CrashHandler.h"
#include "settings/ApplicationSettings.h"

namespace CrashDump {

QString dumpFolder()
{
    return ApplicationSettings::desktopDir().absolutePath() + QLatin1Char('/') +
           ApplicationSettings::applicationName() + QLatin1String("/dumps");
}

QDir dumpDir()
{
    QDir folder(dumpFolder());
    folder.mkpath(QStringLiteral("."));
    return folder;
}

bool install()
{
    return CrashHandler::install(dumpFolder(), ApplicationSettings::applicationName());
}

} // namespace CrashDump
