#include "startup/RemoteMode.h"

#include "logging/MainAppCategory.h"
#include "remotedisplay/BrowserGateway.h"
#include "settings/ApplicationSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QScreen>
#include <QWindow>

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

// A port for Qt's VNC server beside the browsers' one: the next when it is free.
int vncPortBeside(int p_browserPort)
{
    if (p_browserPort > 0 && BrowserGateway::portFree(p_browserPort + 1))
        return p_browserPort + 1;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int port = BrowserGateway::freePort();
        if (port != p_browserPort)
            return port;
    }
    return 0;
}

void logVncOnly(int p_vncPort, const QString& p_why)
{
    qCCritical(mainapp,
               "Remote mode : no web browser client (%s); Qt's VNC server listens on port %d for VNC clients",
               qUtf8Printable(p_why), p_vncPort);
}
} // namespace

QString platformText(int p_port, bool p_webglInstalled)
{
    if (p_webglInstalled)
        return QStringLiteral("webgl:port=%1").arg(p_port);
    return QStringLiteral("vnc:port=%1:size=%2x%3").arg(p_port).arg(vncScreenWidth).arg(vncScreenHeight);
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

Plan plan(int p_port, bool p_webglInstalled, const QString& p_gatewayMissing)
{
    Plan result;
    if (p_webglInstalled) {
        result.platform = platformText(p_port, true);
        return result;
    }
    const bool portTaken = p_port != 0 && !BrowserGateway::portFree(p_port);
    if (!p_gatewayMissing.isEmpty() || portTaken) {
        // Without the gateway Qt's VNC server takes the port itself, unless another has it.
        result.vncPort = portTaken || p_port == 0 ? vncPortBeside(p_port) : p_port;
        result.problem = portTaken ? QStringLiteral("port %1 is in use").arg(p_port) : p_gatewayMissing;
    } else {
        result.browserPort = p_port != 0 ? p_port : BrowserGateway::freePort();
        result.vncPort = vncPortBeside(result.browserPort);
    }
    result.platform = platformText(result.vncPort, false);
    return result;
}

Plan settle(ApplicationSettings& p_settings, int p_argc, const BrowserGateway& p_gateway)
{
    if (!p_settings.remoteModeEnabled() || p_argc != 1)
        return Plan();
    p_settings.setRemoteModeEnabled(false);
    // Written through at once: a run that ends badly must not leave remote mode on for the next.
    p_settings.sync();
    const int port = p_settings.remoteModePort();
    const bool webgl = platformPluginInstalled(QStringLiteral("webgl"));
    const Plan result = plan(port, webgl, webgl ? QString() : p_gateway.missing());
    qputenv("QT_QPA_PLATFORM", result.platform.toLocal8Bit());
    return result;
}

void fitWindow(const Plan& p_plan, QWindow* p_window)
{
    if (p_plan.vncPort == 0 || !p_window || !p_window->screen())
        return;
    p_window->setGeometry(p_window->screen()->geometry());
}

void serve(const Plan& p_plan, BrowserGateway& p_gateway)
{
    if (p_plan.platform.isEmpty())
        return;
    qCInfo(mainapp, "Remote mode on platform %s", qUtf8Printable(p_plan.platform));
    if (p_plan.vncPort == 0)
        return;
    if (p_plan.browserPort == 0) {
        logVncOnly(p_plan.vncPort, p_plan.problem);
        return;
    }
    const int browserPort = p_plan.browserPort;
    const int vncPort = p_plan.vncPort;
    QObject::connect(&p_gateway, &BrowserGateway::serving, &p_gateway, [browserPort, vncPort] {
        qCInfo(mainapp,
               "Remote mode : open http://<address of this computer>:%d/ in a web browser (Qt's VNC server "
               "on port %d)",
               browserPort, vncPort);
    });
    QObject::connect(&p_gateway, &BrowserGateway::failed, &p_gateway,
                     [vncPort](const QString& p_reason) { logVncOnly(vncPort, p_reason); });
    p_gateway.start(browserPort, vncPort);
}

} // namespace RemoteMode
