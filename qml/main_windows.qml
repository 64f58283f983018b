import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Window 2.15
import EngineAPI 1.0
import "Platform.js" as Platform

// The main window: opens maximised with its header; the pages come below it.
ApplicationWindow {
    id: mainApplication

    readonly property int minWidth: 900
    readonly property int minHheight: 550
    readonly property real scalabityRatio: Screen.pixelDensity / 2.83 * 1 / 3 + 2 / 3
    // True when the interface is served to a web browser (remote mode): pages hide what only
    // makes sense on a local screen (full screen, quitting).
    readonly property bool remotePlatform: Platform.isRemotePlatform(Qt.platform.pluginName)

    title: AppInfo.applicationName
    width: minWidth
    height: minHheight
    x: screen.virtualX + (screen.width - width) / 2
    y: screen.virtualY + (screen.height - height) / 2
    visible: true
    visibility: Window.Maximized

    header: HeaderToolBar {
        id: headerToolBar
        height: mainApplication.height / 12
    }

    footer: Label {
        objectName: "softwareLine"
        padding: 4
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        text: qsTr("Software") + " " + AppInfo.applicationName + " v" + AppInfo.applicationVersion
              + "  - " + AppInfo.organizationWebsite + " - " + AppInfo.organizationContact
    }
}
