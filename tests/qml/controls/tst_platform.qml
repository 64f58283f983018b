import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/qml/Platform.js" as Platform

TestCase {
    name: "Platform"

    function test_remote_data() {
        return [
            { tag: "webgl", plugin: "webgl", remote: true },
            { tag: "vnc, in place of webgl", plugin: "vnc", remote: true },
            { tag: "xcb", plugin: "xcb", remote: false },
            { tag: "windows", plugin: "windows", remote: false },
            { tag: "offscreen", plugin: "offscreen", remote: false },
            { tag: "empty", plugin: "", remote: false },
        ]
    }

    function test_remote(data) {
        compare(Platform.isRemotePlatform(data.plugin), data.remote)
    }

    function test_thisPlatformIsLocal() {
        compare(Platform.isRemotePlatform(Qt.platform.pluginName), false)
    }
}
