#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class ApplicationSettings;
class BrowserGateway;
class QWindow;

// Remote mode serves the interface of one run to a web browser. It is one-shot: the start that
// finds it enabled (and has no argument) switches it off in the settings and runs on the remote
// platform; the next start is a normal one.
// On Qt's VNC platform the browsers come through a gateway (platform/remotedisplay) on the
// remote-mode port, and Qt's VNC server listens on another one: the next port when it is free,
// else one the system picks.
namespace RemoteMode {

// What a start does about remote mode.
struct Plan
{
    // QT_QPA_PLATFORM of this run; empty when the run is not a remote one.
    QString platform;
    // Where browsers find the interface through the gateway; 0 when there is no gateway.
    int browserPort = 0;
    // Where Qt's VNC server listens; 0 when the platform is not vnc.
    int vncPort = 0;
    // Why a vnc run has no gateway, in words for the log; empty otherwise.
    QString problem;
};

// The plan of a remote run on p_port (0: any free port) on this machine, as its ports are now:
// webgl when its plug-in is installed; else vnc behind the gateway, unless the gateway lacks
// something (p_gatewayMissing) or p_port is taken, when Qt's VNC server alone serves VNC clients.
Plan plan(int p_port, bool p_webglInstalled, const QString& p_gatewayMissing);

// The platform of a remote run on p_port: Qt's WebGL streaming ("webgl:port=N") when its
// plug-in is installed, else Qt's VNC server ("vnc:port=N:size=1280x800"), which Debian ships.
// The VNC screen has the shape of a laptop's and of most browser windows.
QString platformText(int p_port, bool p_webglInstalled);

// The size of the VNC screen, which the main window fills.
inline constexpr int vncScreenWidth = 1280;
inline constexpr int vncScreenHeight = 800;

// Whether Qt can load a platform plug-in of that name ("webgl"): looked for in the "platforms"
// folder of Qt's plug-in folder and of the folders named by QT_PLUGIN_PATH, and in the folder
// QT_QPA_PLATFORM_PLUGIN_PATH names. Works before the application object exists.
bool platformPluginInstalled(const QString& p_name);
// The same look-up in the given folders of platform plug-ins.
bool platformPluginIn(const QString& p_name, const QStringList& p_folders);
// Replaces the look-up (tests); an empty function restores the real one.
void setPluginLookup(std::function<bool(const QString&)> p_lookup);

// Before the application object exists: when remote mode is enabled in the settings file and
// the program was started without argument (p_argc 1), writes false to it (with its change
// signal), makes the plan for the stored port, sets QT_QPA_PLATFORM to its platform and returns
// it. Otherwise changes nothing and returns an empty plan.
Plan settle(ApplicationSettings& p_settings, int p_argc, const BrowserGateway& p_gateway);

// On the VNC platform no window manager maximises the window: it takes the whole screen itself.
// Elsewhere nothing changes.
void fitWindow(const Plan& p_plan, QWindow* p_window);

// Once the application object and the log exist: logs the plan and starts the gateway of a plan
// that has one, logging when browsers can connect and when the gateway fails or ends. The
// program runs on in every case.
void serve(const Plan& p_plan, BrowserGateway& p_gateway);

} // namespace RemoteMode
