#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class ApplicationSettings;
class BrowserGateway;
class QWindow;

class XvncDisplay;

// Remote mode serves the interface of one run to a web browser. It is one-shot: the start that
// finds it enabled (and has no argument) switches it off in the settings and runs on the remote
// platform; the next start is a normal one.
// Without Qt's WebGL streaming, the window is shown with Qt's xcb platform on a display of its own
// (XvncDisplay: an X server with a VNC server on a Unix socket only), and the browsers come
// through a gateway (platform/remotedisplay) on the remote-mode port, the only port opened. When
// something for that is missing, no browser client can be had: the run is a normal one, on this
// computer's screen, and the log says why; the interface is never served on an open VNC port.
namespace RemoteMode {

// What a start does about remote mode.
struct Plan
{
    // QT_QPA_PLATFORM of this run ("webgl:port=N", or "xcb" on the remote display); empty when
    // the run is not a remote one.
    QString platform;
    // Where browsers find the interface through the gateway; 0 when there is no gateway.
    int browserPort = 0;
    // The remote display's VNC server (its Unix socket), once the display runs.
    QString vncSocket;
    // The remote display (":N"), once it runs.
    QString display;
    // Why a remote start has no browser client and runs as a normal one, in words for the log.
    QString problem;
};

// The plan of a remote run on p_port (0: any free port) on this machine, as its ports are now:
// webgl when its plug-in is installed; else the remote display behind the gateway (platform "xcb",
// the display still to be started), unless something lacks (p_missing) or p_port is taken, when
// the run is a normal one (no platform) with the problem said.
Plan plan(int p_port, bool p_webglInstalled, const QString& p_missing);

// Qt's WebGL streaming platform on p_port ("webgl:port=N").
QString webglPlatform(int p_port);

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
// signal), makes the plan for the stored port and, for the remote display, starts it (p_display)
// and points DISPLAY and XAUTHORITY at it; sets QT_QPA_PLATFORM to the plan's platform and returns
// the plan. Otherwise changes nothing and returns an empty plan.
Plan settle(ApplicationSettings& p_settings, int p_argc, const BrowserGateway& p_gateway,
            XvncDisplay& p_display);

// On the remote display no window manager maximises the window: it takes the whole screen
// itself. Elsewhere nothing changes.
void fitWindow(const Plan& p_plan, QWindow* p_window);

// Once the application object and the log exist: logs the plan (and why remote mode serves no
// browser, when it does not) and starts the gateway of a plan that has one, logging when browsers
// can connect and when the gateway fails or ends. The program runs on in every case.
void serve(const Plan& p_plan, BrowserGateway& p_gateway);

} // namespace RemoteMode
