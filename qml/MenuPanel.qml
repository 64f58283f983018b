import QtQuick 2.15
import QtQuick.Controls 2.15

// The navigation drawer from the left edge: one entry per page and the Quit entry.
Drawer {
    id: menuPanelItem

    property var menuModel

    signal requestQuit()

    readonly property string iconFolder: "qrc:/qml/qml/images/svg/"
    readonly property real headerHeight: mainApplication.header ? mainApplication.header.height : 0

    edge: Qt.LeftEdge
    width: 200
    y: headerHeight
    height: mainApplication.height - headerHeight
    interactive: true

    Column {
        anchors.fill: parent

        Repeater {
            model: menuPanelItem.menuModel

            CustomMenuItem {
                objectName: "menuEntry" + index
                width: parent.width
                text: name
                icon.source: menuPanelItem.iconFolder + iconName + ".svg"
                checked: index === mainApplication.currentIndex
                checkable: !checked
                onClicked: {
                    mainApplication.currentIndex = index
                    menuPanelItem.close()
                }
            }
        }

        CustomMenuItem {
            objectName: "quitEntry"
            width: parent.width
            text: qsTr("Quit")
            icon.source: menuPanelItem.iconFolder + "clear_black_24dp.svg"
            checkable: false
            enabled: !QMLAudio.audioMeasuring
            visible: !mainApplication.remotePlatform
            onClicked: {
                menuPanelItem.close()
                menuPanelItem.requestQuit()
            }
        }
    }
}
