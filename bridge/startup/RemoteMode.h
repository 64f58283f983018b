#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class ApplicationSettings;

// Remote mode serves the interface of one run to a web browser. It is one-shot: the start that
// finds it enabled (and has no argument) switches it off in the settings and runs on the remote
// platform; the next start is a normal one.
namespace RemoteMode {

// The platform of a remote run on p_port: Qt's WebGL streaming ("webgl:port=N") when its
// plug-in is installed, else Qt's VNC server ("vnc:port=N"), which Debian ships.
QString platformText(int p_port, bool p_webglInstalled);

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
// signal), sets QT_QPA_PLATFORM to the remote platform on the stored port and returns that text.
// Otherwise changes nothing and returns an empty text.
QString settle(ApplicationSettings& p_settings, int p_argc);

} // namespace RemoteMode
