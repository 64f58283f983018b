/*
 * Carries out remote mode in two phases. settle runs before the application object exists: it
 * turns the stored setting off, checks for the WebGL plug-in, the gateway and the remote display,
 * builds a Plan through plan, and exports the environment variables that plan needs. serve runs
 * once logging exists: it logs the plan and starts the gateway when the plan has a VNC socket.
 * fitWindow runs between them, once the main window is loaded. setPluginLookup can swap the
 * plug-in look-up through one function-local static, which platformPluginInstalled consults first.
 */
#include "startup/RemoteMode.h"

#include "logging/MainAppCategory.h"
#include "remotedisplay/BrowserGateway.h"
#include "remotedisplay/XvncDisplay.h"
#include "settings/ApplicationSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QScreen>
#include <QWindow>

namespace RemoteMode {

namespace {
// The static is built on first use; while it is empty, platformPluginInstalled searches the real
// folders.
std::function<bool(const QString&)>& replacement()
{
    static std::function<bool(const QString&)> lookup;
    return lookup;
}

// Folder order: the platforms subfolder of each QT_PLUGIN_PATH entry, then Qt's own plug-in
// folder, then QT_QPA_PLATFORM_PLUGIN_PATH as given, with no subfolder added. Empty list entries
// are skipped.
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

void logNoBrowser(const QString& p_why, const char* p_then)
{
    qCCritical(mainapp, "Remote mode : no web browser client (%s); %s", qUtf8Printable(p_why), p_then);
}
} // namespace

QString webglPlatform(int p_port)
{
    return QStringLiteral("webgl:port=%1").arg(p_port);
}

// A file matches when its complete base name is one of the three names and its suffix one of the
// three. For "webgl", "libqwebgl.so" has base "libqwebgl" and suffix "so" and matches.
// "libqwebgl.so.5" has base "libqwebgl.so" and suffix "5" and does not.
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

// Checks run in this order: WebGL wins whatever the port; then a missing piece; then an explicit
// port that is taken; then a port is chosen. Example: port 0, no WebGL, nothing missing. If
// freePort gives 6080, the plan has browserPort 6080 and platform "xcb". If it gives 0, the plan
// has the problem "no free port" and no platform.
Plan plan(int p_port, bool p_webglInstalled, const QString& p_missing)
{
    Plan result;
    if (p_webglInstalled) {
        result.platform = webglPlatform(p_port);
        return result;
    }
    if (!p_missing.isEmpty()) {
        result.problem = p_missing;
    } else if (p_port != 0 && !BrowserGateway::portFree(p_port)) {
        result.problem = QStringLiteral("port %1 is in use").arg(p_port);
    } else {
        result.browserPort = p_port != 0 ? p_port : BrowserGateway::freePort();
        if (result.browserPort == 0)
            result.problem = QStringLiteral("no free port");
        else
            result.platform = QStringLiteral("xcb");
    }
    return result;
}

Plan settle(ApplicationSettings& p_settings, int p_argc, const BrowserGateway& p_gateway,
            XvncDisplay& p_display)
{
    // Any argument (p_argc other than 1) leaves everything as it is, the stored setting included.
    if (!p_settings.remoteModeEnabled() || p_argc != 1)
        return Plan();
    p_settings.setRemoteModeEnabled(false);
    // Written through at once: a run that ends badly must not leave remote mode on for the next.
    p_settings.sync();
    const int port = p_settings.remoteModePort();
    // Missing pieces are asked for only without WebGL, gateway first: when the gateway names
    // something, the display is not asked.
    const bool webgl = platformPluginInstalled(QStringLiteral("webgl"));
    QString missing;
    if (!webgl) {
        missing = p_gateway.missing();
        if (missing.isEmpty())
            missing = p_display.missing();
    }
    Plan result = plan(port, webgl, missing);
    // A nonzero browserPort is the only sign that the remote display is wanted. A failed start
    // discards the whole plan and keeps only the error, so the run is a normal one.
    if (result.browserPort != 0) {
        QString error;
        const QString folderPrefix =
            ApplicationSettings::applicationName().toLower() + QLatin1String("-browser-");
        if (p_display.start(vncScreenWidth, vncScreenHeight, ApplicationSettings::applicationName(),
                            folderPrefix, &error)) {
            result.display = p_display.displayName();
            result.vncSocket = p_display.vncSocket();
            qputenv("DISPLAY", result.display.toLocal8Bit());
            qputenv("XAUTHORITY", QFile::encodeName(p_display.authorityFile()));
            // When its X server goes, Qt's xcb platform ends the program with exit(): from the GUI
            // thread, and from the render thread of Qt Quick's threaded loop as well, whose OpenGL
            // calls find the broken connection too. Two threads in exit() at once corrupt the heap
            // (seen: "free(): corrupted unsorted chunks") and may do so while the record is being
            // closed. With the basic loop only the GUI thread speaks to the X server. A value set
            // by the user stays.
            if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
                qputenv("QSG_RENDER_LOOP", "basic");
        } else {
            result = Plan();
            result.problem = error;
        }
    }
    if (!result.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", result.platform.toLocal8Bit());
    return result;
}

void fitWindow(const Plan& p_plan, QWindow* p_window)
{
    if (p_plan.vncSocket.isEmpty() || !p_window || !p_window->screen())
        return;
    p_window->setGeometry(p_window->screen()->geometry());
}

void serve(const Plan& p_plan, BrowserGateway& p_gateway)
{
    if (p_plan.platform.isEmpty()) {
        if (!p_plan.problem.isEmpty())
            logNoBrowser(p_plan.problem, "the interface is shown on this computer's screen");
        return;
    }
    // A WebGL plan has no socket: Qt's platform serves the browsers itself, and there is no
    // gateway to start.
    if (p_plan.vncSocket.isEmpty()) {
        qCInfo(mainapp, "Remote mode on platform %s", qUtf8Printable(p_plan.platform));
        return;
    }
    qCInfo(mainapp,
           "Remote mode on platform %s, display %s of Xvnc (its VNC server on the Unix socket %s only)",
           qUtf8Printable(p_plan.platform), qUtf8Printable(p_plan.display), qUtf8Printable(p_plan.vncSocket));
    const int browserPort = p_plan.browserPort;
    QObject::connect(&p_gateway, &BrowserGateway::serving, &p_gateway, [browserPort] {
        qCInfo(mainapp, "Remote mode : open http://<address of this computer>:%d/ in a web browser",
               browserPort);
    });
    QObject::connect(&p_gateway, &BrowserGateway::failed, &p_gateway, [](const QString& p_reason) {
        logNoBrowser(p_reason, "nothing else serves the interface");
    });
    p_gateway.start(browserPort, p_plan.vncSocket);
}

} // namespace RemoteMode
