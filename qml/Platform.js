.pragma library

// Platform plug-ins that serve the interface to a web browser instead of a local screen: Qt's
// WebGL streaming, or VNC, which the program takes where the WebGL plug-in is missing.
function isRemotePlatform(pluginName) {
    return pluginName === "webgl" || pluginName === "vnc"
}
