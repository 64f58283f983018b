import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15

// The lateral bar: one button per page, the fullscreen toggle and the screenshot button. It also
// holds the navigation drawer.
ToolBar {
    id: lateralToolBar

    property var menuModel

    signal requestScreenshot()
    signal requestOpenMenu()
    signal requestQuit()

    readonly property string iconFolder: "qrc:/qml/qml/images/svg/"

    // The Material tool bar's background and shadow, drawn at less cost.
    background: ElevatedBackground {
        implicitHeight: 48
        color: lateralToolBar.Material.toolBarColor
        elevation: lateralToolBar.Material.elevation
        fullWidth: true
    }

    onRequestOpenMenu: {
        if (menuPanelItem.visible)
            menuPanelItem.close()
        else
            menuPanelItem.open()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 5

        Repeater {
            model: lateralToolBar.menuModel

            CustomToolButton {
                objectName: "pageButton" + index
                Layout.fillWidth: true
                Layout.preferredHeight: width
                icon.source: lateralToolBar.iconFolder + iconName + ".svg"
                // The current page's button stays checked when clicked again.
                checked: index === mainApplication.currentIndex
                checkable: !checked
                Material.accent: checked ? Material.foreground : Material.color(Material.Green)
                onClicked: mainApplication.currentIndex = index
            }
        }

        Item {
            Layout.fillHeight: true
        }

        CustomToolButton {
            id: fullscreenButton
            objectName: "fullscreenButton"
            Layout.fillWidth: true
            Layout.preferredHeight: width
            visible: !mainApplication.remotePlatform
            checked: mainApplication.visibility === Window.FullScreen
            icon.source: lateralToolBar.iconFolder
                         + (checked ? "fullscreen_exit_black_24dp.svg" : "fullscreen_black_24dp.svg")
            ToolTip.text: checked ? qsTr("Exit Fullscreen") : qsTr("Fullscreen")
            onToggled: mainApplication.visibility = checked ? Window.FullScreen : Window.Windowed
        }

        CustomToolButton {
            id: screenshotButton
            objectName: "screenshotButton"
            Layout.fillWidth: true
            Layout.preferredHeight: width
            checkable: false
            icon.source: lateralToolBar.iconFolder + "screenshot_black_24dp.svg"
            ToolTip.text: qsTr("Take Screenshot")
            onClicked: lateralToolBar.requestScreenshot()
        }
    }

    MenuPanel {
        id: menuPanelItem
        objectName: "menuPanel"
        menuModel: lateralToolBar.menuModel
        onRequestQuit: lateralToolBar.requestQuit()
    }
}
