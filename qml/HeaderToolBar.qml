import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15

// The bar at the top of the main window: the menu button, then the venue and the room.
ToolBar {
    id: control

    signal requestMenu()
    signal requestScreenshot()

    Material.elevation: 1

    RowLayout {
        anchors.fill: parent
        spacing: -5

        CustomToolButton {
            id: menuButton
            objectName: "menuButton"
            Layout.fillHeight: true
            Layout.preferredWidth: height
            icon.source: "qrc:/qml/qml/images/svg/menu_black_24dp.svg"
            checkable: false
            highlighted: true
            ToolTip.text: qsTr("Menu")
            onClicked: control.requestMenu()
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Label {
                objectName: "establishmentLabel"
                Layout.fillWidth: true
                Layout.fillHeight: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: AppSettings.establishment
                elide: Text.ElideRight
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.leftMargin: 40
                Layout.rightMargin: 40
                Layout.preferredHeight: 1
                color: control.Material.foreground
                opacity: 0.5
            }
            Label {
                objectName: "roomLabel"
                Layout.fillWidth: true
                Layout.fillHeight: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: AppSettings.currentRoom
                elide: Text.ElideRight
            }
        }
    }
}
