#include "startup/RemoteMode.h"

#include "settings/ApplicationSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSettings>

namespace RemoteMode {

namespace {
std::function<bool(const QString&)>& replacement()
{
    static std::function<bool(const QString&)> lookup;
    return lookup;
}

QStringList pluginFolders()
{
    QStringList folders;
    const QString paths = qEnvironmentVariable("QT_PLUGIN_PATH");
    for (const QString& path : paths.split(QDir::listSeparator(), Qt::SkipEmptyParts))
        folders << path + QLatin1String("/platforms");
    folders << QLibraryInfo::location(QLibraryInfo::PluginsPath) + QLatin1String("/platforms");
    const QString platformFolder = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!platformFolder.isEmpty())
        folders << platformFolder;
    return folders;
}
} // namespace

QString platformText(int p_port, bool p_webglInstalled)
{
    return (p_webglInstalled ? QStringLiteral("webgl:port=%1") : QStringLiteral("vnc:port=%1")).arg(p_port);
}

bool platformPluginIn(const QString& p_name, const QStringList& p_folders)
{
    // "libqwebgl.so" here, "qwebgl.dll" (or the debug "qwebgld.dll") on Windows.
    const QStringList names{QLatin1String("libq") + p_name, QLatin1String("q") + p_name,
                            QLatin1String("q") + p_name + QLatin1Char('d')};
    const QStringList suffixes{QStringLiteral("so"), QStringLiteral("dll"), QStringLiteral("dylib")};
    for (const QString& folder : p_folders) {
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
        for (const QFileInfo& file : files) {
            if (names.contains(file.completeBaseName()) && suffixes.contains(file.suffix()))
                return true;
        }
    }
    return false;
}

bool platformPluginInstalled(const QString& p_name)
{
    if (replacement())
        return replacement()(p_name);
    return platformPluginIn(p_name, pluginFolders());
}

void setPluginLookup(std::function<bool(const QString&)> p_lookup)
{
    replacement() = std::move(p_lookup);
}

QString settle(ApplicationSettings& p_settings, int p_argc)
{
    QSettings* settings = p_settings.settings();
    if (!settings->value(QStringLiteral("General/RemoteModeEnabled")).toBool() || p_argc != 1)
        return QString();
    p_settings.setRemoteModeEnabled(false);
    // Written through at once: a run that ends badly must not leave remote mode on for the next.
    settings->sync();
    const int port = settings->value(QStringLiteral("General/RemoteModePort")).toInt();
    const QString platform = platformText(port, platformPluginInstalled(QStringLiteral("webgl")));
    qputenv("QT_QPA_PLATFORM", platform.toLocal8Bit());
    return platform;
}

} // namespace RemoteMode
