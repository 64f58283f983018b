.pragma library

// Platform plug-ins that serve the interface to a web browser instead of a local screen: Qt's
// WebGL streaming, or Qt's VNC platform. Remote mode's own display runs on xcb, as a desktop does:
// AppInfo.remoteDisplay tells it apart.
function isRemotePlatform(pluginName) {
    return pluginName === "webgl" || pluginName === "vnc"
}
